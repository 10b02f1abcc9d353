// The selection menu on a simulated screen, driven by scripted key presses.
#include "app/menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/menu_window.h"
#include "app/start_script.h"
#include "input/rc.h"
#include "input/wait_key.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"
#include "tests/support/screen_capture.h"
#include "tests/support/test_image.h"

namespace {

constexpr int kClear = 0;
constexpr int kGreen = 5;
constexpr int kRed = 3;
constexpr int kBlue = 4;
constexpr int kLightGrey = 2;
constexpr int kScrollGrey = 128;
constexpr int kUnavailableGrey = 112;
constexpr int kThumbColumn = 660;
// The bar's right end, where no name reaches.
constexpr int kBarColumn = 612;

int RowTop(int row) { return 50 + 80 * row; }

// Entry i is named with i + 1 letters I, so the ink of a row tells which entry it
// shows. Each is an image on the CF card that can start, but those in cannotStart,
// whose folder holds no launcher.
void FillTable(const SimRoot& root, int32_t lastIndex, int32_t defaultIndex,
               const std::set<int32_t>& cannotStart = {}) {
  BootEntryTableReset();
  for (int32_t i = 0; i <= lastIndex; i++) {
    std::string name(static_cast<size_t>(i % 27) + 1, 'I');
    memcpy(bootEntries.entries[i], name.c_str(), name.size() + 1);
    if (i == 0) continue;
    std::string folder = "/mnt/cf/tarvo/" + name;
    if (cannotStart.count(i) != 0) {
      root.MakeDir(folder);
      unlink(root.Host(folder + "/sbin/init").c_str());
      unlink(root.Host(folder + "/go").c_str());
    } else if (!root.Exists(folder + "/sbin/init")) {
      LayOutStartableImage(root, folder);
    }
  }
  bootEntries.lastIndex = lastIndex;
  bootEntries.usbStart = bootEntries.hddStart = bootEntries.nfsStart = lastIndex + 1;
  bootEntries.defaultIndex = defaultIndex;
}

class MenuTest : public FbMachine {
 protected:
  // Starts a machine with the screen taken over, as discovery leaves it.
  void StartMenu(int32_t lastIndex, int32_t defaultIndex, const std::string& keys,
                 SimRcMode rcMode = SimRcMode::kBuffered,
                 const std::set<int32_t>& cannotStart = {}) {
    SimOptions options = Options();
    options.rcMode = rcMode;
    std::string error;
    if (!keys.empty()) {
      ASSERT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    CaptureScreens(&options, root_.Dir());
    StartReady(options);
    RcOpen(-1);
    ConfigLoad("");
    FillTable(root_, lastIndex, defaultIndex, cannotStart);
  }

  // Pixels of a colour in a row's text area at the last shot.
  static int Ink(int row, int colour) {
    int n = 0;
    for (int y = RowTop(row) + 1; y <= RowTop(row) + 68; y++) {
      for (int x = 175; x < kBarColumn; x++) n += ShownIndex(x, y) == colour;
    }
    return n;
  }

  // Whether the last shot's line below the list, right of the medium label,
  // is exactly this text in light grey ("" for no text).
  static ::testing::AssertionResult ReasonShown(const char* text) {
    std::vector<bool> ink = TextInk(135, 520, 28, text);
    for (int y = 519; y < 576; y++) {
      for (int x = 105; x < 720; x++) {
        bool expected = *text != 0 && ink[static_cast<size_t>(y) * 720 + x];
        if ((ShownIndex(x, y) == kLightGrey) != expected) {
          return ::testing::AssertionFailure() << "(" << x << ", " << y << ")";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Seam calls of one RunMenu.
  static int64_t MenuCalls() {
    int64_t before = SimSeamCalls();
    RunMenu();
    return SimSeamCalls() - before;
  }
};

TEST_F(MenuTest, KeysMoveTheHighlightAndScrollTheWindow) {
  struct Case {
    const char* what;
    int32_t lastIndex;
    int32_t defaultIndex;
    const char* keys;
    int32_t selected;
    int32_t top;     // first visible entry at the end
    int32_t thumbY;  // 0: no thumb
    int32_t height;
  };
  const Case cases[] = {
      {"flash only: down and up do nothing", 0, 0, "100:down,300:up,500:ok", 0, 0, 0, 0},
      {"six entries fit without a thumb", 5, 5, "100:ok", 5, 0, 0, 0},
      {"default deep in the list", 7, 7, "100:ok", 7, 2, 166, 336},
      {"down at row 5 scrolls by one", 7, 5, "100:down,300:ok", 6, 1, 110, 336},
      {"down at the last entry does nothing", 7, 7, "100:down,300:ok", 7, 2, 166, 336},
      {"up at row 0 scrolls back", 7, 7, "100:up,300:up,500:up,700:up,900:up,1100:up,1300:ok", 1, 1,
       110, 336},
      {"up at the first entry does nothing", 3, 0, "100:up,300:ok", 0, 0, 0, 0},
      {"a default beyond the list starts at 0", 3, 9, "100:ok", 0, 0, 0, 0},
      {"other keys are ignored", 3, 2, "100:red,300:left,500:5,700:blue,900:ok", 2, 0, 0, 0},
      {"the time-out boots the highlighted entry", 9, 4, "100:down", 5, 0, 54, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMenu(c.lastIndex, c.defaultIndex, c.keys);
    EXPECT_EQ(RunMenu(), c.selected);
    EXPECT_FALSE(skipPicture);

    int row = c.selected - c.top;
    int visible = c.lastIndex < 5 ? c.lastIndex + 1 : 6;
    int oneI = Ink(0, row == 0 ? kLightGrey : kBlue) / (c.top + 1);
    ASSERT_GT(oneI, 0);
    // Row 0's band, 480 x 73 from (135, 46), where no name reaches: the first pass
    // starts from row 0 and clears it to the TV picture when the bar is elsewhere.
    if (row != 0) {
      for (int y = 46; y < 46 + 73; y++) {
        for (int x : {135, 174, kBarColumn, 614}) {
          ASSERT_EQ(ShownIndex(x, y), kClear) << "(" << x << ", " << y << ")";
        }
      }
      EXPECT_EQ(ShownIndex(134, 80), kBlackIndex);
      EXPECT_EQ(ShownIndex(615, 80), kBlackIndex);
    }
    for (int r = 0; r < 6; r++) {
      int expected = r < visible ? (c.top + r + 1) * oneI : 0;
      EXPECT_EQ(Ink(r, r == row ? kLightGrey : kBlue), expected) << "row " << r;
      EXPECT_EQ(ShownIndex(kBarColumn, RowTop(r) + 30) == kGreen, r == row) << "row " << r;
      EXPECT_EQ(ShownIndex(kBarColumn, RowTop(r) - 4) == kRed, r == row) << "row " << r;
      EXPECT_EQ(ShownIndex(kBarColumn, RowTop(r) + 63) == kRed, r == row) << "row " << r;
    }
    // The track's frame, and the thumb inside it.
    EXPECT_EQ(ShownIndex(650, 300), kScrollGrey);
    EXPECT_EQ(ShownIndex(670, 300), kScrollGrey);
    for (int y = 54; y < 506; y++) {
      bool thumb = c.thumbY > 0 && y >= c.thumbY && y < c.thumbY + c.height;
      ASSERT_EQ(ShownIndex(kThumbColumn, y) == kScrollGrey, thumb) << "y " << y;
    }
    // The menu gives the screen back.
    EXPECT_FALSE(SimFramebufferDevice()->Mapped());
  }
}

// The window alone: key sequences (d down, u up) against the selected entry, the
// entry in the first row and the thumb's top. A move says it scrolled exactly
// when the rows moved, which is when the menu draws them all again.
TEST(MenuWindowTest, KeysMoveTheSelectionTheRowsAndTheThumb) {
  struct Case {
    const char* what;
    int32_t lastIndex;
    int32_t defaultIndex;
    std::string keys;
    int32_t selected;
    int32_t top;
    int32_t thumbY;
  };
  const Case cases[] = {
      {"flash only: nothing moves", 0, 0, "du", 0, 0, 54},
      {"six entries fit", 5, 5, "", 5, 0, 54},
      {"a default deep in the list stands in the last row", 7, 7, "", 7, 2, 166},
      {"down at row 5 scrolls by one", 7, 5, "d", 6, 1, 110},
      {"down at the last entry does nothing", 7, 7, "d", 7, 2, 166},
      {"up at row 0 scrolls back", 7, 7, "uuuuuu", 1, 1, 110},
      {"up at the first entry does nothing", 3, 0, "u", 0, 0, 54},
      {"up within the rows after a scroll", 9, 4, "dduu", 4, 1, 99},
      {"down to the end of the longest list", 98, 0, std::string(98, 'd'), 98, 93, 426},
      {"past the end and back past the start", 98, 0, std::string(120, 'd') + std::string(120, 'u'),
       0, 0, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuWindow w = MenuWindowAt(c.lastIndex, c.defaultIndex);
    for (size_t k = 0; k < c.keys.size(); k++) {
      const MenuWindow before = w;
      MenuMove move = c.keys[k] == 'd' ? MenuWindowDown(w) : MenuWindowUp(w);
      MenuMove expected = w.top != before.top                                   ? MenuMove::kScroll
                          : MenuWindowSelected(w) != MenuWindowSelected(before) ? MenuMove::kRow
                                                                                : MenuMove::kNone;
      ASSERT_EQ(move, expected) << "key " << k;
      ASSERT_TRUE(w.row >= 0 && w.row <= kMenuLastRow) << "key " << k;
    }
    EXPECT_EQ(MenuWindowSelected(w), c.selected);
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.thumbY, c.thumbY);
  }
}

TEST_F(MenuTest, TimeOutIsAboutSixSecondsAfterTheLastKey) {
  StartMenu(3, 1, "2000:down");
  EXPECT_EQ(RunMenu(), 2);
  EXPECT_GE(SimNowMicros(), 8000000);
  EXPECT_LT(SimNowMicros(), 8200000);
}

TEST_F(MenuTest, GreenBootsTheSameEntryWithoutPicture) {
  StartMenu(3, 1, "100:down,300:green");
  EXPECT_EQ(RunMenu(), 2);
  EXPECT_TRUE(skipPicture);
}

TEST_F(MenuTest, MediumLabelNamesTheHighlightedEntrysMedium) {
  // 1-2 CF, 3-4 USB, 5-6 HDD, 7 NFS.
  auto labelInk = [] {
    int n = 0;
    for (int y = 500; y < 540; y++) {
      for (int x = 55; x < 105; x++) n += ShownIndex(x, y) == kLightGrey;
    }
    return n;
  };
  int ink[8];
  for (int32_t index = 0; index <= 7; index++) {
    StartMenu(7, index, "100:ok");
    bootEntries.usbStart = 3;
    bootEntries.hddStart = 5;
    bootEntries.nfsStart = 7;
    EXPECT_EQ(RunMenu(), index);
    ink[index] = labelInk();
  }
  EXPECT_EQ(ink[0], 0) << "the flash entry has no label";
  EXPECT_GT(ink[1], 0);
  EXPECT_EQ(ink[1], ink[2]);
  EXPECT_EQ(ink[3], ink[4]);
  EXPECT_EQ(ink[5], ink[6]);
  EXPECT_NE(ink[1], ink[3]);
  EXPECT_NE(ink[3], ink[5]);
  EXPECT_NE(ink[5], ink[7]);
}

TEST_F(MenuTest, ANameWithoutGlyphsShowsEmptyButBoots) {
  StartMenu(2, 0, "100:down,300:ok");
  strcpy(bootEntries.entries[1], "new_image");
  EXPECT_EQ(RunMenu(), 1);
  EXPECT_EQ(Ink(1, kLightGrey), 0);
  EXPECT_EQ(ShownIndex(kBarColumn, RowTop(1) + 30), kGreen);
}

// Images whose folder holds no launcher: grey wherever their rows are drawn, and
// while one is highlighted its reason stands below the list (this model starts
// images with /go).
TEST_F(MenuTest, ImagesThatCannotStartAreGreyAndSayWhyBelowTheList) {
  struct Case {
    const char* what;
    int32_t lastIndex;
    int32_t defaultIndex;
    std::set<int32_t> cannotStart;
    const char* keys;
    int32_t selected;
    int32_t top;
  };
  const Case cases[] = {
      {"the first frame", 5, 1, {2, 4}, "100:ok", 1, 0},
      {"highlighted, it says why", 5, 1, {2, 4}, "100:down", 2, 0},
      {"the bar leaves it grey and clears the line", 5, 1, {2}, "100:down,300:down,500:ok", 3, 0},
      {"scrolled into view, highlighted", 9, 5, {6, 8}, "100:down", 6, 1},
      {"scrolled down twice, then up within the rows",
       9,
       5,
       {1, 6, 7},
       "100:down,300:down,500:up,700:up,900:up",
       4,
       2},
      {"from one that cannot start to another", 9, 5, {5, 6}, "100:down", 6, 1},
      {"scrolled up past the first frame's rows",
       9,
       9,
       {3},
       "100:up,300:up,500:up,700:up,900:up,1100:up",
       3,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMenu(c.lastIndex, c.defaultIndex, c.keys, SimRcMode::kBuffered, c.cannotStart);
    EXPECT_EQ(RunMenu(), c.selected);
    int row = c.selected - c.top;
    for (int r = 0; r < 6 && c.top + r <= c.lastIndex; r++) {
      bool grey = c.cannotStart.count(c.top + r) != 0;
      int colour = r == row ? kLightGrey : grey ? kUnavailableGrey : kBlue;
      EXPECT_GT(Ink(r, colour), 0) << "row " << r;
      for (int other : {kLightGrey, kUnavailableGrey, kBlue}) {
        if (other != colour) {
          EXPECT_EQ(Ink(r, other), 0) << "row " << r << " colour " << other;
        }
      }
    }
    bool says = c.cannotStart.count(c.selected) != 0;
    EXPECT_TRUE(ReasonShown(says ? "Cannot start: /go is missing" : ""));
  }
}

// The count-down starts again, and runs out on that entry: the menu ends with
// it, and the hand-off lets the flash firmware boot.
TEST_F(MenuTest, OkAndGreenOnAnImageThatCannotStartDoNothing) {
  StartMenu(3, 2, "100:ok,2000:green", SimRcMode::kBuffered, {2});
  EXPECT_EQ(RunMenu(), 2);
  EXPECT_FALSE(skipPicture);
  EXPECT_GE(SimNowMicros(), 8000000);
  EXPECT_LT(SimNowMicros(), 8200000);
}

// The pre-flight runs for the rows as they come into view, once for each
// entry: the first frame of 98 images costs what one of five costs, rows
// shown again cost nothing, and a row new to the screen costs one check.
TEST_F(MenuTest, EachEntryIsCheckedOnceAsItsRowComesIntoView) {
  StartMenu(5, 0, "100:ok");
  int64_t five = MenuCalls();
  StartMenu(98, 0, "100:ok");
  EXPECT_EQ(MenuCalls(), five);

  // From entry 6 in the last row up to the flash entry and back: entry 0 and
  // entry 6 come into view again. Red in place of the two scrolls.
  StartMenu(98, 6,
            "100:up,200:up,300:up,400:up,500:up,600:up,"
            "700:down,800:down,900:down,1000:down,1100:down,1200:down,1300:ok");
  int64_t scrolledAwayAndBack = MenuCalls();
  StartMenu(98, 6,
            "100:up,200:up,300:up,400:up,500:up,600:red,"
            "700:down,800:down,900:down,1000:down,1100:down,1200:red,1300:ok");
  EXPECT_EQ(MenuCalls(), scrolledAwayAndBack);

  StartMenu(98, 5, "100:down,300:ok");
  int64_t scrolled = MenuCalls();
  StartMenu(98, 5, "100:red,300:ok");
  int64_t still = MenuCalls();
  int64_t before = SimSeamCalls();
  char reason[kPreflightReasonSize];
  EXPECT_TRUE(EntryCanStart(6, reason, sizeof reason));
  EXPECT_GT(scrolled, still);
  EXPECT_EQ(scrolled - still, SimSeamCalls() - before);
}

// Switched off, the menu still watches the remote for 0.3 s: a key then
// brings it up with the recorded entry highlighted, and neither that key nor
// its repeats while it is held do anything.
TEST_F(MenuTest, MenuOffWatchesTheRemoteForAMoment) {
  struct Case {
    const char* what;
    const char* keys;
    SimRcMode rcMode;
    bool shown;
    int32_t selected;
    int64_t endsBeforeMs = 0;  // 0: not looked at
    std::set<int32_t> cannotStart = {};
  };
  const SimRcMode kBuffered = SimRcMode::kBuffered;
  const Case cases[] = {
      {"no key", "", kBuffered, false, 3},
      {"a key after 0.3 s is too late", "310:down,600:ok", kBuffered, false, 3},
      {"a key in time does nothing itself", "250:down,1500:ok", kBuffered, true, 3},
      {"then the menu works as always", "100:red,1500:down,2000:ok", kBuffered, true, 4},
      {"a held OK does not boot the recorded entry", "100:ok*3000,4000:down,4500:ok", kBuffered,
       true, 4},
      {"nor where every read sees it held", "100:ok*3000,4000:down,4500:ok", SimRcMode::kHeld, true,
       4},
      {"a held key that never ends is waited out for 10 s at most", "100:ok*60000", kBuffered, true,
       3, 11000},
      {"the hide key runs its effect and does not count", "100:hide,200:hide", kBuffered, false, 3},
      // It would boot unseen only to let the flash firmware boot on.
      {"a recorded image that cannot start brings the menu up", "", kBuffered, true, 3, 6400, {3}},
      {"where the viewer can choose another", "1000:down,1500:ok", kBuffered, true, 4, 0, {3}},
      {"one beside it that cannot start changes nothing", "", kBuffered, false, 3, 0, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMenu(4, 3, c.keys, c.rcMode, c.cannotStart);
    bootSettings.menuOff = true;
    int loads = SimFramebufferDevice()->paletteLoads;
    bool hides = std::string(c.keys).find("hide") != std::string::npos;
    EXPECT_EQ(RunMenu(), c.selected);
    EXPECT_EQ(SimFramebufferDevice()->Mapped(), !c.shown) << "the menu gives the screen back";
    if (c.endsBeforeMs > 0) {
      EXPECT_LT(SimNowMicros(), c.endsBeforeMs * 1000);
    }
    if (c.cannotStart.count(3) != 0 && c.selected == 3) {
      EXPECT_TRUE(ReasonShown("Cannot start: /go is missing"));
    }
    if (!c.shown) {
      EXPECT_EQ(SimFramebufferDevice()->Index(360, 288), kBlackIndex);
      if (!hides) {
        EXPECT_EQ(SimFramebufferDevice()->paletteLoads, loads);
        EXPECT_GE(SimNowMicros(), 300000);
        EXPECT_LT(SimNowMicros(), 301000);
      }
    }
  }
}

}  // namespace

namespace {

// The key that ended the wait before the watch (red ends the NFS search) is
// that wait's while it stays held; let go and pressed again, or any other key,
// it brings the menu up. Each case runs the waits for red before the menu.
TEST_F(MenuTest, AKeyThatEndedTheWaitBeforeIsNoEscapeKeyWhileHeld) {
  struct Case {
    const char* what;
    const char* keys;
    SimRcMode rcMode;
    int waits;
    bool shown;
  };
  const SimRcMode kHeld = SimRcMode::kHeld;
  const Case cases[] = {
      {"red still held", "50:red*150", kHeld, 1, false},
      {"red still repeating, a second wait ended on its first repeat", "50:red*2000",
       SimRcMode::kBuffered, 2, false},
      {"red let go and pressed again", "50:red*50,300:red", kHeld, 1, true},
      {"another key while red is held", "50:red*250,200:ok", kHeld, 1, true},
      // Only the key a wait took: one held through a wait for red counts.
      {"a key held through the wait", "50:ok*1200", kHeld, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMenu(4, 3, c.keys, c.rcMode);
    bootSettings.menuOff = true;
    for (int i = 0; i < c.waits; i++) WaitKey(100, RC_RED);
    EXPECT_EQ(RunMenu(), 3);
    EXPECT_EQ(SimFramebufferDevice()->Mapped(), !c.shown) << "the menu gives the screen back";
  }
}

}  // namespace
