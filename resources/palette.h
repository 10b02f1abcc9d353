// The fixed colours: FBInit puts them into every palette, and the drawing code
// and the built-in images use them by these names. The menu adds its own from
// index 4 on.
#pragma once

#include <cstdint>

// Index 0 lets the video picture show through; as a sprite pixel or a text
// background it leaves the screen as it is.
inline constexpr uint8_t kPaletteTransparent = 0;
inline constexpr uint8_t kPaletteBlack = 1;
inline constexpr uint8_t kPaletteLightGrey = 2;
inline constexpr uint8_t kPaletteRed = 3;
