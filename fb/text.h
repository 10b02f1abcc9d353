// Text in the built-in outline font, scaled to any pixel height.
#pragma once

#include <cstdint>

// Draws text whose cell spans rows y..y+height-1, bottom-up from its lowest row; heights
// above 132 use only the lowest 132 rows. background 0 writes ink pixels only. Returns the
// width the text occupies in pixels, also where it is clipped at the screen edges; 0 and
// nothing drawn when any character lacks a glyph, the text is empty, or it has 1024 bytes
// or more.
int32_t FBDrawText(int32_t x, int32_t y, int32_t height, const char* text, int32_t colour,
                   int32_t background);

// Whether FBDrawText draws text: it is not empty, has fewer than 1024 bytes and a
// glyph for every character. Draws nothing, and needs no screen.
bool FBCanDrawText(const char* text);

// The width FBDrawText returns for this text at this height, without drawing; so a
// caller can fit a line into a place before drawing it. Needs no screen.
int32_t FBTextWidth(int32_t height, const char* text);

// Draws "qk" in colour 2 with a red "2" over it, all at height 64 and transparent.
// Returns the width of the "2".
int32_t FBDrawLogo(int32_t x, int32_t y);
