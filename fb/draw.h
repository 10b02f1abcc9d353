// Drawing primitives on the mapped screen. Only FBDrawSprite clips; every
// other operation writes exactly the pixels its arguments name. Nothing is drawn
// unless the screen is ready (FBIsReady).
#pragma once

#include <cstdint>

void FBPutPixel(int32_t x, int32_t y, int32_t colour);
void FBHLine(int32_t x, int32_t y, int32_t length, int32_t colour);
void FBVLine(int32_t x, int32_t y, int32_t length, int32_t colour);
void FBFillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);
// Outline spanning columns x..x+width and rows y..y+height, bottom-right corner left out.
void FBFrameRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);
void FBPutImage(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* image);
void FBSaveRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer);
// Colour 0 is transparent; clips at column 688 and at mode.yres.
void FBDrawSprite(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* image,
                  bool doubleSize);
