#include "fb/hide.h"

#include <cstring>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "input/rc.h"
#include "platform/platform.h"
#include "resources/dissolve_order.h"
#include "resources/palette.h"
#include "widgets/pig.h"

namespace {

constexpr long kHiddenPollMicros = 100000;

// The key that started (or ended) the effect must be let go first, or its
// repeats would count as the next press.
void WaitForRelease() {
  while (inputState.heldKey != RC_NONE) RcPoll();
}

// Calls visit(x, y) for the pixel of every cell that one pass handles, cells row by
// row, skipping pixels outside a screen whose size is not a multiple of 8.
template <typename Visit>
void ForEachCell(int pass, Visit visit) {
  int64_t width = fbState.mode.xres;
  int64_t height = fbState.mode.yres;
  int32_t v = DissolveOrder[pass];
  int64_t dx = v / kDissolveCell;
  int64_t dy = v % kDissolveCell;
  for (int64_t y0 = 0; y0 < height; y0 += kDissolveCell) {
    int64_t y = y0 + dy;
    if (y >= height) break;
    for (int64_t x0 = 0; x0 < width; x0 += kDissolveCell) {
      int64_t x = x0 + dx;
      if (x >= width) break;
      visit(x, y);
    }
  }
}

}  // namespace

void FBDissolvePass(int32_t pass, const uint8_t* copy) {
  if (!FBIsReady() || pass < 0 || pass >= kDissolvePasses) return;
  if (copy == nullptr) {
    ForEachCell(pass, [](int64_t x, int64_t y) {
      FBPutPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), kPaletteTransparent);
    });
    return;
  }
  uint8_t* pixels = fbState.pixels;
  uint64_t lineLength = fbState.lineLength;
  uint64_t mapSize = fbState.mapSize;
  ForEachCell(pass, [&](int64_t x, int64_t y) {
    uint64_t offset = static_cast<uint64_t>(y) * lineLength + static_cast<uint64_t>(x);
    if (offset < mapSize) pixels[offset] = copy[offset];
  });
}

void FBDissolveAway() {
  for (int pass = 0; pass < kDissolvePasses; pass++) FBDissolvePass(pass, nullptr);
}

void FBDissolveBack(const uint8_t* copy) {
  for (int pass = 0; pass < kDissolvePasses; pass++) FBDissolvePass(pass, copy);
}

void FBHideScreen() {
  // A released screen (the boot picture's wait) or one never set up has no memory
  // to save or dissolve; the effect then only waits.
  bool ready = FBIsReady();
  uint8_t* copy = nullptr;
  if (ready) {
    PigHide();
    copy = static_cast<uint8_t*>(SysAlloc(fbState.mapSize));
    // Without the copy nothing could be brought back, so nothing is taken away.
    if (copy != nullptr) {
      memcpy(copy, fbState.pixels, fbState.mapSize);
      FBDissolveAway();
    }
  }

  WaitForRelease();
  inputState.pendingKey = RC_NONE;
  do {
    SysSleep(0, kHiddenPollMicros);
    RcPoll();
  } while (inputState.pendingKey != RC_HIDE);

  if (copy != nullptr) {
    FBDissolveBack(copy);
    SysFree(copy);
  }
  WaitForRelease();
  inputState.pendingKey = RC_NONE;
  if (ready) PigShow();
}
