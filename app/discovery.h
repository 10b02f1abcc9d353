// Finding the bootable images on the receiver's media.
#pragma once

#include <cstdint>

// Takes over the framebuffer, names the flash entry and fills bootEntries
// from the media's tarvo folders, CompactFlash, USB, hard disk, then NFS.
// Returns whether the framebuffer was taken over; when not, nothing else
// was done and no menu can be shown.
int Discover();

// Reads a listing of one medium's tarvo folder (ls -1 output) into the next
// slots of bootEntries. Returns whether the listing file opened, which is
// what makes the medium found.
int32_t ReadListing(const char* listingPath);
