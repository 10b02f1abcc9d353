// The on-screen display's framebuffer "/dev/fb/0": the Linux screen-information and
// colour-map requests, and pixel memory of exactly the reported size, so that a write
// past it is caught by AddressSanitizer.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/devices.h"
#include "sim/framebuffer.h"
#include "sim/machine.h"

namespace {

// The request numbers this driver answers; any other request gets -ENOTTY before its argument is
// looked at.
constexpr uint32_t kGetVarScreenInfo = 0x4600;
constexpr uint32_t kPutVarScreenInfo = 0x4601;
constexpr uint32_t kGetFixScreenInfo = 0x4602;
constexpr uint32_t kPutColourMap = 0x4605;
constexpr int kPaletteSize = 256;

// The mode the driver comes up in: PAL timings, and a virtual screen twice the
// visible height, so that giving the start mode back can be told apart.
fb_var_screeninfo StartMode() {
  fb_var_screeninfo m;
  memset(&m, 0, sizeof m);
  m.xres = kSimScreenWidth;
  m.yres = kSimScreenHeight;
  m.xres_virtual = kSimScreenWidth;
  m.yres_virtual = 2 * kSimScreenHeight;
  m.bits_per_pixel = 8;
  m.red.length = m.green.length = m.blue.length = 8;
  m.height = m.width = 0xFFFFFFFFu;
  m.pixclock = 74074;  // 13.5 MHz
  m.left_margin = 68;
  m.right_margin = 12;
  m.upper_margin = 39;
  m.lower_margin = 5;
  m.hsync_len = 64;
  m.vsync_len = 5;
  return m;
}

// Turns a colour map's 16-bit transparency into an 8-bit alpha, rounded to nearest: transp 0 gives
// 255 (opaque), 0xFFFF gives 0, and 0x8000 gives (0x7FFF * 255 + 0x7FFF) / 0xFFFF = 127.
uint8_t Alpha(uint16_t transp) {
  return static_cast<uint8_t>(((0xFFFFu - transp) * 255u + 0x7FFFu) / 0xFFFFu);
}

}  // namespace

// The palette starts all zero, so before any FBIOPUTCMAP every index shows as opaque black; the
// memory itself is not made until the first Map.
SimFramebuffer::SimFramebuffer(uint32_t lineLength, uint32_t memorySize, uint32_t depth)
    : SimDevice("/dev/fb/0"),
      lineLength(lineLength),
      memorySize(memorySize),
      depthAfterSet(depth),
      mode(StartMode()) {
  memset(&lastModeSet, 0, sizeof lastModeSet);
  memset(red, 0, sizeof red);
  memset(green, 0, sizeof green);
  memset(blue, 0, sizeof blue);
  memset(transp, 0, sizeof transp);
}

int SimFramebuffer::Ioctl(uint32_t request, SimArgKind kind, long, void* arg) {
  if (request != kGetVarScreenInfo && request != kPutVarScreenInfo &&
      request != kGetFixScreenInfo && request != kPutColourMap) {
    return -ENOTTY;
  }
  if (kind != SimArgKind::kRecord || arg == nullptr) return -EFAULT;
  switch (request) {
    case kGetVarScreenInfo:
      // With failReadBack the first read still succeeds, and a read that fails is not counted.
      if (failReadBack && modeReads_ > 0) return -EINVAL;
      modeReads_++;
      memcpy(arg, &mode, sizeof mode);
      return 0;
    case kPutVarScreenInfo: {
      fb_var_screeninfo wanted;
      memcpy(&wanted, arg, sizeof wanted);
      // Recorded before the check, so a rejected request is still visible to tests.
      lastModeSet = wanted;
      // The display hardware knows one resolution.
      if (wanted.xres != kSimScreenWidth || wanted.yres != kSimScreenHeight ||
          wanted.xres_virtual < wanted.xres || wanted.yres_virtual < wanted.yres) {
        return -EINVAL;
      }
      mode = wanted;
      // Whatever depth was asked for, the driver reports depthAfterSet, so the depth given back
      // can differ from the one requested.
      mode.bits_per_pixel = depthAfterSet;
      modeSets++;
      // As Linux does, the mode in force goes back to the caller.
      memcpy(arg, &mode, sizeof mode);
      return 0;
    }
    case kGetFixScreenInfo: {
      fb_fix_screeninfo fixed;
      memset(&fixed, 0, sizeof fixed);
      snprintf(fixed.id, sizeof fixed.id, "sim osd");
      fixed.smem_len = memorySize;
      fixed.type = FB_TYPE_PACKED_PIXELS;
      fixed.visual = FB_VISUAL_PSEUDOCOLOR;
      fixed.line_length = lineLength;
      memcpy(arg, &fixed, sizeof fixed);
      return 0;
    }
    default: {
      fb_cmap cmap;
      memcpy(&cmap, arg, sizeof cmap);
      // start may reach 256 only with len 0, and len is checked against what is left after start,
      // so start plus len cannot pass the table: start 250 allows len up to 6, covering entries
      // 250 to 255.
      if (cmap.start > kPaletteSize || cmap.len > kPaletteSize - cmap.start ||
          cmap.red == nullptr || cmap.green == nullptr || cmap.blue == nullptr) {
        return -EINVAL;
      }
      for (uint32_t i = 0; i < cmap.len; i++) {
        uint32_t entry = cmap.start + i;
        red[entry] = cmap.red[i];
        green[entry] = cmap.green[i];
        blue[entry] = cmap.blue[i];
        // Without a transparency table the entries become 0, which Alpha turns into opaque.
        transp[entry] = cmap.transp != nullptr ? cmap.transp[i] : 0;
      }
      paletteLoads++;
      return 0;
    }
  }
}

void* SimFramebuffer::Map(size_t length) {
  // Any length from 1 to memorySize maps the whole memory; a longer request fails.
  if (length == 0 || length > memorySize) return nullptr;
  if (memory_ == nullptr) {
    // Made once, on the first successful map, and later maps return the same bytes, so what the
    // program drew survives an unmap and a new map.
    memory_.reset(new uint8_t[memorySize]);
    memset(memory_.get(), kSimUntouchedByte, memorySize);
  }
  mapped_ = true;
  return memory_.get();
}

int SimFramebuffer::Unmap(void* address, size_t length) {
  // Only the address Map returned is accepted, and only while mapped; the memory stays for
  // Memory() and Frame().
  if (!mapped_ || address != memory_.get() || length == 0 || length > memorySize) return -EINVAL;
  mapped_ = false;
  return 0;
}

uint8_t SimFramebuffer::Index(int x, int y) const {
  // 64-bit so the product cannot wrap; with RowBytes 720, (10, 2) is offset 2 * 720 + 10 = 1450.
  uint64_t offset = static_cast<uint64_t>(y) * RowBytes() + static_cast<uint64_t>(x);
  if (memory_ == nullptr || offset >= memorySize) return 0;
  return memory_[offset];
}

std::vector<uint8_t> SimFramebuffer::Frame() const {
  // Four bytes per pixel: the top 8 bits of each 16-bit palette channel, then the alpha made from
  // transp.
  std::vector<uint8_t> rgba(static_cast<size_t>(kSimScreenWidth) * kSimScreenHeight * 4);
  uint8_t* out = rgba.data();
  for (int y = 0; y < kSimScreenHeight; y++) {
    for (int x = 0; x < kSimScreenWidth; x++) {
      uint8_t index = Index(x, y);
      *out++ = static_cast<uint8_t>(red[index] >> 8);
      *out++ = static_cast<uint8_t>(green[index] >> 8);
      *out++ = static_cast<uint8_t>(blue[index] >> 8);
      *out++ = Alpha(transp[index]);
    }
  }
  return rgba;
}

std::unique_ptr<SimDevice> SimMakeFramebuffer() {
  const SimOptions& o = Machine().options;
  uint32_t lineLength = static_cast<uint32_t>(o.fbLineLength);
  // A line length of 0 stands for a driver that reports none, and the memory is then sized from
  // the screen's width.
  uint32_t rowBytes = lineLength != 0 ? lineLength : kSimScreenWidth;
  uint64_t screenBytes = static_cast<uint64_t>(rowBytes) * kSimScreenHeight;
  uint64_t memory = o.fbMemory > 0 ? static_cast<uint64_t>(o.fbMemory) : screenBytes;
  // fbMemory below a full screen is raised to it: with fbLineLength 1024 and fbMemory 0 or 100,
  // the memory is 1024 x 576 = 589824 bytes.
  if (memory < screenBytes) memory = screenBytes;
  return std::make_unique<SimFramebuffer>(lineLength, static_cast<uint32_t>(memory),
                                          static_cast<uint32_t>(o.fbDepth));
}

// Only this file's device is ever made for that path.
SimFramebuffer* SimFramebufferDevice() {
  return static_cast<SimFramebuffer*>(SimFindDevice("/dev/fb/0"));
}
