// The numbered list of everything that can be booted: entry 0 is the flash
// firmware, every further entry an image directory found on a medium.
#pragma once

#include <cstdint>

inline constexpr int kBootEntrySlots = 99;
inline constexpr int kBootEntryLastSlot = kBootEntrySlots - 1;
// An entry holds at most this many characters: an image directory's name.
inline constexpr int kBootEntryNameLength = 27;

struct BootEntryTable {
  char entries[kBootEntrySlots][kBootEntryNameLength + 1];
  int32_t lastIndex;  // 0 when no image was found
  // Index of each medium's first entry; CompactFlash entries start at 1.
  int32_t usbStart;
  int32_t hddStart;
  int32_t nfsStart;
  // Set when the medium's tarvo folder could be listed, even when empty.
  bool cfFound;
  bool usbFound;
  bool hddFound;
  bool nfsFound;
  int32_t defaultIndex;  // the entry named like the image booted last
};

extern BootEntryTable bootEntries;

void BootEntryTableReset();

// Where an entry lives; follows from the range starts.
enum class BootSource { kFlash, kCf, kUsb, kHdd, kNfs };

BootSource BootSourceOf(int32_t index);
