// The chosen image's boot picture, an MPEG still frame played on the video
// decoder while the hand-off is prepared.
#pragma once

#include <cstddef>
#include <cstdint>

// A still frame is far smaller; reading a larger file whole could cost a receiver
// of 64 MiB its memory.
inline constexpr int64_t kLargestBootPicture = 4 << 20;

enum class BootPicture {
  kNone,        // no picture file opens
  kNotRegular,  // a FIFO, a device or a folder: never played
  kTooLarge,    // more than kLargestBootPicture bytes: never played
  kFound,
};

// The files the hand-off tries for an image's picture, in this order, inside
// the image; null after the last.
const char* const* BootPictureFiles(int boxModel);

// Opens the picture the hand-off plays for the image at imageRoot: on the DM7020
// (boxModel 1) /boot/bootlogo.mvi, or /root/platform/kernel/bild when that does
// not open; on other models only the latter. path gets the file tried last. For
// kFound, *fd is open on it (the caller closes it) and *size is its size.
BootPicture OpenBootPicture(const char* imageRoot, int boxModel, char* path, size_t pathSize,
                            int* fd, int64_t* size);

// Shows the picture stored under the image root and waits up to about seven
// and a half seconds, or until green. 0 when the picture reached the decoder,
// -1 when no picture file could be read whole, memory or a device failed.
int ShowBootPicture(const char* imageRoot);
