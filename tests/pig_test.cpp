// The picture-in-graphics window on the simulated receiver: the requests its device
// gets, the transparent area on the display, and the hide effect on an open window.
#include "widgets/pig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fb/framebuffer.h"
#include "input/rc.h"
#include "input/wait_key.h"
#include "sim/device.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"

namespace {

using Requests = std::vector<std::pair<uint32_t, long>>;

// The operations a case can list, one for each Pig function that Perform calls.
enum class Op { kOpen, kMove, kClose, kHide, kShow };

// One step of a case; only open and move use the rectangle, so close, hide and show leave it at
// zero.
struct Call {
  Op op;
  int x = 0, y = 0, width = 0, height = 0;
};

Call Open(int x, int y, int w, int h) { return {Op::kOpen, x, y, w, h}; }
Call Move(int x, int y, int w, int h) { return {Op::kMove, x, y, w, h}; }
const Call kClose{Op::kClose};
const Call kHide{Op::kHide};
const Call kShow{Op::kShow};

// Runs one Call through the matching Pig function, which lets a case list its steps as data.
void Perform(const Call& c) {
  switch (c.op) {
    case Op::kOpen:
      PigOpen(c.x, c.y, c.width, c.height);
      break;
    case Op::kMove:
      PigMove(c.x, c.y, c.width, c.height);
      break;
    case Op::kClose:
      PigClose();
      break;
    case Op::kHide:
      PigHide();
      break;
    case Op::kShow:
      PigShow();
      break;
  }
}

// Puts upper in bits 16 and up and ORs lower into the bits below; lower is not masked, so a case
// passes a negative value as its 16-bit form itself. Example: Packed(100, 60) = 100 * 65536 + 60 =
// 6553660.
constexpr long Packed(long upper, long lower) { return upper << 16 | lower; }

class PigTest : public FbMachine {
 protected:
  // Collects every request the simulated /dev/dbox/pig0 recorded, in the order the device holds
  // them, as (request, value) pairs; each one must carry a plain value rather than another kind of
  // argument.
  Requests Sent() const {
    Requests sent;
    for (const SimRequest& r : SimFindDevice("/dev/dbox/pig0")->requests) {
      EXPECT_EQ(r.kind, SimArgKind::kValue);
      sent.emplace_back(r.request, r.value);
    }
    return sent;
  }

  // Indices of every pixel of the screen that holds colour.
  std::vector<int> PixelsOf(uint8_t colour) const {
    // Scans the whole 720 by 576 screen row by row and records y * 720 + x. The list therefore
    // comes out in ascending order, which is how the tests build their expected lists.
    std::vector<int> found;
    for (int y = 0; y < 576; y++) {
      for (int x = 0; x < 720; x++) {
        if (device_->Index(x, y) == colour) found.push_back(y * 720 + x);
      }
    }
    return found;
  }

  // The simulated framebuffer from StartReady; it is null until a test or case starts the machine.
  SimFramebuffer* device_ = nullptr;
};

TEST_F(PigTest, RequestSequences) {
  // The four requests that opening (100, 60, 200, 120) sends: request 2 with the packed position,
  // 3 with the packed size, then 5 with 2 and 6 with 0.
  const Requests opening = {{2, Packed(100, 60)}, {3, Packed(200, 120)}, {5, 2}, {6, 0}};
  // Most cases open first, so their expected list is opening followed by the requests that the
  // later calls add.
  auto then = [&](Requests more) {
    Requests all = opening;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<Call> calls;
    Requests sent;
    // Whether pigFd is left other than -1 after the calls.
    bool open;
  };
  const Case cases[] = {
      {"open", {Open(100, 60, 200, 120)}, opening, true},
      {"open twice alike", {Open(100, 60, 200, 120), Open(100, 60, 200, 120)}, opening, true},
      {"open again elsewhere",
       {Open(100, 60, 200, 120), Open(110, 60, 200, 120)},
       then({{1, 0}, {2, Packed(110, 60)}, {6, 0}}),
       true},
      {"open again resized",
       {Open(100, 60, 200, 120), Open(100, 60, 200, 121)},
       then({{1, 0}, {3, Packed(200, 121)}, {6, 0}}),
       true},
      {"open again moved and resized",
       {Open(100, 60, 200, 120), Open(0, 0, 720, 576)},
       then({{1, 0}, {2, 0}, {3, Packed(720, 576)}, {6, 0}}),
       true},
      {"narrower",
       {Open(100, 60, 200, 120), Move(100, 60, 50, 120)},
       then({{1, 0}, {3, Packed(50, 120)}, {6, 0}}),
       true},
      {"move to where it is", {Open(100, 60, 200, 120), Move(100, 60, 200, 120)}, opening, true},
      {"hide and show", {Open(100, 60, 200, 120), kHide, kShow}, then({{1, 0}, {6, 0}}), true},
      {"close", {Open(100, 60, 200, 120), kClose}, then({{1, 0}}), false},
      {"closed gets nothing",
       {Open(100, 60, 200, 120), kClose, Move(1, 2, 3, 4), kHide, kShow, kClose},
       then({{1, 0}}),
       false},
      {"reopened sends everything again",
       {Open(100, 60, 200, 120), kClose, Open(100, 60, 200, 120)},
       then({{1, 0}, {2, Packed(100, 60)}, {3, Packed(200, 120)}, {5, 2}, {6, 0}}),
       true},
      {"never opened", {Move(1, 2, 3, 4), kHide, kShow, kClose}, {}, false},
      // A negative value keeps to its own 16 bits.
      {"above the screen",
       {Open(5, -1, 10, 10)},
       {{2, Packed(5, 0xFFFF)}, {3, Packed(10, 10)}, {5, 2}, {6, 0}},
       true},
  };
  // Each case starts from a fresh StartReady and PigReset before running its calls. It then
  // compares every request the device holds with the expected list, and checks whether pigFd is
  // still open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_ = StartReady();
    PigReset();
    for (const Call& call : c.calls) Perform(call);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(pigFd != -1, c.open);
  }
}

// The simulator's log shows request 2 with the packed position in decimal: Packed(100, 60) =
// 6553660.
TEST_F(PigTest, LogShowsThePackedPosition) {
  device_ = StartReady();
  PigOpen(100, 60, 200, 120);
  const std::vector<std::string>& log = SimLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "0 ioctl /dev/dbox/pig0 0x2 6553660"), log.end());
}

// With the device absent, every call must do nothing: pigFd stays -1 and no request is recorded.
// No pixel holds colour 0, the colour an open window's area gets in WindowAreaIsTransparent.
TEST_F(PigTest, MissingDeviceLeavesEverythingAlone) {
  SimOptions options = Options();
  options.absent.push_back("/dev/dbox/pig0");
  device_ = StartReady(options);
  PigOpen(100, 60, 200, 120);
  PigMove(10, 10, 20, 20);
  PigHide();
  PigShow();
  PigClose();
  EXPECT_EQ(pigFd, -1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(PixelsOf(0).empty());
}

// Opening makes the window's area transparent; a move clears the new area and leaves
// the old one as it was; a second opening on the same rectangle draws nothing.
TEST_F(PigTest, WindowAreaIsTransparent) {
  device_ = StartReady();
  // A half-open rectangle test. For (10, 20, 100, 50) it accepts x from 10 to 109 and y from 20 to
  // 69.
  auto inside = [](int x, int y, int rx, int ry, int rw, int rh) {
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
  };
  PigOpen(10, 20, 100, 50);
  std::vector<int> expected;
  for (int y = 0; y < 576; y++) {
    for (int x = 0; x < 720; x++) {
      if (inside(x, y, 10, 20, 100, 50)) expected.push_back(y * 720 + x);
    }
  }
  EXPECT_EQ(PixelsOf(0), expected);

  // Writes colour 7 straight into the memory at pixel (50, 30), using kWideLine as the row stride.
  // A second opening on the same rectangle must leave that pixel alone, and the pixel is then set
  // back to 0 so the next expected list still holds.
  device_->Memory()[30 * kWideLine + 50] = 7;  // something drawn over the window
  PigOpen(10, 20, 100, 50);
  EXPECT_EQ(device_->Index(50, 30), 7);
  device_->Memory()[30 * kWideLine + 50] = 0;

  // After the move, both the old and the new rectangle hold colour 0, and closing leaves every
  // pixel as it was.
  PigMove(300, 200, 40, 30);
  expected.clear();
  for (int y = 0; y < 576; y++) {
    for (int x = 0; x < 720; x++) {
      if (inside(x, y, 10, 20, 100, 50) || inside(x, y, 300, 200, 40, 30)) {
        expected.push_back(y * 720 + x);
      }
    }
  }
  EXPECT_EQ(PixelsOf(0), expected);
  PigClose();
  EXPECT_EQ(PixelsOf(0), expected);
}

// The hide key hides an open window for the length of the effect, and a closed one
// gets nothing.
TEST_F(PigTest, HideEffectHidesAnOpenWindow) {
  // Four hide keys at the times the key script gives. The first wait covers the first two of them,
  // and the second wait, after the close, covers the other two.
  SimOptions options = Options();
  std::string error;
  ASSERT_TRUE(SimParseKeys("100:hide,500:hide,1000:hide,1400:hide", &options.keys, &error));
  device_ = StartReady(options);
  RcOpen(-1);
  PigOpen(100, 60, 200, 120);
  // The hide keys never reach the caller as keys, so each wait returns RC_NONE.
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  Requests sent = Sent();
  // The four requests of the open, then (1, 0) and (6, 0) from the hide effect; only one such pair
  // follows during the first wait.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[4], std::make_pair(1u, 0L));
  EXPECT_EQ(sent[5], std::make_pair(6u, 0L));

  // The close adds one request, so the count becomes 7. The hide keys during the second wait must
  // then add none, because the window is closed.
  PigClose();
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  EXPECT_EQ(Sent().size(), 7u);
}

}  // namespace
