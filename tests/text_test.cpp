// Text drawing on a simulated screen whose lines are wider than the visible 720 columns
// and whose memory ends exactly after the last row, so stray writes show up.
#include "fb/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fb/framebuffer.h"

namespace {

constexpr int32_t kXres = 720;
constexpr int32_t kYres = 576;
// Lines are 48 bytes wider than the visible 720 columns, so a write that runs past the right edge
// lands in padding that ChangedOutside sees.
constexpr uint32_t kLineLength = 768;
// Differs from every colour the tests pass, so any byte that is not 9 was written by the code
// under test.
constexpr uint8_t kUntouched = 9;

class TextTest : public ::testing::Test {
 protected:
  // Gives the global framebuffer state this fixture's vector with mapSize equal to its length, so
  // the memory seen by the code under test ends right after row 575. TearDown resets the state
  // again because screen_ dies with the fixture.
  void SetUp() override {
    FBStateReset();
    fbState.pixels = screen_.data();
    fbState.mapSize = static_cast<uint32_t>(screen_.size());
    fbState.lineLength = kLineLength;
    fbState.mode.xres = kXres;
    fbState.mode.yres = kYres;
    fbState.state = kFBReady;
  }
  void TearDown() override { FBStateReset(); }

  uint8_t At(int32_t x, int32_t y) const { return screen_[y * kLineLength + x]; }

  // Bytes changed outside columns x..x+width-1 of rows y..y+height-1.
  int ChangedOutside(int32_t x, int32_t y, int32_t width, int32_t height) const {
    int changed = 0;
    for (uint32_t i = 0; i < screen_.size(); ++i) {
      const int32_t px = static_cast<int32_t>(i % kLineLength);
      const int32_t py = static_cast<int32_t>(i / kLineLength);
      const bool inside = px >= x && px < x + width && py >= y && py < y + height;
      changed += !inside && screen_[i] != kUntouched;
    }
    return changed;
  }

  int Count(uint8_t colour) const {
    int n = 0;
    for (uint8_t v : screen_) n += v == colour;
    return n;
  }

  std::vector<uint8_t> screen_ = std::vector<uint8_t>(kLineLength * kYres, kUntouched);
};

TEST_F(TextTest, WidthIsTheSampledColumnsOfTheAdvances) {
  const struct {
    int32_t height;
    const char* text;
    int32_t width;
  } cases[] = {
      {132, "I", 18},          {132, " ", 35},   {66, "I", 9},     {66, " ", 18},
      {32, "ABC", 35},         {32, "PQRS", 43}, {32, "WXYZ", 51}, {44, "1", 6},
      {44, "2", 13},           {28, "USB", 30},  {28, "NFS", 29},  {42, "Mounting NFS...", 149},
      {68, "FlashImage", 159},
  };
  // The second draw starts 20 columns right of and 280 rows below the first, so the rectangle of
  // 20 + width columns and 280 + height rows from (10,20) covers both cells. For "I" at 132 that
  // is columns 10..47 and rows 20..431.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.height));
    EXPECT_TRUE(FBCanDrawText(c.text));
    EXPECT_EQ(FBTextWidth(c.height, c.text), c.width);
    EXPECT_EQ(Count(kUntouched), static_cast<int>(screen_.size())) << "measuring draws nothing";
    EXPECT_EQ(FBDrawText(10, 20, c.height, c.text, 2, 0), c.width);
    EXPECT_EQ(FBDrawText(30, 300, c.height, c.text, 7, 1), c.width);
    EXPECT_EQ(ChangedOutside(10, 20, 20 + c.width, 280 + c.height), 0);
    std::fill(screen_.begin(), screen_.end(), kUntouched);
  }
}

TEST_F(TextTest, TextWithoutAGlyphIsRefusedWhole) {
  // Some cases contain only a single character without a glyph; the others have it inside
  // otherwise drawable text, and the whole string must still give width 0 and draw nothing.
  const char* cases[] = {"",     "FLASH_IMAGE",  "line\nfeed", "\r",    "tab\tstop",
                         "<b>",  "[x]",          "a\\b",       "^~|",   "{}",
                         "\x7f", "K\xC3\xB6nig", "\xff",       "ok\x01"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(FBCanDrawText(text));
    EXPECT_EQ(FBTextWidth(42, text), 0);
    EXPECT_EQ(FBDrawText(10, 20, 42, text, 2, 1), 0);
  }
  EXPECT_FALSE(FBCanDrawText(nullptr));
  EXPECT_EQ(FBDrawText(10, 20, 42, nullptr, 2, 1), 0);
  EXPECT_EQ(Count(kUntouched), static_cast<int>(screen_.size()));
}

TEST_F(TextTest, HeightsWithoutRowsDrawNothing) {
  for (int32_t height : {0, -1, -132, INT32_MIN}) {
    SCOPED_TRACE(height);
    EXPECT_EQ(FBDrawText(10, 300, height, "Abc", 2, 1), 0);
  }
  EXPECT_EQ(Count(kUntouched), static_cast<int>(screen_.size()));
}

TEST_F(TextTest, HeightOneDrawsOnlyTheBackgroundOfColumnZero) {
  // Twelve characters at one column each give width 12. With background 0 no byte changes, and
  // with background 5 exactly row 40, columns 10..21, becomes 5.
  EXPECT_EQ(FBDrawText(10, 40, 1, "Hello, World", 2, 0), 12);
  EXPECT_EQ(Count(kUntouched), static_cast<int>(screen_.size()));
  EXPECT_EQ(FBDrawText(10, 40, 1, "Hello, World", 2, 5), 12);
  for (int32_t x = 10; x < 22; ++x) EXPECT_EQ(At(x, 40), 5) << x;
  EXPECT_EQ(ChangedOutside(10, 40, 12, 1), 0);
}

TEST_F(TextTest, HeightsAbove132DrawTheDesignSizeInTheLowestRows) {
  // 0 + 200 equals 68 + 132, so if the design size is drawn in the lowest rows of the taller cell,
  // the second draw writes the same bytes as the first and leaves the top 68 rows of the 200
  // untouched.
  const int32_t width = FBDrawText(100, 68, 132, "Qy$", 2, 1);
  const std::vector<uint8_t> design = screen_;
  std::fill(screen_.begin(), screen_.end(), kUntouched);
  EXPECT_EQ(FBDrawText(100, 0, 200, "Qy$", 2, 1), width);
  EXPECT_EQ(screen_, design);
  EXPECT_EQ(ChangedOutside(100, 68, width, 132), 0);
}

TEST_F(TextTest, BackgroundFillsTheCellTransparentKeepsIt) {
  // With background 1, every byte of the cell is either ink 2 or background 1. The redraw with
  // background 0 must then put ink exactly where the opaque draw did and leave every other byte at
  // kUntouched.
  const int32_t width = FBDrawText(50, 100, 68, "home-2025 4.2", 2, 1);
  ASSERT_GT(width, 0);
  EXPECT_EQ(ChangedOutside(50, 100, width, 68), 0);
  int ink = 0;
  for (int32_t y = 100; y < 168; ++y) {
    for (int32_t x = 50; x < 50 + width; ++x) {
      ASSERT_TRUE(At(x, y) == 2 || At(x, y) == 1) << x << "," << y;
      ink += At(x, y) == 2;
    }
  }
  ASSERT_GT(ink, 0);
  const std::vector<uint8_t> opaque = screen_;
  std::fill(screen_.begin(), screen_.end(), kUntouched);
  EXPECT_EQ(FBDrawText(50, 100, 68, "home-2025 4.2", 2, 0), width);
  for (uint32_t i = 0; i < screen_.size(); ++i) {
    ASSERT_EQ(screen_[i], opaque[i] == 2 ? 2 : kUntouched) << i;
  }
}

TEST_F(TextTest, BackquoteDrawsWhatTheDoubleQuoteDraws) {
  for (int32_t height : {28, 68, 132}) {
    SCOPED_TRACE(height);
    std::fill(screen_.begin(), screen_.end(), kUntouched);
    const int32_t width = FBDrawText(10, 10, height, "`", 2, 1);
    const std::vector<uint8_t> backquote = screen_;
    std::fill(screen_.begin(), screen_.end(), kUntouched);
    EXPECT_EQ(FBDrawText(10, 10, height, "\"", 2, 1), width);
    EXPECT_EQ(screen_, backquote);
  }
}

TEST_F(TextTest, TextsOf1024BytesOrMoreAreRefused) {
  // At height 1 every character is one column, so the width counts the characters.
  const std::string fits(1023, 'i');
  EXPECT_TRUE(FBCanDrawText(fits.c_str()));
  // 1023 one-column characters reach past column 720. Exactly 720 bytes of colour 3 and no change
  // outside row 10 show clipping at the right edge, while the returned width stays 1023.
  EXPECT_EQ(FBDrawText(0, 10, 1, fits.c_str(), 2, 3), 1023);
  EXPECT_EQ(Count(3), kXres);
  EXPECT_EQ(ChangedOutside(0, 10, kXres, 1), 0);
  std::fill(screen_.begin(), screen_.end(), kUntouched);
  // Longer texts are refused whole rather than cut to 1023 characters.
  for (size_t length : {1024u, 1025u, 5000u}) {
    const std::string tooLong(length, 'i');
    EXPECT_FALSE(FBCanDrawText(tooLong.c_str())) << length;
    EXPECT_EQ(FBDrawText(0, 10, 1, tooLong.c_str(), 2, 3), 0) << length;
  }
  EXPECT_EQ(Count(kUntouched), static_cast<int>(screen_.size()));
}

TEST_F(TextTest, ScreenEdgesClipWithoutWrappingAndWidthStaysWhole) {
  const int32_t width = FBDrawText(0, 0, 68, "FlashImage", 2, 1);
  const struct {
    int32_t x;
    int32_t y;
  } places[] = {{700, 100}, {-60, 100}, {300, -30}, {300, 540}, {-100000, 5}, {INT32_MAX, 5}};
  for (const auto& place : places) {
    SCOPED_TRACE(std::to_string(place.x) + "," + std::to_string(place.y));
    std::fill(screen_.begin(), screen_.end(), kUntouched);
    EXPECT_EQ(FBDrawText(place.x, place.y, 68, "FlashImage", 2, 1), width);
    // Only the visible part of the cell changes: no wrap into the padding or other rows.
    const int32_t left = std::max(place.x, 0);
    // 64-bit, since INT32_MAX plus the width overflows int32.
    const int32_t right = std::min<int64_t>(int64_t(place.x) + width, kXres);
    const int32_t top = std::max(place.y, 0);
    const int32_t bottom = std::min(place.y + 68, kYres);
    EXPECT_EQ(ChangedOutside(left, top, right - left, bottom - top), 0);
    // When nothing is visible, the check above already demands that no byte changed. Otherwise,
    // background 1 makes every visible byte of the cell change.
    if (right > left && bottom > top) {
      EXPECT_EQ(Count(kUntouched),
                static_cast<int>(screen_.size()) - (right - left) * (bottom - top));
    }
  }
}

TEST_F(TextTest, LogoDrawsQkWithARedTwo) {
  // Reference widths for "2" and "qk" at height 64. The logo must return the width of the 2, stay
  // within 73 rows and the wider of qk or 21 columns plus the 2, use both colours, and keep colour
  // 3 out of its first 21 columns.
  const int32_t two = FBDrawText(0, 0, 64, "2", 3, 0);
  std::fill(screen_.begin(), screen_.end(), kUntouched);
  const int32_t qk = FBDrawText(0, 0, 64, "qk", 2, 0);
  std::fill(screen_.begin(), screen_.end(), kUntouched);
  EXPECT_EQ(FBDrawLogo(100, 200), two);
  EXPECT_EQ(ChangedOutside(100, 200, std::max(qk, 21 + two), 73), 0);
  EXPECT_GT(Count(2), 0);
  EXPECT_GT(Count(3), 0);
  for (int32_t y = 200; y < 273; ++y) {
    for (int32_t x = 100; x < 121; ++x) EXPECT_NE(At(x, y), 3) << x << "," << y;
  }
}

}  // namespace
