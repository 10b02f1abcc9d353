// The settings page as key sequences in the menu: what it saves, what the
// TV showed meanwhile, and the menu it gives back.
#include "app/settings_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/boot_entries.h"
#include "app/config.h"
#include "app/menu.h"
#include "input/rc.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"
#include "tests/support/receiver_layout.h"
#include "tests/support/sim_root.h"

namespace {

const char kPath[] = "/var/tuxbox/plugins/tarvo.cfg";
const std::string kConfig = "1.9\nIII\nIII\nyes\nyes\nexports/tarvo\n10.0.0.1\n10.0.0.20\n";

constexpr int kGreenIndex = 5;
constexpr int kLightGreyIndex = 2;
constexpr int kRedIndex = 3;
// The bar's right end, where no text reaches.
constexpr int kBarColumn = 612;

int RowTop(int row) { return 50 + 80 * row; }

// Every shot of a run, in memory, with its time.
struct Frame {
  int64_t ms;
  std::vector<uint8_t> rgba;
};
std::vector<Frame> frames;

bool KeepFrame(const std::string& path, const uint8_t* rgba, int width, int height) {
  size_t dash = path.rfind('-');
  frames.push_back({std::stoll(path.substr(dash + 1)),
                    std::vector<uint8_t>(rgba, rgba + static_cast<size_t>(width) * height * 4)});
  return true;
}

// The screen as the TV showed it at ms: the last shot taken then or before.
const Frame& ShownAt(int64_t ms) {
  static const Frame none = {-1, {}};
  const Frame* shown = &none;
  for (const Frame& f : frames) {
    if (f.ms <= ms) shown = &f;
  }
  return *shown;
}

// The pixel's palette colour in a frame, told apart by the menu's RGB.
std::vector<uint8_t> Rgb(const Frame& f, int x, int y) {
  size_t at = (static_cast<size_t>(y) * 720 + x) * 4;
  return {f.rgba[at], f.rgba[at + 1], f.rgba[at + 2]};
}
const std::vector<uint8_t> kGreen = {40, 90, 40};
const std::vector<uint8_t> kLightGrey = {210, 210, 210};
const std::vector<uint8_t> kRed = {240, 50, 80};

// Pixels of one colour in a rectangle of a frame.
int Ink(const Frame& f, int x0, int y0, int x1, int y1, const std::vector<uint8_t>& colour) {
  int n = 0;
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) n += Rgb(f, x, y) == colour;
  }
  return n;
}

// The notes below the rows: 0 the next start, 1 tarvo-config, 2 the hidden
// menu's way back, 3 the keys or a failed save.
int NoteInk(const Frame& f, int line, const std::vector<uint8_t>& colour) {
  return Ink(f, 135, 372 + 36 * line, 684, 372 + 36 * line + 28, colour);
}

int BarRow(const Frame& f) {
  int row = -1;
  for (int r = 0; r < 4; r++) {
    if (Rgb(f, kBarColumn, RowTop(r) + 30) == kGreen) {
      EXPECT_EQ(row, -1) << "one bar";
      row = r;
    }
  }
  return row;
}

class SettingsPageTest : public FbMachine {
 protected:
  void TearDown() override { SimSetShotWriter(nullptr); }

  // The menu on the screen discovery took over, over entries 0..lastIndex with
  // defaultIndex recorded, and the configuration loaded from kPath.
  void StartMenu(int32_t lastIndex, int32_t defaultIndex, const std::string& keys,
                 const std::string& readonly = "") {
    root_.Write(kPath, kConfig);
    SimOptions options = Options();
    std::string error;
    ASSERT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    if (!readonly.empty()) options.readonly.push_back(readonly);
    frames.clear();
    SimSetShotWriter(KeepFrame);
    options.shotsDir = root_.Dir() + "/.shots";
    StartReady(options);
    RcOpen(-1);
    ConfigLoad(kPath);
    BootEntryTableReset();
    for (int32_t i = 0; i <= lastIndex; i++) {
      std::string name(static_cast<size_t>(i % 27) + 1, 'I');
      memcpy(bootEntries.entries[i], name.c_str(), name.size() + 1);
    }
    bootEntries.lastIndex = lastIndex;
    bootEntries.usbStart = bootEntries.hddStart = bootEntries.nfsStart = lastIndex + 1;
    bootEntries.defaultIndex = defaultIndex;
  }
};

TEST_F(SettingsPageTest, KeySequences) {
  struct Case {
    const char* what;
    std::string keys;
    const char* readonly;
    std::string file;  // afterwards
    bool menuOff;      // bootSettings afterwards
    bool pictureOff;
    int64_t returnsAtMs;  // RunMenu returns: 6 s after the menu's last key
  };
  const std::string hidden = "1.9\nIII\nIII\nno\nyes\nexports/tarvo\n10.0.0.1\n10.0.0.20\n";
  const std::string bothHidden = "1.9\nIII\nIII\nno\nno\nexports/tarvo\n10.0.0.1\n10.0.0.20\n";
  const Case cases[] = {
      {"green saves the flipped rows", "1000:yellow,2000:ok,3000:down,4000:ok,5000:green", "",
       bothHidden, true, true, 11000},
      {"flipped twice is as before", "1000:yellow,2000:ok,3000:ok,4000:green", "", kConfig, false,
       false, 10000},
      {"red changes nothing", "1000:yellow,2000:ok,3000:down,4000:ok,5000:red", "", kConfig, false,
       false, 11000},
      {"60 s without a key go back as red", "1000:yellow,2000:ok", "", kConfig, false, false,
       68000},
      {"OK on the network and address rows does nothing; the bar stops at the ends",
       "1000:yellow,1500:up,2000:down,2500:down,3000:ok,3500:down,4000:ok,4500:down,5000:ok,"
       "5500:up,5600:up,5700:up,6000:ok,6500:green",
       "", hidden, true, false, 12500},
      {"the hide key works on the page", "1000:yellow,2000:hide,3000:hide,4000:ok,5000:green", "",
       hidden, true, false, 11000},
      {"a save that fails changes nothing and the page stays",
       "1000:yellow,2000:ok,3000:green,4000:red", "/var/tuxbox/plugins", kConfig, false, false,
       10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMenu(4, 2, c.keys, c.readonly);
    EXPECT_EQ(RunMenu(kPath), 2);
    EXPECT_EQ(root_.Read(kPath), c.file);
    EXPECT_FALSE(root_.Exists(std::string(kPath) + ".new"));
    EXPECT_EQ(bootSettings.menuOff, c.menuOff);
    EXPECT_EQ(bootSettings.pictureOff, c.pictureOff);
    EXPECT_STREQ(bootSettings.nfsExport, "exports/tarvo");
    EXPECT_GE(SimNowMicros(), c.returnsAtMs * 1000);
    EXPECT_LT(SimNowMicros(), c.returnsAtMs * 1000 + 200000);
    // The menu after the page is its first frame again.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().rgba, frames.front().rgba);
    Stop();
  }
}

TEST_F(SettingsPageTest, ThePageShowsTheBarTheChoiceAndItsNotes) {
  StartMenu(4, 2, "1000:yellow,2000:ok,3000:down,4000:ok,5000:down,6000:down,7000:down,8000:green",
            "/var/tuxbox/plugins");
  RunMenu(kPath);
  const Frame& opened = ShownAt(1999);
  const Frame& menuHidden = ShownAt(2999);
  const Frame& onPicture = ShownAt(3999);
  const Frame& onAddress = ShownAt(7999);
  const Frame& failed = ShownAt(8999);
  EXPECT_EQ(BarRow(opened), 0);
  EXPECT_EQ(BarRow(menuHidden), 0);
  EXPECT_EQ(BarRow(onPicture), 1);
  EXPECT_EQ(BarRow(onAddress), 3) << "down at the last row stays";
  // The red lines along the bar, as in the menu.
  EXPECT_EQ(Rgb(opened, kBarColumn, RowTop(0) - 4), kRed);
  EXPECT_EQ(Rgb(opened, kBarColumn, RowTop(0) + 63), kRed);
  // The value changes where it stands, right of the label; the labels stay.
  EXPECT_NE(Ink(opened, 400, RowTop(0), 615, RowTop(0) + 63, kLightGrey),
            Ink(menuHidden, 400, RowTop(0), 615, RowTop(0) + 63, kLightGrey));
  EXPECT_EQ(Ink(opened, 175, RowTop(0), 300, RowTop(0) + 63, kLightGrey),
            Ink(menuHidden, 175, RowTop(0), 300, RowTop(0) + 63, kLightGrey));
  for (const Frame* f : {&opened, &menuHidden, &onPicture, &onAddress, &failed}) {
    EXPECT_GT(NoteInk(*f, 0, kLightGrey), 0) << "the next start";
    EXPECT_GT(NoteInk(*f, 1, kLightGrey), 0) << "tarvo-config";
  }
  // The way back to a hidden menu, only while hidden is chosen.
  EXPECT_EQ(NoteInk(opened, 2, kLightGrey), 0);
  EXPECT_GT(NoteInk(menuHidden, 2, kLightGrey), 0);
  EXPECT_GT(NoteInk(menuHidden, 3, kLightGrey), 0) << "the keys";
  // A failed save says so in red in place of the keys; the page stays until red or 60 s.
  EXPECT_EQ(NoteInk(menuHidden, 3, kRed), 0);
  EXPECT_GT(NoteInk(failed, 3, kRed), 0);
  EXPECT_EQ(NoteInk(failed, 3, kLightGrey), 0);
  EXPECT_EQ(BarRow(failed), 3);
  // Nothing below the notes: the menu keeps the lines from 520 on for itself.
  for (const Frame* f : {&opened, &menuHidden, &failed}) {
    for (const auto& colour : {kLightGrey, kRed, kGreen}) {
      EXPECT_EQ(Ink(*f, 105, 520, 720, 576, colour), 0);
    }
  }
  EXPECT_EQ(root_.Read(kPath), kConfig);
}

TEST_F(SettingsPageTest, TheMenuComesBackWithTheHighlightWhereItWas) {
  struct Case {
    const char* what;
    int32_t lastIndex;
    int32_t defaultIndex;
    std::string moves;     // before the page opens, 100 ms apart
    int32_t firstFrameOf;  // a menu that starts on it looks the same; -1: none does
    int32_t selected;
    int32_t row;
  };
  const Case cases[] = {
      {"the recorded entry", 4, 2, "", 2, 2, 2},
      {"moved down", 4, 2, "down", 3, 3, 3},
      {"moved to the first row", 4, 2, "up,up", 0, 0, 0},
      {"scrolled down", 9, 5, "down,down", 7, 7, 5},
      {"scrolled up: the highlight stays in the first row", 9, 9, "up,up,up,up,up,up,up", -1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string keys;
    int64_t at = 100;
    for (size_t from = 0; from < c.moves.size();) {
      size_t comma = c.moves.find(',', from);
      if (comma == std::string::npos) comma = c.moves.size();
      keys += std::to_string(at) + ":" + c.moves.substr(from, comma - from) + ",";
      at += 100;
      from = comma + 1;
    }
    keys += std::to_string(at) + ":yellow," + std::to_string(at + 1000) + ":red";
    StartMenu(c.lastIndex, c.defaultIndex, keys);
    EXPECT_EQ(RunMenu(kPath), c.selected);
    const int64_t back = at + 1000;
    EXPECT_GE(SimNowMicros(), (back + 6000) * 1000) << "six seconds again";
    EXPECT_LT(SimNowMicros(), (back + 6200) * 1000);
    std::vector<uint8_t> after = frames.back().rgba;
    ASSERT_GT(frames.back().ms, back);
    Frame barAfter = {0, after};
    EXPECT_EQ(Rgb(barAfter, kBarColumn, RowTop(c.row) + 30), kGreen);
    if (c.firstFrameOf < 0) continue;
    StartMenu(c.lastIndex, c.firstFrameOf, "100:ok");
    EXPECT_EQ(RunMenu(kPath), c.firstFrameOf);
    EXPECT_EQ(after, frames.front().rgba) << "pixel for pixel";
  }
}

// A whole boot: a choice the page saved is what the run's own save keeps, and
// what red left is what the run saves. Either way this boot plays its picture
// as the settings it started with say: a change takes effect at the next start.
TEST(SettingsPageBoot, TheRunsOwnSaveKeepsWhatThePageSaved) {
  struct Case {
    const char* what;
    const char* pictureBefore;
    const char* keys;
    const char* menu;  // saved
    const char* picture;
  };
  const char* flip = "1000:yellow,1500:ok,2000:down,2500:ok,";
  const Case cases[] = {
      {"green", "yes", "3000:green,3500:down,4000:ok", "no", "no"},
      {"green, picture hidden before", "no", "3000:green,3500:down,4000:ok", "no", "yes"},
      {"red", "yes", "3000:red,3500:down,4000:ok", "yes", "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRoot root;
    LayOutReceiver(root, "img-b");
    root.Write(kDm7020Config,
               std::string("1.9\nimg-b\nimg-b\nyes\n") + c.pictureBefore + "\nno\nno\nno\n");
    SimOptions options = root.Options();
    std::string error;
    ASSERT_TRUE(SimParseKeys(std::string(flip) + c.keys, &options.keys, &error)) << error;
    EXPECT_EQ(RunTarvo(options), 255);
    EXPECT_EQ(root.Read(kDm7020Config),
              std::string("1.9\nimg-c\nimg-c\n") + c.menu + "\n" + c.picture + "\nno\nno\nno\n");
    bool played = false;
    for (const std::string& event : LogEvents()) {
      played = played || event.rfind("write /dev/video ", 0) == 0;
    }
    EXPECT_EQ(played, std::string(c.pictureBefore) == "yes");
  }
}

}  // namespace
