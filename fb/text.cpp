#include "fb/text.h"

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "resources/font.h"
#include "resources/palette.h"

namespace {

constexpr int32_t kDesignRows = 132;
constexpr int32_t kTextCopySize = 1024;
constexpr uint8_t kLastRunByte = 127;
constexpr uint8_t kLastGoOnByte = 192;

// Flag (k * 132) / h for every k below h: the design rows, and the glyph columns, that
// survive scaling to h pixels.
void BuildMask(int32_t height, uint8_t (&mask)[kDesignRows]) {
  for (uint8_t& flag : mask) flag = 0;
  // From 132 on every flag is set; stopping there keeps k * 132 far from overflowing.
  if (height >= kDesignRows) height = kDesignRows;
  for (int32_t k = 0; k < height; ++k) mask[k * kDesignRows / height] = 1;
}

void ClearColumn(uint8_t (&column)[kDesignRows]) {
  for (uint8_t& flag : column) flag = 0;
}

// Rows and columns off the screen are skipped rather than written: nothing ever lands
// outside the mapping, and a long name at the right edge cannot wrap into the next row.
void DrawColumn(int64_t pen, int64_t bottom, const uint8_t (&mask)[kDesignRows],
                const uint8_t (&column)[kDesignRows], int32_t colour, int32_t background) {
  if (pen < 0 || pen >= static_cast<int64_t>(fbState.mode.xres)) return;
  const int64_t rows = fbState.mode.yres;
  int64_t screenRow = bottom;
  for (int32_t r = 0; r < kDesignRows; ++r) {
    if (!mask[r]) continue;
    if (screenRow >= 0 && screenRow < rows) {
      if (column[r]) {
        FBPutPixel(static_cast<int32_t>(pen), static_cast<int32_t>(screenRow), colour);
      } else if (background != kPaletteTransparent) {
        FBPutPixel(static_cast<int32_t>(pen), static_cast<int32_t>(screenRow), background);
      }
    }
    --screenRow;
  }
}

// Walks the glyphs as FBDrawText draws them; draws only when draw is set, so a width
// measured is always the width drawn.
int32_t RenderText(int32_t x, int32_t y, int32_t height, const char* text, int32_t colour,
                   int32_t background, bool draw) {
  if (!FBCanDrawText(text)) return 0;
  uint8_t copy[kTextCopySize];
  int32_t length = 0;
  while ((copy[length] = static_cast<uint8_t>(text[length])) != 0) ++length;

  uint8_t mask[kDesignRows];
  BuildMask(height, mask);

  // 64-bit positions: extreme x or y must not overflow, only miss the screen.
  const int64_t bottom = static_cast<int64_t>(y) + height - 1;
  int64_t pen = x;
  uint8_t column[kDesignRows];
  for (int32_t i = 0; i < length; ++i) {
    ClearColumn(column);
    int32_t glyphColumn = 0;
    uint32_t position = FontIndex[copy[i]];
    for (;;) {
      if (position >= kFontDataSize) return static_cast<int32_t>(pen - x);
      const uint8_t b = FontData[position];
      if (b <= kLastRunByte) {
        // The length byte must lie inside the block too.
        if (position + 1 >= kFontDataSize) return static_cast<int32_t>(pen - x);
        const int32_t end = b + FontData[position + 1];
        for (int32_t r = b; r < end && r < kDesignRows; ++r) column[r] = 1;
        position += 2;
        continue;
      }
      for (int32_t n = b & 63; n > 0; --n) {
        if (glyphColumn < kDesignRows && mask[glyphColumn]) {
          if (draw) DrawColumn(pen, bottom, mask, column, colour, background);
          ++pen;
        }
        ++glyphColumn;
      }
      ClearColumn(column);
      ++position;
      if (b > kLastGoOnByte) break;
    }
  }
  return static_cast<int32_t>(pen - x);
}

}  // namespace

bool FBCanDrawText(const char* text) {
  if (text == nullptr) return false;
  // Reads the caller's string no further than its terminator or the size of the copy
  // FBDrawText makes, whichever comes first; a text that does not fit is refused.
  int32_t length = 0;
  while (length < kTextCopySize && text[length] != 0) {
    const uint8_t c = static_cast<uint8_t>(text[length]);
    if (c > 127 || FontIndex[c] == 0) return false;
    ++length;
  }
  return length > 0 && length < kTextCopySize;
}

int32_t FBDrawText(int32_t x, int32_t y, int32_t height, const char* text, int32_t colour,
                   int32_t background) {
  return RenderText(x, y, height, text, colour, background, true);
}

int32_t FBTextWidth(int32_t height, const char* text) {
  return RenderText(0, 0, height, text, kPaletteTransparent, kPaletteTransparent, false);
}

int32_t FBDrawLogo(int32_t x, int32_t y) {
  FBDrawText(x, y, 64, "qk", kPaletteLightGrey, kPaletteTransparent);
  return FBDrawText(x + 21, y + 9, 64, "2", kPaletteRed, kPaletteTransparent);
}
