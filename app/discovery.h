// Finding the bootable images on the receiver's media.
#pragma once

// Takes over the framebuffer, names the flash entry and fills bootEntries
// from the media's tarvo folders, CompactFlash, USB, hard disk, then NFS.
// Returns whether the framebuffer was taken over; when not, nothing else
// was done and no menu can be shown.
int Discover();
