// The built-in outline font: glyph streams on a 132-row design grid.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFontDataSize = 9272;

// Start of each character's glyph stream in FontData; 0 = no glyph.
extern const uint32_t FontIndex[128];
extern const uint8_t FontData[kFontDataSize];
