// Lines, masked scroll windows, blinking blocks and block moves on the simulated
// framebuffer, wider lines than the screen and memory sized exactly.
#include "fb/draw_aux.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"
#include "tests/support/screen_capture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class DrawAuxTest : public FbMachine {
 protected:
  void SetUp() override { device_ = StartReady(); }

  // The (x, y) of every byte of memory that is not black, columns past the screen
  // included (a pixel past column 719 of row y shows as such).
  Pixels Drawn(uint8_t colour) const {
    Pixels drawn;
    const uint8_t* memory = device_->Memory();
    for (uint32_t i = 0; i < device_->memorySize; i++) {
      if (memory[i] == colour) {
        drawn.insert({static_cast<int>(i % kWideLine), static_cast<int>(i / kWideLine)});
      }
    }
    return drawn;
  }

  // The memory as it is now.
  std::vector<uint8_t> Memory() const {
    return std::vector<uint8_t>(device_->Memory(), device_->Memory() + device_->memorySize);
  }

  // A pattern over the whole screen, every pixel different from its neighbours.
  void PaintPattern() const {
    for (int y = 0; y < 576; y++) {
      for (int x = 0; x < 720; x++) FBPutPixel(x, y, 16 + (x * 7 + y * 13) % 200);
    }
  }

  uint8_t At(int x, int y) const { return device_->Index(x, y); }

  SimFramebuffer* device_ = nullptr;
};

TEST_F(DrawAuxTest, LinePixels) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels pixels;
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      // d reaches exactly 0: the minor coordinate steps.
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {5, 5, 5, 5, {{5, 5}}},
      // Steep, rising to the left, horizontal and vertical.
      {1, 0, 0, 3, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
      {0, 3, 1, 0, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
      {0, 2, 5, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}}},
      {3, 7, 0, 7, {{0, 7}, {1, 7}, {2, 7}, {3, 7}}},
      {2, 9, 2, 6, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}},
      // The screen's far corners.
      {719, 575, 717, 575, {{717, 575}, {718, 575}, {719, 575}}},
  };
  for (const Case& c : cases) {
    SetUp();
    FBLine(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(Drawn(9), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

// Lines that leave the screen write only what lies in the mapping.
TEST_F(DrawAuxTest, LinesOffTheScreenStayInTheMapping) {
  FBLine(-100, -50, 100, 50, 9);
  FBLine(700, 570, 800, 600, 9);
  FBLine(100, 575, 100, 100000, 9);
  FBLine(0, -1000000, 3, -999000, 9);
  FBLine(INT_MAX - 3, INT_MIN, INT_MAX, INT_MIN + 2, 9);
  Pixels drawn = Drawn(9);
  EXPECT_TRUE(drawn.count({0, 0}));
  EXPECT_TRUE(drawn.count({100, 50}));
  for (int x = 715; x <= 718; x++) EXPECT_TRUE(drawn.count({x, 575})) << x;
  EXPECT_TRUE(drawn.count({100, 575}));
  for (const auto& [x, y] : drawn) {
    EXPECT_LT(y, 576);
    EXPECT_GE(y, 0);
  }
}

TEST_F(DrawAuxTest, MaskedScroll) {
  // 6 x 2 pictures whose pixels tell where they come from.
  auto picture = [](uint8_t base) {
    std::vector<uint8_t> p(12);
    for (int i = 0; i < 12; i++) p[i] = static_cast<uint8_t>(base + i);
    return p;
  };
  const std::vector<uint8_t> current = picture(20), right = picture(40), below = picture(60);
  const std::vector<uint8_t> ones(12, 1);
  struct Case {
    int hOffset, vOffset;
    bool withRight, withBelow;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> shown;
  };
  const Case cases[] = {
      {0, 0, true, true, ones, current},
      {6, 0, true, true, ones, right},
      {0, 2, true, true, ones, below},
      // Columns 2 to 5 of current, then 0 and 1 of nextRight.
      {2, 0, true, true, ones, {22, 23, 24, 25, 40, 41, 28, 29, 30, 31, 46, 47}},
      // Row 1 of current, then row 0 of nextBelow.
      {0, 1, true, true, ones, {26, 27, 28, 29, 30, 31, 60, 61, 62, 63, 64, 65}},
      // A horizontal offset leaves the vertical one unused.
      {3, 1, true, true, ones, {23, 24, 25, 40, 41, 42, 29, 30, 31, 46, 47, 48}},
      // Pixels from a missing picture are 1.
      {3, 0, false, true, ones, {23, 24, 25, 1, 1, 1, 29, 30, 31, 1, 1, 1}},
      {0, 1, true, false, ones, {26, 27, 28, 29, 30, 31, 1, 1, 1, 1, 1, 1}},
      // Mask values: 2 is the colour, every other value itself, 0 included.
      {0,
       0,
       true,
       true,
       {0, 2, 1, 7, 255, 2, 1, 1, 0, 0, 3, 1},
       {0, 99, 22, 7, 255, 99, 26, 27, 0, 0, 3, 31}},
      // Offsets outside their range read no picture.
      {7, 0, true, true, ones, ones},
      {-1, 0, true, true, ones, ones},
      {0, 3, true, true, ones, ones},
      {0, -2, true, true, ones, ones},
  };
  for (const Case& c : cases) {
    SetUp();
    FBDrawMaskedScroll(100, 200, 6, 2, c.hOffset, c.vOffset, 0x163, c.mask.data(), current.data(),
                       c.withRight ? right.data() : nullptr, c.withBelow ? below.data() : nullptr);
    std::vector<uint8_t> shown;
    for (int i = 0; i < 2; i++) {
      for (int j = 0; j < 6; j++) shown.push_back(At(100 + j, 200 + i));
    }
    EXPECT_EQ(shown, c.shown) << "offsets " << c.hOffset << ", " << c.vOffset;
    // Nothing around the block.
    uint32_t black = 0;
    for (uint8_t byte : Memory()) black += byte == kBlackIndex;
    for (uint8_t byte : c.shown) black += byte != kBlackIndex;
    EXPECT_EQ(black, device_->memorySize);
  }
}

TEST_F(DrawAuxTest, MaskedScrollWithNothingToDraw) {
  const uint8_t mask[4] = {2, 2, 2, 2};
  FBDrawMaskedScroll(10, 10, 0, 2, 0, 0, 5, mask, nullptr, nullptr, nullptr);
  FBDrawMaskedScroll(10, 10, 2, -1, 0, 0, 5, mask, nullptr, nullptr, nullptr);
  FBDrawMaskedScroll(10, 10, 2, 2, 0, 0, 5, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(Drawn(5).empty());
  // Partly past the end of the memory: the rest is left out.
  FBDrawMaskedScroll(766, 575, 2, 2, 0, 0, 5, mask, nullptr, nullptr, nullptr);
  EXPECT_EQ(Drawn(5), (Pixels{{766, 575}, {767, 575}}));
}

// The block shows black twice, 300 ms after each of the first and third waits, and
// ends as it was after 1.2 s.
TEST_F(DrawAuxTest, BlinkRect) {
  SimOptions options = Options();
  CaptureScreens(&options, root_.Dir());
  StartReady(options);
  device_ = SimFramebufferDevice();
  PaintPattern();
  const std::vector<uint8_t> before = Memory();
  const int64_t start = SimNowMicros();
  FBBlinkRect(50, 60, 30, 20, 2);
  EXPECT_EQ(SimNowMicros() - start, 1200000);
  EXPECT_EQ(Memory(), before);
  // A shot at each wait whose picture changed: pattern, black, pattern, black.
  EXPECT_EQ(ShownScreens(), 4);
  EXPECT_EQ(ShownIndex(50, 60), kBlackIndex);
  EXPECT_EQ(ShownIndex(79, 79), kBlackIndex);
  EXPECT_EQ(ShownIndex(80, 60), before[60 * kWideLine + 80]);
}

TEST_F(DrawAuxTest, BlinkRectWithoutMemoryOnlyWaits) {
  struct Case {
    int64_t allocLimit;
    int width, height, count;
    int64_t micros;
  };
  const Case cases[] = {
      {599, 30, 20, 3, 1800000},  // no memory for the block
      {-1, 30, 20, 0, 0},
      {-1, 30, 20, -4, 0},
      {-1, 0, 20, 1, 600000},
      {int64_t{1} << 30, INT_MAX, INT_MAX, 1, 600000},  // more than can be had
  };
  for (const Case& c : cases) {
    SimOptions options = Options();
    options.allocLimit = c.allocLimit;
    CaptureScreens(&options, root_.Dir());
    StartReady(options);
    device_ = SimFramebufferDevice();
    PaintPattern();
    const std::vector<uint8_t> before = Memory();
    const int64_t start = SimNowMicros();
    FBBlinkRect(50, 60, c.width, c.height, c.count);
    EXPECT_EQ(SimNowMicros() - start, c.micros) << c.width << " x " << c.height;
    EXPECT_EQ(Memory(), before);
    EXPECT_LE(ShownScreens(), 1) << "the block never turned black";
  }
}

TEST_F(DrawAuxTest, MoveRect) {
  struct Case {
    int srcX, srcY, dstX, dstY, width, height;
    int64_t allocLimit;  // -1: no limit
  };
  const Case cases[] = {
      {10, 10, 300, 200, 40, 30, -1},  // apart, destination later
      {300, 200, 10, 10, 40, 30, -1},  // apart, destination earlier
      {10, 10, 10, 11, 40, 30, -1},    // one row down onto itself
      {10, 11, 10, 10, 40, 30, -1},    // one row up
      {10, 10, 13, 10, 40, 30, -1},    // right within the rows
      {13, 10, 10, 10, 40, 30, -1},    // left within the rows
      {10, 10, 15, 17, 40, 30, -1},    // down and right
      {15, 17, 10, 10, 40, 30, -1},    // up and left
      {10, 10, 10, 10, 40, 30, -1},    // onto itself
      {10, 10, 0, 0, 0, 30, -1},       // empty
      {10, 10, 0, 0, 40, -3, -1},
      // Without the buffer, still right on overlap.
      {10, 10, 10, 11, 40, 30, 100},
      {10, 10, 15, 17, 40, 30, 100},
      {10, 10, 300, 200, 40, 30, 100},
      {0, 0, 0, 1, 720, 575, -1},  // the whole screen one row down
  };
  for (const Case& c : cases) {
    SimOptions options = Options();
    options.allocLimit = c.allocLimit;
    StartReady(options);
    device_ = SimFramebufferDevice();
    PaintPattern();
    std::vector<uint8_t> expected = Memory();
    const std::vector<uint8_t> before = expected;
    for (int i = 0; i < c.height; i++) {
      for (int j = 0; j < c.width; j++) {
        expected[(c.dstY + i) * kWideLine + c.dstX + j] =
            before[(c.srcY + i) * kWideLine + c.srcX + j];
      }
    }
    FBMoveRect(c.srcX, c.srcY, c.dstX, c.dstY, c.width, c.height);
    EXPECT_EQ(Memory(), expected) << c.srcX << "," << c.srcY << " to " << c.dstX << "," << c.dstY
                                  << " limit " << c.allocLimit;
  }
}

// Blocks that reach past the memory move only the bytes both ends have.
TEST_F(DrawAuxTest, MoveRectStaysInTheMapping) {
  PaintPattern();
  const std::vector<uint8_t> before = Memory();
  FBMoveRect(0, 570, 0, 574, 100, 10);  // destination past the end
  for (int j = 0; j < 100; j++) {
    EXPECT_EQ(At(j, 574), before[570 * kWideLine + j]);
    EXPECT_EQ(At(j, 575), before[571 * kWideLine + j]);
  }
  FBMoveRect(0, 574, 0, 0, 50, 10);  // source past the end
  for (int j = 0; j < 50; j++) EXPECT_EQ(At(j, 1), before[571 * kWideLine + j]);
  EXPECT_EQ(At(0, 2), before[2 * kWideLine]);
  FBMoveRect(-5000, -3, 10, 10, 20, 5);
  FBMoveRect(10, 10, INT_MAX, INT_MAX, 20, 5);
  FBMoveRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 3);
}

}  // namespace
