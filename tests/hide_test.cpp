// The screen-hide effect on the simulated receiver: the dissolve, the waits around it,
// the picture-in-graphics window, and screens it must not touch.
#include "fb/hide.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fb/framebuffer.h"
#include "fb/snapshot.h"
#include "input/rc.h"
#include "input/wait_key.h"
#include "platform/platform.h"
#include "resources/dissolve_order.h"
#include "sim/framebuffer.h"
#include "sim/pig.h"
#include "sim/remote.h"
#include "sim/sim.h"
#include "tests/support/every_drawing.h"
#include "tests/support/fb_machine.h"
#include "tests/support/sim_root.h"
#include "tests/support/test_image.h"
#include "widgets/keypad.h"
#include "widgets/pig.h"

namespace {

// A byte for every offset of the memory that is never 0, so a dissolved pixel shows.
uint8_t PatternByte(uint32_t offset) {
  return static_cast<uint8_t>(1 + (offset * 7 + offset / 13) % 250);
}

class HideTest : public FbMachine {
 protected:
  SimOptions Options(const std::string& keys, SimRcMode mode = SimRcMode::kBuffered) const {
    SimOptions options = FbMachine::Options();
    std::string error;
    if (!keys.empty()) {
      EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    options.rcMode = mode;
    return options;
  }

  // A ready screen with the pattern in every byte of its memory, and the remote open.
  SimFramebuffer* StartPainted(const SimOptions& options) {
    SimFramebuffer* device = StartReady(options);
    for (uint32_t i = 0; i < fbState.mapSize; i++) fbState.pixels[i] = PatternByte(i);
    RcOpen(-1);
    return device;
  }

  static void ExpectPattern(const SimFramebuffer* device) {
    for (uint32_t i = 0; i < device->memorySize; i++) {
      ASSERT_EQ(device->Memory()[i], PatternByte(i)) << "byte " << i;
    }
  }
};

// The pixels one pass handles, by the pass's own value: column v / 8, row v % 8.
TEST_F(HideTest, EachPassClearsOnePixelOfEveryCell) {
  struct Case {
    int pass;
    int dx, dy;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 2}, Case{2, 1, 3}, Case{26, 7, 7}}) {
    SCOPED_TRACE(c.pass);
    SimFramebuffer* device = StartPainted(FbMachine::Options());
    FBDissolvePass(c.pass, nullptr);
    for (uint32_t i = 0; i < device->memorySize; i++) {
      uint32_t x = i % kWideLine, y = i / kWideLine;
      bool hit =
          x < 720 && x % 8 == static_cast<uint32_t>(c.dx) && y % 8 == static_cast<uint32_t>(c.dy);
      ASSERT_EQ(device->Memory()[i], hit ? 0 : PatternByte(i)) << "x " << x << " y " << y;
    }
  }
}

TEST_F(HideTest, AllPassesClearTheVisibleScreenAndTheCopyBringsItBack) {
  SimFramebuffer* device = StartPainted(FbMachine::Options());
  std::vector<uint8_t> copy(fbState.pixels, fbState.pixels + fbState.mapSize);
  FBDissolveAway();
  for (uint32_t i = 0; i < device->memorySize; i++) {
    bool visible = i % kWideLine < 720;
    ASSERT_EQ(device->Memory()[i], visible ? 0 : PatternByte(i)) << "byte " << i;
  }
  // Back from a copy that differs off the screen: only the visible bytes come from it.
  for (uint32_t i = 0; i < copy.size(); i++) {
    if (i % kWideLine >= 720) copy[i] = 0xEE;
  }
  FBDissolveBack(copy.data());
  ExpectPattern(device);
}

// Sizes that are not multiples of 8 clip the last cells; memory smaller than lines x
// height (exactly mapped, so a stray write is caught) stops every write at its end.
TEST_F(HideTest, DissolveStaysOnTheScreenAndInTheMapping) {
  struct Case {
    const char* name;
    uint32_t memory;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"717 x 571", kWideLine * 576, 717, 571},
      {"memory ends inside row 500", kWideLine * 500 + 3, 720, 576},
      {"memory ends inside the first row", 5, 720, 576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFramebuffer* device = Start(FbMachine::Options());
    device->memorySize = c.memory;
    ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
    fbState.mode.xres = c.width;
    fbState.mode.yres = c.height;
    for (uint32_t i = 0; i < fbState.mapSize; i++) fbState.pixels[i] = PatternByte(i);
    std::vector<uint8_t> copy(fbState.pixels, fbState.pixels + fbState.mapSize);
    FBDissolveAway();
    for (uint32_t i = 0; i < c.memory; i++) {
      bool onScreen = i % kWideLine < c.width && i / kWideLine < c.height;
      ASSERT_EQ(device->Memory()[i], onScreen ? 0 : PatternByte(i)) << "byte " << i;
    }
    FBDissolveBack(copy.data());
    ExpectPattern(device);
  }
}

// The effect as the viewer sees it in a wait for any key.
TEST_F(HideTest, HideKeyInAWaitHidesAndRestoresTheScreen) {
  SimFramebuffer* device = StartPainted(Options("100:hide,300:quit,400:ok,500:5,1000:hide"));
  uint16_t red[256], transp[256];
  memcpy(red, fbState.red, sizeof red);
  memcpy(transp, fbState.transp, sizeof transp);
  int loads = device->paletteLoads;

  EXPECT_EQ(WaitKey(600, 0), RC_NONE);

  EXPECT_GE(SimNowMicros(), 1000 * 1000) << "back only after the second hide key";
  EXPECT_LT(SimNowMicros(), 1200 * 1000);
  ExpectPattern(device);
  EXPECT_EQ(memcmp(red, fbState.red, sizeof red), 0);
  EXPECT_EQ(memcmp(transp, fbState.transp, sizeof transp), 0);
  EXPECT_EQ(device->paletteLoads, loads) << "the palette is never sent";
  // Keys pressed while hidden are lost, the quit key included.
  EXPECT_EQ(inputState.pendingKey, RC_NONE);
  EXPECT_EQ(inputState.heldKey, RC_NONE);
  EXPECT_EQ(inputState.quitRequest, 0);
  EXPECT_EQ(inputState.inputMode, 0);
  // A wait for a particular key goes on after the effect.
  EXPECT_EQ(WaitKey(100, 0), RC_TIMEOUT);
}

// The poll that reads the hide key runs the effect and hands back normal mode.
TEST_F(HideTest, PollRunsTheEffectInHidingMode) {
  SimFramebuffer* device = StartPainted(Options("300:hide"));
  SimRemoteInject({0x5C, 0x28});
  inputState = {RC_UP, RC_LEFT, 0, 0};
  RcPoll();
  EXPECT_GE(SimNowMicros(), 300 * 1000);
  EXPECT_EQ(inputState.heldKey, RC_NONE);
  EXPECT_EQ(inputState.pendingKey, RC_NONE);
  EXPECT_EQ(inputState.inputMode, 0);
  ExpectPattern(device);
}

// A wait for a particular key goes on after the effect; the key pressed while hidden is lost.
TEST_F(HideTest, WaitForGreenOutlastsTheEffect) {
  struct Case {
    const char* keys;
    int32_t result;
  };
  for (const Case& c : {Case{"100:hide,300:hide,600:green", RC_GREEN},
                        Case{"100:hide,300:green,500:hide", RC_TIMEOUT}}) {
    SCOPED_TRACE(c.keys);
    StartPainted(Options(c.keys));
    EXPECT_EQ(WaitKey(100, RC_GREEN), c.result);
  }
}

std::vector<std::vector<uint8_t>> frames;
bool KeepFrame(const std::string&, const uint8_t* rgba, int width, int height) {
  frames.emplace_back(rgba, rgba + static_cast<size_t>(width) * height * 4);
  return true;
}

// Shots are taken at sleeps; the passes never sleep, so they show the screen, then the
// television picture alone (every pixel transparent), then the same screen again.
TEST_F(HideTest, ShotsShowTheHiddenAndTheRestoredScreen) {
  frames.clear();
  SimSetShotWriter(KeepFrame);
  SimOptions options = Options("100:hide,500:hide");
  options.shotsDir = root_.Dir() + "/shots";
  StartPainted(options);
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  WaitKey(5, 0);
  SimSetShotWriter(nullptr);

  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 3; i < frames[1].size(); i += 4) ASSERT_EQ(frames[1][i], 0) << "pixel " << i / 4;
  EXPECT_EQ(frames[2], frames[0]);
  EXPECT_NE(frames[1], frames[0]);
}

// A hide key held down (the held driver repeats it on every read) keeps the first
// release wait busy; the copy of it seen there must not end the effect.
TEST_F(HideTest, HeldHideKeyDoesNotEndTheEffect) {
  SimFramebuffer* device = StartPainted(Options("100:hide*2000,2600:hide*300", SimRcMode::kHeld));
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  EXPECT_GE(SimNowMicros(), 2900 * 1000) << "the second press is waited for and let go";
  EXPECT_LT(SimNowMicros(), 3000 * 1000);
  ExpectPattern(device);
  EXPECT_EQ(inputState.pendingKey, RC_NONE);
  EXPECT_EQ(inputState.heldKey, RC_NONE);
}

TEST_F(HideTest, WithoutTheCopyTheScreenStaysAndTheWaitsRun) {
  SimOptions options = Options("100:hide,800:hide");
  options.allocLimit = kWideLine * 576 - 1;
  SimFramebuffer* device = StartPainted(options);
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  EXPECT_GE(SimNowMicros(), 800 * 1000);
  ExpectPattern(device);
}

// What the device shows when the window's requests arrive.
struct PigSeen {
  uint32_t request;
  bool patternIntact;
};
std::vector<PigSeen> pigSeen;

void NotePig(uint32_t request, long value) {
  EXPECT_EQ(value, 0);
  const SimFramebuffer* device = SimFramebufferDevice();
  bool intact = true;
  for (uint32_t i = 0; i < device->memorySize && intact; i++) {
    intact = device->Memory()[i] == PatternByte(i);
  }
  pigSeen.push_back({request, intact});
}

TEST_F(HideTest, WindowIsHiddenBeforeTheFirstPixelAndShownAfterTheLast) {
  StartPainted(Options("100:hide,500:hide"));
  pigFd = SysOpen("/dev/dbox/pig0", O_RDONLY);
  ASSERT_GE(pigFd, 0);
  pigSeen.clear();
  SimPigObserve(NotePig);
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  ASSERT_EQ(pigSeen.size(), 2u);
  EXPECT_EQ(pigSeen[0].request, 1u);
  EXPECT_TRUE(pigSeen[0].patternIntact);
  EXPECT_EQ(pigSeen[1].request, 6u);
  EXPECT_TRUE(pigSeen[1].patternIntact);

  // A closed window gets nothing.
  pigFd = -1;
  pigSeen.clear();
  StartPainted(Options("100:hide,500:hide"));
  SimPigObserve(NotePig);
  EXPECT_EQ(WaitKey(600, 0), RC_NONE);
  EXPECT_TRUE(pigSeen.empty());
}

// Screens that are not ready: released after the menu, never set up, or failed in
// FBInit. The effect waits for the hide key and touches neither memory nor window,
// and every drawing operation does nothing at all.
TEST_F(HideTest, ScreenThatIsNotReadyIsLeftAlone) {
  struct Case {
    const char* name;
    void (*prepare)(SimOptions*);
    bool init, close;
  };
  const Case cases[] = {
      {"released", [](SimOptions*) {}, true, true},
      {"never set up", [](SimOptions*) {}, false, false},
      {"mapping failed", [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "mmap"); }, true,
       false},
      {"depth not 8", [](SimOptions* o) { o->fbDepth = 16; }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys after the hide key's would type in a keypad that took them.
    SimOptions options = Options("100:hide,700:hide,1500:2,1800:ok");
    c.prepare(&options);
    SimFramebuffer* device = Start(options);
    testing::internal::CaptureStderr();
    if (c.init) FBInit(720, 576, 8, -1);
    testing::internal::GetCapturedStderr();
    if (c.close) FBClose();
    std::vector<uint8_t> before;
    if (device->Memory() != nullptr) {
      before.assign(device->Memory(), device->Memory() + device->memorySize);
    }
    RcOpen(-1);
    pigFd = SysOpen("/dev/dbox/pig0", O_RDONLY);
    pigSeen.clear();
    SimPigObserve([](uint32_t request, long) { pigSeen.push_back({request, false}); });

    EXPECT_EQ(WaitKey(600, 0), RC_NONE);
    EXPECT_GE(SimNowMicros(), 700 * 1000);

    int64_t now = SimNowMicros();
    EXPECT_EQ(DrawWithEveryOperation(), std::vector<uint8_t>(64 * 64, 0));
    EXPECT_EQ(KeypadEntry(100, 400, 20), std::string());
    EXPECT_EQ(SimNowMicros(), now);
    EXPECT_TRUE(pigSeen.empty());
    if (!before.empty()) {
      EXPECT_EQ(std::vector<uint8_t>(device->Memory(), device->Memory() + device->memorySize),
                before);
    }
    PigReset();
  }
}

// The hide key in the boot menu, as tarvo-sim --shots shows it: the menu, the
// television picture alone, the same menu again; a snapshot taken while hidden is
// of an all-transparent screen.
TEST(HideInTheMenu, ShotsShowTheMenuGoneAndBack) {
  SimRoot root;
  root.Write("/proc/bus/dreambox", "type=DM7020\n");
  root.Write("/usr/bin/tarvo.cfg", "1.9\nimg-a\nimg-a\nyes\nno\nno\nno\nno\n");
  LayOutStartableImage(root, "/hdd/tarvo/img-a");
  root.MakeDir("/var/tmp");
  SimOptions options = root.Options();
  std::string error;
  ASSERT_TRUE(SimParseKeys("1000:hide,2000:hide,3000:ok", &options.keys, &error)) << error;
  options.shotsDir = root.Dir() + "/shots";
  options.snapshotAtMs = 1500;
  frames.clear();
  SimSetShotWriter(KeepFrame);
  SimSetSnapshotHook(FBSnapshot);
  EXPECT_EQ(RunTarvo(options), 255);
  SimSetShotWriter(nullptr);
  SimSetSnapshotHook(nullptr);

  auto hidden = [](const std::vector<uint8_t>& frame) {
    for (size_t i = 3; i < frame.size(); i += 4) {
      if (frame[i] != 0) return false;
    }
    return true;
  };
  size_t at = 0;
  while (at < frames.size() && !hidden(frames[at])) at++;
  ASSERT_LT(at, frames.size()) << "no shot of the hidden screen";
  ASSERT_GE(at, 1u);
  ASSERT_LT(at + 1, frames.size());
  EXPECT_FALSE(hidden(frames[at - 1]));
  EXPECT_EQ(frames[at + 1], frames[at - 1]) << "the menu comes back as it was";

  std::vector<std::string> events = LogEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), "snapshot 0"), events.end());
  std::string xpm = root.Read("/var/tmp/screen.xpm");
  EXPECT_NE(xpm.find("\"  720    576   256    2\""), std::string::npos);
  EXPECT_NE(xpm.find(",\n\"" + std::string(1440, 'A') + "\" };\n"), std::string::npos);
}

}  // namespace
