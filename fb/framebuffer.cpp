#include "fb/framebuffer.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cstring>

#include "platform/platform.h"
#include "resources/palette.h"

namespace {

// The kernel's framebuffer requests, as the receiver's kernel numbers them.
constexpr uint32_t kGetVarScreenInfo = 0x4600;
constexpr uint32_t kPutVarScreenInfo = 0x4601;
constexpr uint32_t kGetFixScreenInfo = 0x4602;
constexpr uint32_t kPutColourMap = 0x4605;

constexpr int kPaletteSize = 256;
constexpr uint8_t kUnsetComponentByte = 100;
constexpr uint8_t kUnsetTranspByte = 0xFF;
// Transparency words of the palette: the video shows through, or not at all.
constexpr uint16_t kTranspSeeThrough = 0xFFFF;
constexpr uint16_t kTranspSolid = 0;

// The visible screen, but never more than the device mapped: a driver whose line length
// times height exceeds its memory must not make the fill run off the mapping.
void FillScreen(uint8_t colour) {
  if (!FBIsReady()) return;
  uint64_t bytes = static_cast<uint64_t>(fbState.lineLength) * fbState.mode.yres;
  if (bytes > fbState.mapSize) bytes = fbState.mapSize;
  memset(fbState.pixels, colour, static_cast<size_t>(bytes));
}

}  // namespace

FBState fbState = {-1, 0, nullptr, 8, 0, 0, {}, {}, {}, {}, {}, {}, {}, kFBUnopened};

void FBStateReset() {
  fbState = FBState{};
  fbState.fd = -1;
  fbState.bitsPerPixel = 8;
  fbState.state = kFBUnopened;
}

int FBInit(int32_t xres, int32_t yres, int32_t bitsPerPixel, int32_t fd) {
  FBState& s = fbState;
  // Any return but the last leaves the screen unusable.
  s.state = kFBFailed;
  if (fd == -1) {
    s.fd = SysOpen("/dev/fb/0", O_RDWR);
    if (s.fd < 0) {
      SysPerror("failed - open /dev/fb/0");
      return -1;
    }
  } else {
    s.fd = fd;
  }

  if (SysIoctlRecord(s.fd, kGetVarScreenInfo, &s.mode) < 0) {
    SysPerror("failed - FBIOGET_VSCREENINFO");
    return -1;
  }
  s.savedMode = s.mode;

  s.cmap.start = 0;
  s.cmap.len = kPaletteSize;
  s.cmap.red = s.red;
  s.cmap.green = s.green;
  s.cmap.blue = s.blue;
  s.cmap.transp = s.transp;

  s.mode.xres = static_cast<uint32_t>(xres);
  s.mode.xres_virtual = static_cast<uint32_t>(xres);
  s.mode.yres = static_cast<uint32_t>(yres);
  s.mode.yres_virtual = static_cast<uint32_t>(yres);
  s.mode.bits_per_pixel = static_cast<uint32_t>(bitsPerPixel);

  memset(s.red, kUnsetComponentByte, sizeof s.red);
  memset(s.green, kUnsetComponentByte, sizeof s.green);
  memset(s.blue, kUnsetComponentByte, sizeof s.blue);
  memset(s.transp, kUnsetTranspByte, sizeof s.transp);

  if (SysIoctlRecord(s.fd, kPutVarScreenInfo, &s.mode) < 0) SysPerror("FBSetMode");
  if (SysIoctlRecord(s.fd, kGetVarScreenInfo, &s.mode) < 0) {
    SysPerror("failed - FBIOGET_VSCREENINFO");
  }

  FBSetColor(kPaletteBlack, 0, 0, 0);
  FBSetColor(kPaletteTransparent, 1, 1, 1);
  FBSetColor(kPaletteLightGrey, 210, 210, 210);
  FBSetColor(kPaletteRed, 240, 50, 80);
  FBSetCMap();

  s.bitsPerPixel = static_cast<int32_t>(s.mode.bits_per_pixel);
  if (s.bitsPerPixel != 8) return -1;

  fb_fix_screeninfo fixed;
  memset(&fixed, 0, sizeof fixed);
  if (SysIoctlRecord(s.fd, kGetFixScreenInfo, &fixed) < 0) {
    SysPerror("failed - FBIOGET_FSCREENINFO");
    return -1;
  }
  s.mapSize = fixed.smem_len;
  s.lineLength = fixed.line_length;
  // Some drivers report no line length and leave it to programs: rows lie one
  // after the other.
  if (s.lineLength == 0) s.lineLength = s.mode.xres * (s.mode.bits_per_pixel / 8);
  // Shorter lines would lay each row over the next; such a screen is refused, as
  // silently as a wrong depth. Memory short of lineLength x yres is not: drawing
  // stops where the memory does.
  if (s.lineLength < s.mode.xres) return -1;

  void* mapped = SysMmap(s.mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, s.fd, 0);
  if (mapped == MAP_FAILED) {
    SysPerror("failed - mmap");
    return -1;
  }
  s.pixels = static_cast<uint8_t*>(mapped);

  s.state = kFBReady;
  FillScreen(kPaletteBlack);
  return 0;
}

void FBSetColor(int32_t index, int32_t red, int32_t green, int32_t blue) {
  // The palette has 256 entries; an index beyond it has nowhere to go.
  if (index < 0 || index >= kPaletteSize) return;
  // Only the low 8 bits of a component survive in the high byte of its word.
  fbState.red[index] = static_cast<uint16_t>((static_cast<uint32_t>(red) & 0xFF) << 8);
  fbState.green[index] = static_cast<uint16_t>((static_cast<uint32_t>(green) & 0xFF) << 8);
  fbState.blue[index] = static_cast<uint16_t>((static_cast<uint32_t>(blue) & 0xFF) << 8);
  fbState.transp[index] = index == kPaletteTransparent ? kTranspSeeThrough : kTranspSolid;
  if (index > fbState.highestColor) fbState.highestColor = index;
}

void FBSetCMap() {
  if (SysIoctlRecord(fbState.fd, kPutColourMap, &fbState.cmap) < 0) SysPerror("FBSetCMap");
}

void FBClose() {
  FillScreen(kPaletteTransparent);
  fbState.state = kFBReleased;
  if (fbState.mapSize == 0) return;
  // Giving the mode back is best effort: the receiver's own software sets its mode anyway.
  SysIoctlRecord(fbState.fd, kPutVarScreenInfo, &fbState.savedMode);
  if (fbState.pixels != nullptr) SysMunmap(fbState.pixels, fbState.mapSize);
}
