// Screenshots for tarvo-sim, written with libpng.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGBA pixels, row by row, as a PNG file; false when it could not.
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height);
