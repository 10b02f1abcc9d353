// The picture-in-graphics window: the receiver's live picture in a rectangle of the display.
#pragma once

#include <cstdint>

// The window's device "/dev/dbox/pig0" while the window is open, -1 while it is closed.
extern int32_t pigFd;

// The rectangle last sent to the device; kept after closing.
struct PigRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
extern PigRect pigRect;

// Start values: the window closed, the rectangle all 0.
void PigReset();

// Opens the window on that rectangle, made transparent on the display; an open window
// moves there instead. A device that does not open, or a screen that is not ready,
// leaves everything as it was.
void PigOpen(int32_t x, int32_t y, int32_t width, int32_t height);
// Moves or resizes an open window, sending only what changed; nothing while closed or
// while the screen is not ready.
void PigMove(int32_t x, int32_t y, int32_t width, int32_t height);
// Hides and closes the window; its area stays transparent.
void PigClose();

// Hide and show an open window (requests 1 and 6 with 0); nothing while it is closed.
void PigHide();
void PigShow();
