// Finding the bootable images on the receiver's media.
#pragma once

// Takes over the framebuffer and searches the media. Returns whether the
// framebuffer was taken over; when not, no menu can be shown.
int Discover();
