// Built-in images: width x height palette indices, row by row, no header.
#pragma once

#include <cstdint>

inline constexpr int kBarCapWidth = 25;
inline constexpr int kBarCapHeight = 51;
inline constexpr int kTitleBannerWidth = 25;
inline constexpr int kTitleBannerHeight = 250;

extern const uint8_t BarCapImage[kBarCapWidth * kBarCapHeight];
extern const uint8_t TitleBannerImage[kTitleBannerWidth * kTitleBannerHeight];
