// The screen-hide effect: the display dissolves away until the hide key comes again.
#pragma once

#include <cstdint>

// Runs with inputState.inputMode at kInputModeHiding, set by its caller.
// Returns with the display back and pendingKey at RC_NONE. Unless the screen is
// ready it only waits for the hide key, touching neither memory nor window.
void FBHideScreen();

// One pass of the dissolve on a ready screen: the pixel DissolveOrder[pass] of every
// 8 x 8 cell, cells row by row. With copy null it becomes colour 0, else it takes the
// byte of copy (laid out as the pixel memory) at its offset. Cells cut by the screen's
// edge are clipped, and nothing past mapSize is written.
void FBDissolvePass(int32_t pass, const uint8_t* copy);
// All 64 passes in order: the display away to colour 0, or back from the copy.
void FBDissolveAway();
void FBDissolveBack(const uint8_t* copy);
