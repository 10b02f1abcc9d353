#include "fb/draw_aux.h"

#include <cstring>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "platform/platform.h"
#include "resources/palette.h"

namespace {

constexpr long kBlinkWaitMicros = 300000;
// A view pixel that has no picture to come from shows the mask value itself.
constexpr uint8_t kNoPicture = 1;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }
int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }

int64_t Offset(int64_t x, int64_t y) { return y * static_cast<int64_t>(fbState.lineLength) + x; }

// Coordinates here may lie beyond 32 bits' reach of FBPutPixel (x + width).
void PutAt(int64_t x, int64_t y, uint8_t colour) {
  int64_t offset = Offset(x, y);
  if (!FBIsReady() || offset < 0 || offset >= static_cast<int64_t>(fbState.mapSize)) {
    return;
  }
  fbState.pixels[offset] = colour;
}

// A width x height block in one allocation; null when it is empty or cannot be had
// (a size past what this machine can address counts as that).
uint8_t* BlockBuffer(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (bytes > SIZE_MAX) return nullptr;
  return static_cast<uint8_t*>(SysAlloc(static_cast<size_t>(bytes)));
}

// Columns [*from, *to) of a width-byte row copied from offset source to offset target,
// narrowed to the bytes both ends have in the mapping; false when none are left.
bool CopyColumns(int64_t source, int64_t target, int64_t width, int64_t* from, int64_t* to) {
  const int64_t size = fbState.mapSize;
  *from = Max(0, Max(-source, -target));
  *to = Min(width, Min(size - source, size - target));
  return FBIsReady() && *from < *to;
}

// In-place row copies; memmove keeps a row right where it overlaps itself.
void MoveRow(int64_t source, int64_t target, int64_t width) {
  int64_t from = 0;
  int64_t to = 0;
  if (!CopyColumns(source, target, width, &from, &to)) return;
  memmove(fbState.pixels + target + from, fbState.pixels + source + from,
          static_cast<size_t>(to - from));
}

void WaitBlink() { SysSleep(0, kBlinkWaitMicros); }

}  // namespace

void FBLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  if (!FBIsReady()) return;
  const int64_t dx = Abs(static_cast<int64_t>(x1) - x2);
  const int64_t dy = Abs(static_cast<int64_t>(y1) - y2);
  // The walk runs along the major axis from its smaller end, so that the end
  // points can be swapped without changing a pixel.
  const bool xMajor = dx > dy;
  const bool firstStarts = xMajor ? x1 <= x2 : y1 <= y2;
  int64_t major = firstStarts ? (xMajor ? x1 : y1) : (xMajor ? x2 : y2);
  int64_t minor = firstStarts ? (xMajor ? y1 : x1) : (xMajor ? y2 : x2);
  const int64_t end = firstStarts ? (xMajor ? x2 : y2) : (xMajor ? x1 : y1);
  const int64_t otherMinor = firstStarts ? (xMajor ? y2 : x2) : (xMajor ? y1 : x1);
  const int64_t step = otherMinor < minor ? -1 : 1;
  const int64_t longSide = xMajor ? dx : dy;
  const int64_t shortSide = xMajor ? dy : dx;

  auto draw = [&] {
    if (xMajor) {
      FBPutPixel(static_cast<int32_t>(major), static_cast<int32_t>(minor), colour);
    } else {
      FBPutPixel(static_cast<int32_t>(minor), static_cast<int32_t>(major), colour);
    }
  };
  int64_t d = 2 * shortSide - longSide;
  draw();
  while (major < end) {
    major++;
    if (d < 0) {
      d += 2 * shortSide;
    } else {
      d += 2 * (shortSide - longSide);
      minor += step;
    }
    draw();
  }
}

void FBDrawMaskedScroll(int32_t x, int32_t y, int32_t width, int32_t height, int32_t hOffset,
                        int32_t vOffset, int32_t colour, const uint8_t* mask,
                        const uint8_t* current, const uint8_t* nextRight,
                        const uint8_t* nextBelow) {
  if (!FBIsReady() || mask == nullptr || width <= 0 || height <= 0) return;
  const bool horizontal = hOffset != 0;
  const int64_t offset = horizontal ? hOffset : vOffset;
  // An offset outside its range would read past the pictures.
  const bool offsetValid = offset >= 0 && offset <= (horizontal ? width : height);
  for (int64_t i = 0; i < height; i++) {
    for (int64_t j = 0; j < width; j++) {
      const int64_t index = i * width + j;
      uint8_t m = mask[index];
      uint8_t value = m;
      if (m == 2) {
        value = static_cast<uint8_t>(colour);
      } else if (m == 1) {
        value = kNoPicture;
        if (offsetValid) {
          const uint8_t* picture = nullptr;
          int64_t at = 0;
          if (horizontal) {
            int64_t k = offset + j;
            picture = k < width ? current : nextRight;
            at = i * width + (k < width ? k : k - width);
          } else {
            int64_t k = offset + i;
            picture = k < height ? current : nextBelow;
            at = (k < height ? k : k - height) * width + j;
          }
          if (picture != nullptr) value = picture[at];
        }
      }
      PutAt(static_cast<int64_t>(x) + j, static_cast<int64_t>(y) + i, value);
    }
  }
}

void FBBlinkRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t count) {
  // Nothing to blink, so nothing to wait for.
  if (!FBIsReady()) return;
  uint8_t* saved = BlockBuffer(width, height);
  if (saved != nullptr) FBSaveRect(x, y, width, height, saved);
  for (int32_t i = 0; i < count; i++) {
    WaitBlink();
    if (saved != nullptr) FBFillRect(x, y, width, height, kPaletteBlack);
    WaitBlink();
    if (saved != nullptr) FBPutImage(x, y, width, height, saved);
  }
  SysFree(saved);
}

void FBMoveRect(int32_t srcX, int32_t srcY, int32_t dstX, int32_t dstY, int32_t width,
                int32_t height) {
  if (!FBIsReady() || width <= 0 || height <= 0) return;
  const int64_t line = fbState.lineLength;
  const int64_t s = Offset(srcX, srcY);
  const int64_t t = Offset(dstX, dstY);
  if (static_cast<uint64_t>(s) >= static_cast<uint64_t>(t)) {
    // Every source row is read before any row above it can have been written.
    for (int64_t i = 0; i < height; i++) MoveRow(s + i * line, t + i * line, width);
    return;
  }

  uint8_t* buffer = BlockBuffer(width, height);
  if (buffer == nullptr) {
    // From the bottom up, each source row is read before a row below it is written.
    for (int64_t i = height - 1; i >= 0; i--) MoveRow(s + i * line, t + i * line, width);
    return;
  }
  // Only the bytes both ends have in the mapping travel, as in the in-place copy.
  for (int64_t i = 0; i < height; i++) {
    int64_t from = 0;
    int64_t to = 0;
    if (CopyColumns(s + i * line, t + i * line, width, &from, &to)) {
      memcpy(buffer + i * width + from, fbState.pixels + s + i * line + from,
             static_cast<size_t>(to - from));
    }
  }
  for (int64_t i = 0; i < height; i++) {
    int64_t from = 0;
    int64_t to = 0;
    if (CopyColumns(s + i * line, t + i * line, width, &from, &to)) {
      memcpy(fbState.pixels + t + i * line + from, buffer + i * width + from,
             static_cast<size_t>(to - from));
    }
  }
  SysFree(buffer);
}
