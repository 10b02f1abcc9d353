// Further drawing operations beside the primitives: lines, masked scroll windows,
// blinking blocks and overlap-safe block moves. None of them reads or writes outside
// the mapped memory, whatever it is given, and each does nothing, waits included,
// unless the screen is ready.
#pragma once

#include <cstdint>

// Bresenham line including both end points; swapping them gives the same pixels.
void FBLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);

// Draws the width x height mask at (x, y): mask value 1 shows the scrolled view of
// current joined with nextRight (hOffset != 0) or nextBelow (hOffset == 0), 2 shows
// colour, any other value shows itself. A view pixel from a null picture, or from an
// offset outside 0..width (0..height), is 1. A null mask draws nothing.
void FBDrawMaskedScroll(int32_t x, int32_t y, int32_t width, int32_t height, int32_t hOffset,
                        int32_t vOffset, int32_t colour, const uint8_t* mask,
                        const uint8_t* current, const uint8_t* nextRight, const uint8_t* nextBelow);

// Turns the block black and back count times, 300 ms each way, and leaves it as it
// was. Without memory for the saved block it draws nothing but waits all the same.
void FBBlinkRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t count);

// Copies the block at (srcX, srcY) to (dstX, dstY); right also where the two overlap.
void FBMoveRect(int32_t srcX, int32_t srcY, int32_t dstX, int32_t dstY, int32_t width,
                int32_t height);
