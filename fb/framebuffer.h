// The on-screen display: the framebuffer device, its mode and its palette.
#pragma once

#include <linux/fb.h>

#include <cstdint>

// Where the screen stands. Only a ready screen may be drawn on: after FBClose the
// other fields keep their values, so a non-null pixels proves nothing.
enum FBScreenState : int32_t {
  kFBUnopened = 0,
  kFBReady = 1,     // FBInit returned 0
  kFBFailed = 2,    // FBInit returned -1
  kFBReleased = 3,  // FBClose ran
};

// The one framebuffer record. Pixel (x, y) is pixels[y * lineLength + x],
// one palette index per byte.
struct FBState {
  int32_t fd;
  uint32_t mapSize;  // bytes mapped: the device's smem_len
  uint8_t* pixels;   // null until mapped
  int32_t bitsPerPixel;
  int32_t highestColor;         // largest index ever given to FBSetColor
  uint32_t lineLength;          // row to row; width x bytes per pixel when the device reports 0
  fb_var_screeninfo mode;       // as the device uses it after the mode set
  fb_var_screeninfo savedMode;  // as the device reported it before FBInit
  fb_cmap cmap;                 // start 0, len 256, pointing at the arrays
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
  uint16_t transp[256];
  FBScreenState state;
};

extern FBState fbState;

// Puts the record back to its state at process start (fd -1, nothing mapped, unopened).
void FBStateReset();

// Whether drawing may touch the memory; every drawing operation does nothing otherwise.
// Ready means mapped. Inline: FBPutPixel asks for every pixel.
inline bool FBIsReady() { return fbState.state == kFBReady; }

// Takes over the display: fd -1 opens "/dev/fb/0". 0 when ready to draw, -1 otherwise.
int FBInit(int32_t xres, int32_t yres, int32_t bitsPerPixel, int32_t fd);
// Changes the palette arrays only; the device sees it at the next FBSetCMap.
void FBSetColor(int32_t index, int32_t red, int32_t green, int32_t blue);
// Sends all 256 palette entries to the device.
void FBSetCMap();
// Clears the screen to transparent, restores the start mode, unmaps. Keeps fd open.
void FBClose();
