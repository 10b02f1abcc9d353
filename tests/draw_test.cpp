#include "fb/draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fb/framebuffer.h"
#include "resources/images.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"

namespace {

// The colour expected at (x, y) of the whole memory, the columns past the screen
// included.
using Picture = std::function<uint8_t(int x, int y)>;

class DrawTest : public FbMachine {
 protected:
  void SetUp() override { device_ = StartReady(); }

  // Every byte of the memory holds what the picture says; black where it says nothing.
  void ExpectScreen(const Picture& picture) const {
    const uint8_t* memory = device_->Memory();
    for (uint32_t i = 0; i < device_->memorySize; i++) {
      int x = static_cast<int>(i % kWideLine);
      int y = static_cast<int>(i / kWideLine);
      ASSERT_EQ(memory[i], picture(x, y)) << "at (" << x << ", " << y << ")";
    }
  }

  // Black except the pixels inside, which hold colour.
  void ExpectOnly(const std::function<bool(int x, int y)>& inside, uint8_t colour) const {
    ExpectScreen([&](int x, int y) { return inside(x, y) ? colour : kBlackIndex; });
  }
  void ExpectUntouched() const {
    ExpectOnly([](int, int) { return false; }, 0);
  }

  uint8_t At(int x, int y) const { return device_->Index(x, y); }

  SimFramebuffer* device_ = nullptr;
};

bool In(int v, int from, int to) { return v >= from && v <= to; }

// An image whose every pixel differs from its neighbours and from black: row r,
// column c holds 16 + (r * width + c) % 200.
std::vector<uint8_t> Pattern(int width, int height) {
  std::vector<uint8_t> image(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(16 + i % 200);
  return image;
}

TEST_F(DrawTest, PixelsAndLinesAtTheEdges) {
  FBPutPixel(0, 0, 0x1F3);  // only the low 8 bits are written
  FBPutPixel(719, 575, 7);
  FBHLine(700, 5, 20, 8);
  FBVLine(719, 10, 565, 9);
  ExpectScreen([](int x, int y) -> uint8_t {
    if (x == 0 && y == 0) return 0xF3;
    if (x == 719 && y == 575) return 7;
    if (y == 5 && In(x, 700, 719)) return 8;
    if (x == 719 && In(y, 10, 574)) return 9;
    return kBlackIndex;
  });
}

TEST_F(DrawTest, EmptyRunsAndRectanglesDrawNothing) {
  FBHLine(5, 5, 0, 7);
  FBVLine(5, 5, 0, 7);
  FBVLine(5, 5, -3, 7);
  FBFillRect(5, 5, 10, 0, 7);
  FBFillRect(5, 5, 10, -2, 7);
  FBFillRect(5, 5, 0, 10, 7);
  FBFrameRect(5, 5, 0, 0, 7);
  uint8_t image[4] = {7, 7, 7, 7};
  FBPutImage(5, 5, 0, 2, image);
  FBPutImage(5, 5, 2, 0, image);
  FBPutImage(5, 5, 2, -1, image);
  FBDrawSprite(5, 5, 0, 2, image, 0);
  FBDrawSprite(5, 5, 2, 0, image, 1);
  FBDrawSprite(5, 5, -2, 2, image, 0);
  uint8_t buffer[4] = {3, 3, 3, 3};
  FBSaveRect(5, 5, 2, 0, buffer);
  FBSaveRect(5, 5, 2, -1, buffer);
  ExpectUntouched();
  EXPECT_EQ(buffer[0], 3);
}

TEST_F(DrawTest, FillRectReachesTheScreenCornerAndNoFurther) {
  FBFillRect(0, 0, 720, 576, 4);
  ExpectOnly([](int x, int) { return x < 720; }, 4);
  FBFillRect(700, 570, 20, 6, 6);
  ExpectScreen([](int x, int y) -> uint8_t {
    if (x >= 720) return kBlackIndex;
    return In(x, 700, 719) && In(y, 570, 575) ? 6 : 4;
  });
}

TEST_F(DrawTest, FrameRectLeavesTheBottomRightCornerOut) {
  FBFrameRect(650, 50, 20, 460, 128);
  ExpectOnly(
      [](int x, int y) {
        bool rows = (y == 50 || y == 510) && In(x, 650, 669);
        bool columns = (x == 650 || x == 670) && In(y, 50, 509);
        return rows || columns;
      },
      128);
  int drawn = 0;
  for (int y = 0; y < 576; y++) {
    for (int x = 0; x < 720; x++) drawn += At(x, y) == 128;
  }
  EXPECT_EQ(drawn, 2 * 20 + 2 * 460 - 1);
}

TEST_F(DrawTest, PutImageAndSaveRectCopyEveryByte) {
  std::vector<uint8_t> image = Pattern(7, 5);
  image[3] = 0;  // colour 0 is copied like any other
  FBPutImage(713, 571, 7, 5, image.data());
  ExpectScreen([&](int x, int y) -> uint8_t {
    if (In(x, 713, 719) && In(y, 571, 575)) return image[(y - 571) * 7 + (x - 713)];
    return kBlackIndex;
  });

  std::vector<uint8_t> saved(9 * 6, 77);
  FBSaveRect(711, 570, 9, 6, saved.data());
  for (int r = 0; r < 6; r++) {
    for (int c = 0; c < 9; c++) {
      EXPECT_EQ(saved[r * 9 + c], At(711 + c, 570 + r)) << r << "," << c;
    }
  }
}

TEST_F(DrawTest, SavedBlockDrawnBackAsSpriteKeepsWhatWasTransparent) {
  std::vector<uint8_t> image = Pattern(10, 4);
  image[0] = 0;
  FBPutImage(100, 100, 10, 4, image.data());
  std::vector<uint8_t> saved(40);
  FBSaveRect(100, 100, 10, 4, saved.data());
  FBFillRect(100, 100, 10, 4, 3);
  FBDrawSprite(100, 100, 10, 4, saved.data(), 0);
  ExpectScreen([&](int x, int y) -> uint8_t {
    if (x == 100 && y == 100) return 3;
    if (In(x, 100, 109) && In(y, 100, 103)) return image[(y - 100) * 10 + (x - 100)];
    return kBlackIndex;
  });
}

// Where a sprite drawn at (x, y) puts image pixel (c, r) at normal and double size.
struct SpriteCase {
  const char* name;
  int x, y, width, height;
  bool doubleSize;
  // Screen pixels that show the image: the image pixel each shows, or -1.
  std::function<int(int sx, int sy)> source;
};

int Normal(int x, int y, int w, int h, int sx, int sy, int lastColumn, int lastRow) {
  int c = sx - x;
  int r = sy - y;
  if (c < 0 || c >= w || r < 0 || r >= h || sx < 0 || sx > lastColumn || sy > lastRow) return -1;
  return r * w + c;
}

int Doubled(int x, int y, int w, int h, int sx, int sy, int lastColumn, int lastRow) {
  if (sx - x < 0 || sy - y < 0) return -1;
  int c = (sx - x) / 2;
  int r = (sy - y) / 2;
  if (c >= w || r >= h || sx < 0 || sx > lastColumn || sy > lastRow) return -1;
  return r * w + c;
}

TEST_F(DrawTest, SpritesClipAtColumn688AndTheLastRow) {
  const SpriteCase cases[] = {
      {"inside", 100, 200, 25, 10, 0,
       [](int sx, int sy) { return Normal(100, 200, 25, 10, sx, sy, 719, 575); }},
      {"right limit", 680, 10, 25, 3, 0,
       [](int sx, int sy) { return Normal(680, 10, 25, 3, sx, sy, 687, 575); }},
      {"left of the screen", -5, 10, 25, 3, 0,
       [](int sx, int sy) { return Normal(-5, 10, 25, 3, sx, sy, 687, 575); }},
      {"below the screen", 10, 570, 4, 10, 0,
       [](int sx, int sy) { return Normal(10, 570, 4, 10, sx, sy, 687, 575); }},
      {"above the screen", 10, -3, 4, 5, 0,
       [](int sx, int sy) { return Normal(10, -3, 4, 5, sx, sy, 687, 575); }},
      {"double, one pixel", 10, 10, 1, 1, 1,
       [](int sx, int sy) { return Doubled(10, 10, 1, 1, sx, sy, 719, 575); }},
      {"double, title banner", 50, 30, 25, 250, 1,
       [](int sx, int sy) { return Doubled(50, 30, 25, 250, sx, sy, 719, 575); }},
      {"double at 687", 687, 40, 25, 3, 1,
       [](int sx, int sy) { return Doubled(687, 40, 25, 3, sx, sy, 688, 575); }},
      {"double at 660", 660, 40, 25, 3, 1,
       [](int sx, int sy) { return Doubled(660, 40, 25, 3, sx, sy, 687, 575); }},
      {"double, odd y at the bottom", 20, 573, 3, 4, 1,
       [](int sx, int sy) { return Doubled(20, 573, 3, 4, sx, sy, 687, 575); }},
      {"double, left of the screen", -3, 300, 4, 2, 1,
       [](int sx, int sy) { return Doubled(-3, 300, 4, 2, sx, sy, 687, 575); }},
      {"double, above the screen", 30, -4, 3, 4, 1,
       [](int sx, int sy) { return Doubled(30, -4, 3, 4, sx, sy, 687, 575); }},
      {"double, odd y above the screen", 30, -3, 3, 3, 1,
       [](int sx, int sy) { return Doubled(30, -3, 3, 3, sx, sy, 687, 575); }},
  };
  for (const SpriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    FBFillRect(0, 0, 720, 576, kBlackIndex);
    std::vector<uint8_t> image = Pattern(c.width, c.height);
    FBDrawSprite(c.x, c.y, c.width, c.height, image.data(), c.doubleSize);
    ExpectScreen([&](int x, int y) -> uint8_t {
      int source = x < 720 ? c.source(x, y) : -1;
      return source < 0 ? kBlackIndex : image[source];
    });
  }
}

TEST_F(DrawTest, DoubleSpriteCopiesTheUpperRowUnderTransparentPixels) {
  // Rows 100 and 101 differ before; the sprite's middle pixel is transparent.
  FBFillRect(0, 100, 720, 1, 20);
  FBFillRect(0, 101, 720, 1, 21);
  const uint8_t image[3] = {7, 0, 8};
  FBDrawSprite(10, 100, 3, 1, image, 1);
  const uint8_t upper[] = {20, 7, 7, 20, 20, 8, 8, 20};
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(At(9 + i, 100), upper[i]);
    // Under the transparent pair the lower row shows the upper row; outside the sprite
    // it keeps its own colour.
    EXPECT_EQ(At(9 + i, 101), i == 0 || i == 7 ? 21 : upper[i]);
  }
}

TEST_F(DrawTest, BarCapDrawnAtTheHighlightBar) {
  FBPutImage(40, 100, kBarCapWidth, kBarCapHeight, BarCapImage);
  for (int r = 0; r < kBarCapHeight; r++) {
    int red = r < 50 - r ? r : 50 - r;
    for (int c = 0; c < kBarCapWidth; c++) {
      ASSERT_EQ(At(40 + c, 100 + r), c < red ? 3 : 5) << r << "," << c;
    }
  }
}

// A driver whose line length times height exceeds its memory: the drawing that would
// reach past the memory leaves those bytes out instead of writing beyond the mapping.
TEST_F(DrawTest, DrawingNeverLeavesAShortMapping) {
  FBStateReset();
  SimFramebuffer* device = device_ = Start();
  const uint32_t memory = 700 * 576;
  device->memorySize = memory;
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);

  FBFillRect(0, 0, 720, 576, 2);
  for (uint32_t i = 0; i < memory; i++) {
    ASSERT_EQ(device->Memory()[i], i % kWideLine < 720 ? 2 : kBlackIndex) << i;
  }
  std::vector<uint8_t> image = Pattern(720, 576);
  FBPutImage(0, 0, 720, 576, image.data());
  std::vector<uint8_t> saved(720 * 576, 0);
  FBSaveRect(0, 0, 720, 576, saved.data());
  EXPECT_EQ(saved[0], image[0]);
  EXPECT_EQ(saved[720 * 576 - 1], 0);  // never read from past the memory
  FBVLine(10, 0, 576, 3);
  FBPutPixel(719, 575, 3);
  FBFrameRect(0, 0, 719, 575, 4);
  FBDrawSprite(0, 500, 720, 76, image.data(), 0);
  FBDrawSprite(0, 500, 360, 38, image.data(), 1);
  FBClose();
  for (uint32_t i = 0; i < memory; i++) ASSERT_EQ(device->Memory()[i], 0) << i;
}

// Memory that goes on below the screen is not the screen: an odd y at double size
// drops the lower row of the last pair rather than writing it there.
TEST_F(DrawTest, NothingBelowTheScreenWhenTheMemoryGoesOn) {
  FBStateReset();
  SimFramebuffer* device = device_ = Start();
  device->memorySize = kWideLine * 580;
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
  const uint8_t image[4] = {7, 8, 9, 10};
  FBDrawSprite(20, 575, 2, 2, image, 1);
  EXPECT_EQ(At(20, 575), 7);
  EXPECT_EQ(At(23, 575), 8);
  for (uint32_t i = kWideLine * 576; i < device->memorySize; i++) {
    ASSERT_EQ(device->Memory()[i], kSimUntouchedByte) << i;
  }
}

}  // namespace
