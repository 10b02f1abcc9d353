#include "fb/draw.h"

#include <cstring>

#include "fb/framebuffer.h"
#include "resources/palette.h"

namespace {

// The sprite's right limit, fixed whatever the mode's width.
constexpr int64_t kSpriteClipColumn = 688;

int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }

// Byte offset of pixel (x, y) in the mapped memory.
int64_t Offset(int64_t x, int64_t y) { return y * static_cast<int64_t>(fbState.lineLength) + x; }

// The part of the count bytes from offset that the mapping holds: a device whose
// line length times height exceeds its memory still never gets a write past it.
struct Span {
  int64_t skip;  // bytes left out at the start
  int64_t count;
};

Span InMapping(int64_t offset, int64_t count) {
  if (!FBIsReady()) return {0, 0};
  int64_t begin = Max(offset, 0);
  int64_t end = Min(offset + count, static_cast<int64_t>(fbState.mapSize));
  if (end <= begin) return {0, 0};
  return {begin - offset, end - begin};
}

// Columns [from, to) of row y, cut to the mapping; false when none is left.
bool RowColumns(int64_t y, int64_t* from, int64_t* to) {
  Span span = InMapping(Offset(*from, y), *to - *from);
  if (span.count == 0) return false;
  *from += span.skip;
  *to = *from + span.count;
  return true;
}

// Sprite pixels of image row `source` on screen row y, columns [from, to); colour 0
// leaves the screen alone. shift is 1 at double size, where each image column covers
// two screen columns.
void SpriteRow(const uint8_t* source, int64_t x, int64_t y, int64_t from, int64_t to, int shift) {
  if (!RowColumns(y, &from, &to)) return;
  uint8_t* row = fbState.pixels + Offset(0, y);
  for (int64_t column = from; column < to; column++) {
    uint8_t value = source[(column - x) >> shift];
    if (value != kPaletteTransparent) row[column] = value;
  }
}

}  // namespace

void FBPutPixel(int32_t x, int32_t y, int32_t colour) {
  int64_t offset = Offset(x, y);
  if (InMapping(offset, 1).count == 0) return;
  fbState.pixels[offset] = static_cast<uint8_t>(colour);
}

void FBHLine(int32_t x, int32_t y, int32_t length, int32_t colour) {
  FBFillRect(x, y, length, 1, colour);
}

void FBVLine(int32_t x, int32_t y, int32_t length, int32_t colour) {
  for (int32_t i = 0; i < length; i++) FBPutPixel(x, y + i, colour);
}

void FBFillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
  if (width <= 0) return;
  int64_t offset = Offset(x, y);
  for (int32_t i = 0; i < height; i++, offset += fbState.lineLength) {
    Span span = InMapping(offset, width);
    if (span.count > 0) {
      memset(fbState.pixels + offset + span.skip, static_cast<uint8_t>(colour),
             static_cast<size_t>(span.count));
    }
  }
}

void FBFrameRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
  FBHLine(x, y, width, colour);
  FBHLine(x, y + height, width, colour);
  FBVLine(x, y, height, colour);
  FBVLine(x + width, y, height, colour);
}

void FBPutImage(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* image) {
  if (width <= 0) return;
  int64_t offset = Offset(x, y);
  const uint8_t* source = image;
  for (int32_t i = 0; i < height; i++, offset += fbState.lineLength, source += width) {
    Span span = InMapping(offset, width);
    if (span.count > 0) {
      memcpy(fbState.pixels + offset + span.skip, source + span.skip,
             static_cast<size_t>(span.count));
    }
  }
}

void FBSaveRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer) {
  if (width <= 0) return;
  int64_t offset = Offset(x, y);
  uint8_t* target = buffer;
  for (int32_t i = 0; i < height; i++, offset += fbState.lineLength, target += width) {
    Span span = InMapping(offset, width);
    if (span.count > 0) {
      memcpy(target + span.skip, fbState.pixels + offset + span.skip,
             static_cast<size_t>(span.count));
    }
  }
}

// Rows above the screen are skipped and the rest drawn; columns left of 0 are skipped
// too. At double size a pair whose upper row is -1 draws its image row straight onto
// row 0, and the lower row of a pair is dropped when it falls below the screen.
void FBDrawSprite(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* image,
                  bool doubleSize) {
  const int64_t rows = fbState.mode.yres;
  if (width <= 0 || height <= 0 || y >= rows) return;
  const int shift = doubleSize ? 1 : 0;
  // Image columns handled in every row: those whose (left) screen column is before 688.
  const int64_t handled =
      Min(width, x < kSpriteClipColumn ? ((kSpriteClipColumn - 1 - x) >> shift) + 1 : 0);
  if (handled <= 0) return;
  const int64_t from = Max(x, 0);
  const int64_t to = x + (handled << shift);
  if (to <= from) return;

  for (int64_t i = 0; i < height; i++) {
    const int64_t top = y + (i << shift);
    if (top >= rows) break;
    const uint8_t* source = image + i * width;
    if (shift == 0) {
      if (top >= 0) SpriteRow(source, x, top, from, to, 0);
      continue;
    }
    if (top < -1) continue;
    if (top == -1) {
      SpriteRow(source, x, 0, from, to, 1);
      continue;
    }
    SpriteRow(source, x, top, from, to, 1);
    // The lower row is one block copy of the upper row as drawn; a device that keeps a
    // mode narrower than the sprite's 688 columns makes the two rows overlap.
    int64_t copyFrom = from;
    int64_t copyTo = to;
    if (top + 1 < rows && RowColumns(top + 1, &copyFrom, &copyTo)) {
      memmove(fbState.pixels + Offset(copyFrom, top + 1), fbState.pixels + Offset(copyFrom, top),
              static_cast<size_t>(copyTo - copyFrom));
    }
  }
}
