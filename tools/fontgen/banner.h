// The menu's title banner: the program's name running down a grey bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

inline constexpr int kBannerWidth = 25;
inline constexpr int kBannerHeight = 250;

// Palette indices 16..254 of the menu's grey ramp, row by row; empty on failure.
std::vector<uint8_t> MakeBanner(const std::string& facePath);

}  // namespace fontgen
