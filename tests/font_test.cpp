// Walks every glyph stream of the built-in font and checks it against the font's rules.
#include "resources/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Rows 0..131 of a glyph column; run starts and lengths are checked against this bound.
constexpr int kRows = 132;

// The font's advance table, typed in from its definition: the oracle for column counts.
// 0 marks a code without a glyph.
constexpr int kAdvance[128] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 0..15
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 16..31
    35, 11, 11, 18, 37, 33, 29, 11, 18, 18, 25, 26, 11, 25, 11, 33,  // space../
    37, 18, 38, 37, 39, 35, 36, 37, 37, 36, 11, 11, 0,  25, 0,  32,  // 0..?
    36, 56, 44, 39, 44, 43, 43, 42, 47, 18, 36, 44, 43, 50, 45, 45,  // @..O
    42, 45, 44, 39, 44, 48, 47, 63, 47, 48, 43, 0,  0,  0,  0,  0,   // P.._
    11, 31, 32, 29, 32, 31, 23, 32, 33, 13, 22, 33, 13, 41, 33, 32,  // `..o
    33, 32, 30, 29, 21, 33, 33, 43, 33, 33, 31, 0,  0,  0,  0,  0,   // p..127
};

struct Decoded {
  std::string fault;  // empty when the stream keeps to the coding
  uint32_t end = 0;   // one past the stream's last byte
  int columns = 0;
  // Both extremes start beyond any row, so the first inked row sets both, and a highestInk of -1
  // afterwards means the glyph has no ink.
  int lowestInk = kRows;
  int highestInk = -1;
};

// A strict reading of the coding: runs bottom-up without overlap inside rows 0..131,
// repeats of 128..192 going on, the first byte above 192 ending the glyph.
Decoded Decode(uint32_t position) {
  Decoded d;
  // Rows inked in the column being built; it is cleared after each column byte.
  std::array<bool, kRows> column{};
  // Lowest row the next run may start at, so runs must go upward without overlapping.
  int free = 0;
  for (;;) {
    if (position >= kFontDataSize) {
      d.fault = "runs past the end of FontData";
      return d;
    }
    const int b = FontData[position];
    if (b <= 127) {
      if (position + 1 >= kFontDataSize) {
        d.fault = "run length past the end of FontData";
        return d;
      }
      const int length = FontData[position + 1];
      if (b < free) d.fault = "runs overlap or fall";
      if (b + length > kRows) d.fault = "run above row 131";
      if (!d.fault.empty()) return d;
      for (int r = b; r < b + length; ++r) column[r] = true;
      free = b + length;
      position += 2;
      continue;
    }
    // A byte whose low six bits are 0 (128 or 192) adds no columns and only clears the pattern, so
    // it cannot change the ink extent.
    if ((b & 63) > 0) {
      for (int r = 0; r < kRows; ++r) {
        if (!column[r]) continue;
        d.lowestInk = std::min(d.lowestInk, r);
        d.highestInk = std::max(d.highestInk, r);
      }
    }
    // Worked example for '-' (3C 04 98 C1): rows 60..63 are inked, then 0x98 adds 24 columns, then
    // 0xC1 adds 1 empty column and ends the glyph, giving 25 = kAdvance['-'].
    d.columns += b & 63;
    column = {};
    free = 0;
    ++position;
    // 0xE3 alone (the space) adds 35 columns and ends at once.
    if (b > 192) {
      d.end = position;
      return d;
    }
  }
}

std::string Name(int code) { return "code " + std::to_string(code) + " '" + char(code) + "'"; }

TEST(FontTest, GlyphsForExactlyTheListedCodes) {
  int count = 0;
  for (int code = 0; code < 128; ++code) {
    EXPECT_EQ(FontIndex[code] != 0, kAdvance[code] != 0) << Name(code);
    count += FontIndex[code] != 0;
  }
  EXPECT_EQ(count, 84);
  // '`' and '"' share one stream, so the overlap test skips '`' to avoid reporting those bytes
  // twice.
  EXPECT_EQ(FontIndex['`'], FontIndex['"']);
}

TEST(FontTest, EveryStreamDecodesToItsAdvanceWithoutOverlap) {
  // Records which code's stream each FontData byte belongs to, so two streams sharing bytes are
  // caught.
  std::vector<int> owner(kFontDataSize, -1);
  for (int code = 0; code < 128; ++code) {
    if (FontIndex[code] == 0 || code == '`') continue;
    SCOPED_TRACE(Name(code));
    const Decoded d = Decode(FontIndex[code]);
    ASSERT_EQ(d.fault, "");
    EXPECT_EQ(d.columns, kAdvance[code]);
    for (uint32_t p = FontIndex[code]; p < d.end; ++p) {
      EXPECT_EQ(owner[p], -1) << "byte " << p << " also in " << Name(owner[p]);
      owner[p] = code;
    }
  }
  // Index 0 marks a code with no glyph, so no stream may cover byte 0.
  EXPECT_EQ(owner[0], -1) << "position 0 stands for no glyph";
}

TEST(FontTest, PrintedStreamsAreExact) {
  const struct {
    int code;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {' ', {0xE3}},
      {'-', {0x3C, 0x04, 0x98, 0xC1}},
      {'I', {0x1E, 0x04, 0x75, 0x04, 0x84, 0x1E, 0x5B, 0x89, 0x1E, 0x04, 0x75, 0x04, 0x84, 0xC1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.code));
    // Checked before the copy below so it never reads past FontData.
    ASSERT_LE(FontIndex[c.code] + c.bytes.size(), kFontDataSize);
    const std::vector<uint8_t> stream(FontData + FontIndex[c.code],
                                      FontData + FontIndex[c.code] + c.bytes.size());
    EXPECT_EQ(stream, c.bytes);
  }
}

TEST(FontTest, InkStaysWithinTheDesignRows) {
  const struct {
    const char* codes;
    int lowest;
    int highest;
  } limits[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 30, 120},
      {"acemnorsuvwxz", 30, 83},
      {"gpqy", 1, 83},
      {"bdfhiklt", 30, 122},
      {"j", 1, 122},
      {",;&", 20, 122},
      {"$", 27, 123},
      {"!\"#%'()*+-./:=?@`", 1, 122},
  };
  int checked = 0;
  for (const auto& limit : limits) {
    for (const char* p = limit.codes; *p; ++p) {
      SCOPED_TRACE(Name(*p));
      // The cast keeps a signed char from producing a negative index.
      const Decoded d = Decode(FontIndex[static_cast<uint8_t>(*p)]);
      ASSERT_EQ(d.fault, "");
      ASSERT_GE(d.highestInk, 0) << "no ink";
      EXPECT_GE(d.lowestInk, limit.lowest);
      EXPECT_LE(d.highestInk, limit.highest);
      ++checked;
    }
  }
  // The lists cover 83 codes, every glyph except the space, which has no ink.
  EXPECT_EQ(checked, 84 - 1);  // all but the space
  // '$' reaches exactly row 123, so its limit is tight rather than loose.
  EXPECT_EQ(Decode(FontIndex['$']).highestInk, 123);
}

}  // namespace
