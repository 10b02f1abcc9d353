#include "widgets/pig.h"

#include <fcntl.h>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "platform/platform.h"
#include "resources/palette.h"

namespace {

// The window driver's own requests.
constexpr uint32_t kPigHide = 1;
constexpr uint32_t kPigPosition = 2;
constexpr uint32_t kPigSize = 3;
constexpr uint32_t kPigMode = 5;
constexpr uint32_t kPigShow = 6;
// The value of request 5 that opening sends.
constexpr long kPigModeOnOpen = 2;

void PigRequest(uint32_t request, long value) {
  // The window is a nicety; a driver that refuses leaves nothing to do.
  if (pigFd != -1) SysIoctlValue(pigFd, request, value);
}

// Two values to a word, the first in the upper 16 bits. The second is masked to its 16
// bits, so that a negative one cannot overwrite the first.
long Pack(int32_t upper, int32_t lower) {
  uint32_t word = (static_cast<uint32_t>(upper) << 16) | (static_cast<uint32_t>(lower) & 0xFFFF);
  return static_cast<int32_t>(word);
}

}  // namespace

int32_t pigFd = -1;
PigRect pigRect = {0, 0, 0, 0};

void PigReset() {
  pigFd = -1;
  pigRect = {0, 0, 0, 0};
}

void PigOpen(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Without a screen there is no display to open a window in.
  if (!FBIsReady()) return;
  if (pigFd != -1) {
    PigMove(x, y, width, height);
    return;
  }
  int fd = SysOpen("/dev/dbox/pig0", O_RDONLY);
  if (fd < 0) return;
  pigFd = fd;
  FBFillRect(x, y, width, height, kPaletteTransparent);
  pigRect = {x, y, width, height};
  PigRequest(kPigPosition, Pack(x, y));
  PigRequest(kPigSize, Pack(width, height));
  PigRequest(kPigMode, kPigModeOnOpen);
  PigRequest(kPigShow, 0);
}

void PigMove(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (pigFd == -1 || !FBIsReady()) return;
  const bool moved = x != pigRect.x || y != pigRect.y;
  const bool resized = width != pigRect.width || height != pigRect.height;
  if (!moved && !resized) return;
  PigRequest(kPigHide, 0);
  if (moved) PigRequest(kPigPosition, Pack(x, y));
  if (resized) PigRequest(kPigSize, Pack(width, height));
  // The old area is left as it is: transparent until something draws over it.
  FBFillRect(x, y, width, height, kPaletteTransparent);
  pigRect = {x, y, width, height};
  PigRequest(kPigShow, 0);
}

void PigClose() {
  if (pigFd == -1) return;
  PigRequest(kPigHide, 0);
  SysClose(pigFd);
  pigFd = -1;
}

void PigHide() { PigRequest(kPigHide, 0); }

void PigShow() { PigRequest(kPigShow, 0); }
