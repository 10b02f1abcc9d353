// The picture-in-graphics window: the receiver's live picture in a rectangle of the display.
#pragma once

#include <cstdint>

// The window's device "/dev/dbox/pig0" while the window is open, -1 while it is closed.
extern int32_t pigFd;

// Start values: the window closed.
void PigReset();

// Hide and show an open window (requests 1 and 6 with 0); nothing while it is closed.
void PigHide();
void PigShow();
