// tarvo-sim's scenes run on the simulated receiver as tarvo-sim runs them.
#include "sim/tool/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/entry.h"
#include "sim/framebuffer.h"
#include "tests/support/screen_capture.h"
#include "tests/support/sim_machine.h"

namespace {

// Runs tarvo-sim scenes through SimRun with screens captured into the test root, then checks their
// standard output, the simulator log and the pixels shown.
class SceneTest : public SimMachineTest {
 protected:
  // Runs the scene with these presses; its standard output in *out.
  int RunScene(const std::string& name, const std::string& keys, std::string* out,
               SimOptions options) {
    std::string error;
    if (!keys.empty()) {
      // A key string that fails to parse fails the test with the parser's message. An empty string
      // leaves options.keys as the options gave them.
      EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    CaptureScreens(&options, root_.Dir());
    SimEntry entry = SceneEntry(name);
    EXPECT_NE(entry, nullptr);
    TarvoReset();
    // Capture covers only SimRun, so out holds what the scene printed and nothing from setup.
    testing::internal::CaptureStdout();
    int status = SimRun(options, entry, {"tarvo"});
    *out = testing::internal::GetCapturedStdout();
    return status;
  }
  int RunScene(const std::string& name, const std::string& keys, std::string* out) {
    return RunScene(name, keys, out, root_.Options());
  }

  // A line counts only if it ends with event and has a space just before it. So "exit 0" matches
  // "... exit 0" but not "... reexit 0". A line equal to event alone never matches, because it
  // must be longer.
  bool Logged(const std::string& event) const {
    for (const std::string& line : SimLog()) {
      if (line.size() > event.size() &&
          line.compare(line.size() - event.size(), event.size(), event) == 0 &&
          line[line.size() - event.size() - 1] == ' ') {
        return true;
      }
    }
    return false;
  }
};

TEST_F(SceneTest, KeypadPrintsTheText) {
  struct Case {
    const char* keys;
    const char* out;
  };
  // Keys are time:button pairs in ms. The third case presses 4, then quit, and the scene still
  // prints an empty text and exits 0.
  const Case cases[] = {
      {"500:2,800:right,1100:2,1400:2,1700:ok", "text AB\n"},
      {"500:2,800:2,1100:2,1400:3,1700:3,2000:3,2300:blue", "text compact-flash\n"},
      {"500:4,800:quit", "text \n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunScene("keypad", c.keys, &out), 0) << c.keys;
    EXPECT_EQ(out, c.out);
    EXPECT_GT(ShownScreens(), 2) << c.keys;
    EXPECT_TRUE(Logged("exit 0"));
  }
}

// The maximum length is 20: the 20th new character ends the entry.
TEST_F(SceneTest, KeypadStopsAtTwentyPositions) {
  std::string keys;
  // Builds 25 presses 300 ms apart from 500 ms, alternating 2 and 3, as "500:2,800:3,1100:2,...".
  for (int i = 0; i < 25; i++) {
    keys += (keys.empty() ? "" : ",") + std::to_string(500 + 300 * i) + ":" + (i % 2 ? "3" : "2");
  }
  std::string out;
  EXPECT_EQ(RunScene("keypad", keys, &out), 0);
  EXPECT_EQ(out, "text ADADADADADADADADADA\n");
}

TEST_F(SceneTest, PigOpensMovesAndClosesTheWindow) {
  std::string out;
  EXPECT_EQ(RunScene("pig", "", &out), 0);
  EXPECT_EQ(out,
            "window 100 60 320 180\nwindow 300 200 320 180\nwindow 300 200 240 135\n"
            "window closed\n");
  EXPECT_TRUE(Logged("ioctl /dev/dbox/pig0 0x2 6553660"));
  EXPECT_TRUE(Logged("ioctl /dev/dbox/pig0 0x3 20971700"));
  EXPECT_TRUE(Logged("ioctl /dev/dbox/pig0 0x5 2"));
  EXPECT_TRUE(Logged("ioctl /dev/dbox/pig0 0x3 15728775"));
  // Both the first and the moved window's areas are transparent; the rest is black.
  EXPECT_EQ(ShownIndex(100, 60), 0);
  // (619, 379) is the moved window's last pixel, 300 + 320 - 1 and 200 + 180 - 1. (620, 379) and
  // (99, 60) lie just outside the two windows.
  EXPECT_EQ(ShownIndex(619, 379), 0);
  EXPECT_EQ(ShownIndex(99, 60), 1);
  EXPECT_EQ(ShownIndex(620, 379), 1);

  // The second run marks pig0 absent. The scene reports the failed open, still prints "window
  // closed", exits 0, and sends no window request.
  SimOptions options = root_.Options();
  options.absent.push_back("/dev/dbox/pig0");
  EXPECT_EQ(RunScene("pig", "", &out, options), 0);
  EXPECT_EQ(out, "no window: /dev/dbox/pig0 does not open\nwindow closed\n");
  EXPECT_FALSE(Logged("ioctl /dev/dbox/pig0 0x2 6553660"));
}

TEST_F(SceneTest, LinesDrawsAndEnds) {
  std::string out;
  EXPECT_EQ(RunScene("lines", "", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_GT(ShownScreens(), 10);
  EXPECT_TRUE(Logged("exit 0"));

  // The last screen. Points where a line crosses a whole pixel, so a line off by
  // one, too steep, short of its ends or too thick shows; then the windows the
  // mask draws and the fan's corner as it was copied.
  constexpr int kBlack = 1;
  constexpr int kGrey = 2;
  constexpr int kRed = 3;
  constexpr int kBlue = 4;
  constexpr int kGreen = 5;
  // Each point must show its palette index. The checks one pixel beside a line catch a line drawn
  // too thick or shifted by one.
  struct Pixel {
    const char* what;
    int x, y;
    int index;
  };
  const Pixel pixels[] = {
      {"the fan's first line, straight down", 40, 200, kGrey},
      {"the fan's last line, straight across", 200, 40, kGrey},
      {"the second line, steep, at 150 of its 300 rows", 50, 190, kRed},
      {"left of it", 49, 190, kBlack},
      {"right of it", 51, 190, kBlack},
      {"the fourth line at 130 of its 260 rows", 70, 170, kRed},
      {"the thirteenth line, shallow, at 120 of its 240 columns", 160, 80, kGrey},
      {"above it", 160, 79, kBlack},
      {"below it", 160, 81, kBlack},
      {"the diagonal", 120, 120, kGrey},
      {"the green line over the diagonal", 200, 200, kGreen},
      {"the green line", 100, 300, kGreen},
      {"the green line's first end", 40, 360, kGreen},
      {"the green line's other end", 360, 40, kGreen},
      {"beside the green line", 101, 300, kBlack},
      {"the frame's left side", 30, 200, kGrey},
      {"the frame's right side", 370, 200, kGrey},
      {"the frame's bottom", 200, 370, kGrey},
      {"inside the frame", 369, 200, kBlack},
      {"the first window's frame", 500, 60, kGreen},
      {"its round corner", 451, 61, kBlue},
      {"its second picture, a red stripe", 500, 80, kRed},
      {"its second picture, a blue stripe", 500, 72, kBlue},
      {"the second window: its second picture, a grey square", 460, 170, kGrey},
      {"a black square", 460, 180, kBlack},
      {"the copied corner: the diagonal", 490, 390, kGrey},
      {"the fourth line", 440, 440, kRed},
      {"the frame's corner", 400, 300, kGrey},
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(ShownIndex(p.x, p.y), p.index) << p.what << " (" << p.x << ", " << p.y << ")";
  }
}

// Only known names have an entry; an unknown name and the empty string both give nullptr.
TEST(SceneNames, UnknownNameHasNoEntry) {
  EXPECT_EQ(SceneEntry("menu"), nullptr);
  EXPECT_EQ(SceneEntry(""), nullptr);
  EXPECT_NE(SceneEntry("keypad"), nullptr);
}

}  // namespace
