// The simulated framebuffer "/dev/fb/0", open to tests: its settings, its memory and
// the palette it last received, which is what the TV shows.
#pragma once

#include <linux/fb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/device.h"

inline constexpr int kSimScreenWidth = 720;
inline constexpr int kSimScreenHeight = 576;

class SimFramebuffer : public SimDevice {
 public:
  SimFramebuffer(uint32_t lineLength, uint32_t memorySize, uint32_t depth);

  int Ioctl(uint32_t request, SimArgKind kind, long value, void* arg) override;
  void* Map(size_t length) override;
  int Unmap(void* address, size_t length) override;

  // Settings, taken from the options; tests may change them until the memory is first
  // mapped. A memorySize below lineLength x 576 makes a driver whose sizes disagree,
  // which the options never do.
  uint32_t lineLength;  // as FBIOGET_FSCREENINFO reports it; 0 for a driver that reports none
  uint32_t memorySize;
  uint32_t depthAfterSet;     // bits_per_pixel reported after an accepted mode set
  bool failReadBack = false;  // every FBIOGET_VSCREENINFO after the first fails

  fb_var_screeninfo mode;         // what FBIOGET_VSCREENINFO reports
  fb_var_screeninfo lastModeSet;  // the last record received with FBIOPUT_VSCREENINFO
  int modeSets = 0;               // accepted FBIOPUT_VSCREENINFO requests
  // The palette as received with FBIOPUTCMAP, entry by entry.
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
  uint16_t transp[256];
  int paletteLoads = 0;

  bool Mapped() const { return mapped_; }
  // A mode set was accepted and the memory has been mapped at least once.
  bool SetUp() const { return modeSets > 0 && memory_ != nullptr; }
  // memorySize bytes, null until first mapped; they outlive an unmapping, as on the device.
  uint8_t* Memory() const { return memory_.get(); }
  // Bytes from one row of the memory to the next: the line length, or the screen's
  // width when the driver reports none.
  uint32_t RowBytes() const { return lineLength != 0 ? lineLength : kSimScreenWidth; }
  // The palette index at (x, y); 0 where the memory does not reach.
  uint8_t Index(int x, int y) const;
  // What the TV shows: 720 x 576 pixels, RGBA, row by row.
  std::vector<uint8_t> Frame() const;

  // Shots taken so far, and what the TV showed at the last one.
  int shots = 0;
  std::vector<uint8_t> lastIndices;
  std::vector<uint16_t> lastPalette;
  std::vector<uint8_t> lastShot;

 private:
  std::unique_ptr<uint8_t[]> memory_;
  bool mapped_ = false;
  int modeReads_ = 0;
};

// A fresh device's memory byte, before the program writes anything.
inline constexpr uint8_t kSimUntouchedByte = 0xA5;

// The machine's /dev/fb/0.
SimFramebuffer* SimFramebufferDevice();
