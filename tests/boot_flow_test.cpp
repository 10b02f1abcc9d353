// Whole boots on the simulated receiver: from the model file to the exit
// status, the saved configuration and the start script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/framebuffer.h"
#include "sim/remote.h"
#include "tests/support/screen_capture.h"
#include "tests/support/sim_root.h"
#include "tests/support/test_image.h"

namespace {

const char kConfig[] = "/usr/bin/tarvo.cfg";

// A DM7020 whose media hold img-a on CF, img-b and img-c on USB and img-d on
// the hard disk; the configuration names the image booted last.
void LayOutDm7020(const SimRoot& root, const std::string& lastImage, const char* menu = "yes") {
  root.Write("/proc/bus/dreambox", "type=DM7020\n");
  root.Write(kConfig, "1.9\n" + lastImage + "\n" + lastImage + "\n" + menu + "\nno\nno\nno\nno\n");
  for (const char* image : {"/mnt/cf/tarvo/img-a", "/mnt/usb/tarvo/img-b", "/mnt/usb/tarvo/img-c",
                            "/hdd/tarvo/img-d"}) {
    LayOutStartableImage(root, image);
  }
}

SimOptions WithKeys(SimOptions options, const std::string& keys) {
  std::string error;
  EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
  return options;
}

bool Logged(const std::string& event) {
  std::vector<std::string> events = LogEvents();
  return std::find(events.begin(), events.end(), event) != events.end();
}

std::string Config(const std::string& image, const char* menu = "yes") {
  return "1.9\n" + image + "\n" + image + "\n" + menu + "\nno\nno\nno\nno\n";
}

TEST(BootFlow, DownAndOkBootTheNextImage) {
  SimRoot root;
  LayOutDm7020(root, "img-b");
  EXPECT_EQ(RunTarvo(WithKeys(root.Options(), "500:down,1000:ok")), 255);
  EXPECT_EQ(root.Read("/tmp/tvo"),
            "#!/bin/sh\n\n:  unt /hdd /mnt/cf /mnt/nfs\n"
            "rm -f /mnt/usb/tarvo/img-c/lib/modules/$(uname -r)/.*\n"
            "mount -n -t devfs none /mnt/usb/tarvo/img-c/dev\n"
            "rm -f /tmp/tvo\n"
            "exec chroot /mnt/usb/tarvo/img-c /sbin/init \"$*\"\n");
  EXPECT_EQ(root.Read(kConfig), Config("img-c"));
  EXPECT_EQ(SimRemoteOpenCount(), 0);
  EXPECT_EQ(LogEvents().back(), "exit 255");
}

TEST(BootFlow, FlashEntryWritesNoScript) {
  SimRoot root;
  LayOutDm7020(root, "img-a");
  EXPECT_EQ(RunTarvo(WithKeys(root.Options(), "500:up,1000:ok")), 0);
  EXPECT_FALSE(root.Exists("/tmp/tvo"));
  EXPECT_EQ(root.Read(kConfig), Config("FlashImage"));
  EXPECT_TRUE(Logged("sh rm -f /hdd/epg.dat*"));
}

TEST(BootFlow, TimeOutBootsTheRecordedImage) {
  SimRoot root;
  LayOutDm7020(root, "img-d");
  EXPECT_EQ(RunTarvo(root.Options()), 255);
  EXPECT_NE(root.Read("/tmp/tvo").find("exec chroot /hdd/tarvo/img-d /sbin/init"),
            std::string::npos);
  EXPECT_EQ(root.Read(kConfig), Config("img-d"));
}

TEST(BootFlow, MenuOffBootsTheRecordedImageOnABlackScreen) {
  SimRoot root;
  LayOutDm7020(root, "img-c", "no");
  EXPECT_EQ(RunTarvo(root.Options()), 255);
  EXPECT_NE(root.Read("/tmp/tvo").find("exec chroot /mnt/usb/tarvo/img-c "), std::string::npos);
  EXPECT_EQ(root.Read(kConfig), Config("img-c", "no"));
  // Only the boot picture's 7.5 s wait; no menu time-out before it.
  EXPECT_LT(SimNowMicros(), 8000000);
  EXPECT_EQ(SimFramebufferDevice()->Index(360, 288), 1);
}

// A key held while the receiver starts is the way out of an image that
// starts, then fails; the menu stays switched off for the next boot.
TEST(BootFlow, MenuOffAKeyHeldWhileStartingBringsTheMenuUp) {
  SimRoot root;
  LayOutDm7020(root, "img-c", "no");
  EXPECT_EQ(RunTarvo(WithKeys(root.Options(), "100:ok*2000,3000:down,3500:ok")), 255);
  EXPECT_NE(root.Read("/tmp/tvo").find("exec chroot /hdd/tarvo/img-d "), std::string::npos);
  EXPECT_EQ(root.Read(kConfig), Config("img-d", "no"));
}

TEST(BootFlow, WithoutAScreenTheFlashFirmwareBoots) {
  SimRoot root;
  LayOutDm7020(root, "img-d");
  SimOptions options = root.Options();
  options.absent.push_back("/dev/fb/0");
  EXPECT_EQ(RunTarvo(options), 0);
  EXPECT_FALSE(root.Exists("/tmp/tvo"));
  EXPECT_EQ(root.Read(kConfig), Config("FlashImage"));
  for (const std::string& e : LogEvents()) EXPECT_EQ(e.rfind("sh mount", 0), std::string::npos);
}

// The choice is recorded all the same, so the menu offers it first next time.
TEST(BootFlow, AnImageThatCannotStartLetsTheFlashFirmwareBoot) {
  SimRoot root;
  LayOutDm7020(root, "img-d");
  root.Write(kConfig, "1.9\nimg-d\nimg-d\nyes\nyes\nno\nno\nno\n");
  root.Write("/hdd/tarvo/img-d/boot/bootlogo.mvi", "picture");
  unlink(root.Host("/hdd/tarvo/img-d/sbin/init").c_str());
  root.Link("/hdd/tarvo/img-d/sbin/init", "/bin/busybox");
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunTarvo(root.Options()), 0);
  const char line[] =
      "tarvo: image \"img-d\" cannot start: /sbin/init -> /bin/busybox is missing inside the "
      "image\n";
  // The shell's failed mounts come first: the layout mounts nothing.
  std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_NE(errors.find("tarvo:"), std::string::npos);
  EXPECT_EQ(errors.substr(errors.find("tarvo:")), line);
  EXPECT_EQ(root.Read("/tmp/tarvo.log"), line);
  EXPECT_FALSE(root.Exists("/tmp/tvo"));
  EXPECT_EQ(root.Read(kConfig), "1.9\nimg-d\nimg-d\nyes\nyes\nno\nno\nno\n");
  EXPECT_EQ(SimRemoteOpenCount(), 0);
  for (const std::string& e : LogEvents()) EXPECT_EQ(e.find("/dev/video "), std::string::npos) << e;
  EXPECT_EQ(LogEvents().back(), "exit 0");
}

TEST(BootFlow, AScriptThatCannotBeWrittenBootsTheFlashFirmware) {
  SimRoot root;
  LayOutDm7020(root, "img-d");
  SimOptions options = root.Options();
  options.readonly.push_back("/tmp/tvo.new");
  EXPECT_EQ(RunTarvo(options), 0);
  EXPECT_FALSE(root.Exists("/tmp/tvo"));
  // The choice was recorded before the hand-off failed.
  EXPECT_EQ(root.Read(kConfig), Config("img-d"));
  EXPECT_EQ(SimRemoteOpenCount(), 0);
}

}  // namespace

namespace {

// A receiver of either model with two images on its USB storage, broken and
// good, side by side in the menu (entries 1 and 2). broken's launcher (/sbin/init
// on the DM7020, /go elsewhere) is a link to a file the image lacks.
struct Model {
  const char* name;
  const char* line;
  const char* config;
  const char* launcher;
};
const Model kModels[] = {{"DM7020", "type=DM7020\n", kConfig, "/sbin/init"},
                         {"another model", "type=DM500\n", "/var/tuxbox/plugins/tarvo.cfg", "/go"}};

void LayOutBrokenAndGood(const SimRoot& root, const Model& model, const std::string& lastImage,
                         const char* menu = "yes", bool brokenCanStart = false) {
  root.Write("/proc/bus/dreambox", model.line);
  root.Write(model.config, Config(lastImage, menu));
  LayOutStartableImage(root, "/mnt/usb/tarvo/broken");
  LayOutStartableImage(root, "/mnt/usb/tarvo/good");
  if (!brokenCanStart) {
    std::string launcher = std::string("/mnt/usb/tarvo/broken") + model.launcher;
    unlink(root.Host(launcher).c_str());
    root.Link(launcher, "/bin/busybox");
  }
}

std::string ScreenReasonOf(const Model& model) {
  return std::string("Cannot start: ") + model.launcher +
         " leads to /bin/busybox, which is missing";
}

constexpr int32_t kBlue = 0x2832F0;
constexpr int32_t kUnavailableGrey = 0x707070;
constexpr int32_t kLightGrey = 0xD2D2D2;

// Pixels of a colour in the text of one of the menu's rows.
int RowInk(const CapturedScreen& screen, int row, int32_t colour) {
  int n = 0;
  for (int y = 51 + 80 * row; y <= 118 + 80 * row; y++) {
    for (int x = 175; x < 612; x++) n += screen.Colour(x, y) == colour;
  }
  return n;
}

// Whether the line below the list, right of the medium label, holds exactly
// this text in light grey ("" for none).
::testing::AssertionResult BottomLineShows(const CapturedScreen& screen, const std::string& text) {
  std::vector<bool> ink = TextInk(135, 520, 28, text.c_str());
  for (int y = 519; y < 576; y++) {
    for (int x = 105; x < 720; x++) {
      bool expected = !text.empty() && ink[static_cast<size_t>(y) * 720 + x];
      if ((screen.Colour(x, y) == kLightGrey) != expected) {
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The last shot taken before ms.
const CapturedScreen* ShotBefore(int64_t ms) {
  const CapturedScreen* last = nullptr;
  for (const CapturedScreen& s : CapturedScreens()) {
    if (s.ms < ms) last = &s;
  }
  return last;
}

int64_t ExitMs() {
  const std::string& line = SimLog().back();
  EXPECT_NE(line.find(" exit "), std::string::npos) << line;
  return std::stoll(line);
}

// Up from good to broken, OK, green: the menu stays as it was, and its
// count-down, started again by green, boots the flash firmware.
TEST(BootFlow, AnImageThatCannotStartIsMarkedAndSaysWhy) {
  for (const Model& model : kModels) {
    SCOPED_TRACE(model.name);
    SimRoot root;
    LayOutBrokenAndGood(root, model, "good");
    SimOptions options = WithKeys(root.Options(), "1000:up,2000:ok,3000:green");
    CaptureEveryScreen(&options, root.Dir());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTarvo(options), 0);
    std::string errors = testing::internal::GetCapturedStderr();

    const CapturedScreen* first = ShotBefore(1000);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(RowInk(*first, 0, kBlue), 0) << "the flash entry";
    EXPECT_GT(RowInk(*first, 1, kUnavailableGrey), 0) << "broken";
    EXPECT_EQ(RowInk(*first, 1, kBlue), 0) << "broken";
    EXPECT_GT(RowInk(*first, 2, kLightGrey), 0) << "good, highlighted";
    EXPECT_TRUE(BottomLineShows(*first, ""));

    const CapturedScreen& last = CapturedScreens().back();
    EXPECT_LT(last.ms, 2000) << "OK and green change nothing";
    EXPECT_GT(RowInk(last, 1, kLightGrey), 0) << "broken, highlighted";
    EXPECT_EQ(RowInk(last, 1, kUnavailableGrey), 0) << "broken, highlighted";
    EXPECT_GT(RowInk(last, 2, kBlue), 0) << "good";
    EXPECT_TRUE(BottomLineShows(last, ScreenReasonOf(model)));

    EXPECT_GE(ExitMs(), 9000);
    EXPECT_LT(ExitMs(), 9200);
    std::string line = "tarvo: image \"broken\" cannot start: " + std::string(model.launcher) +
                       " -> /bin/busybox is missing inside the image\n";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_EQ(root.Read("/tmp/tarvo.log"), line);
    EXPECT_FALSE(root.Exists("/tmp/tvo"));
    EXPECT_EQ(root.Read(model.config), Config("broken"));
    for (const std::string& e : LogEvents()) EXPECT_EQ(e.find("/dev/video "), std::string::npos);
  }
}

// The checks only read files: a boot of a good image logs the same events at
// the same times whether its neighbour can start or not.
TEST(BootFlow, ABootBesideAnImageThatCannotStartLogsWhatItAlwaysDid) {
  for (const Model& model : kModels) {
    SCOPED_TRACE(model.name);
    std::vector<std::string> logs[2];
    for (bool brokenCanStart : {true, false}) {
      SimRoot root;
      LayOutBrokenAndGood(root, model, "good", "yes", brokenCanStart);
      root.Write("/mnt/usb/tarvo/good/boot/bootlogo.mvi", "picture");
      root.Write(model.config, "1.9\ngood\ngood\nyes\nyes\nno\nno\nno\n");
      EXPECT_EQ(RunTarvo(WithKeys(root.Options(), "1000:up,1500:down,2000:ok")), 255);
      logs[brokenCanStart] = SimLog();
    }
    EXPECT_EQ(logs[0], logs[1]);
  }
}

// Switched off, the menu shows itself rather than boot such an image unseen;
// the setting stays off.
TEST(BootFlow, MenuOffARecordedImageThatCannotStartBringsTheMenuUp) {
  const Model& model = kModels[0];
  SimRoot root;
  LayOutBrokenAndGood(root, model, "broken", "no");
  SimOptions options = root.Options();
  CaptureEveryScreen(&options, root.Dir());
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunTarvo(options), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(CapturedScreens().empty());
  const CapturedScreen& menu = CapturedScreens().back();
  EXPECT_GT(RowInk(menu, 1, kLightGrey), 0) << "broken, highlighted";
  EXPECT_TRUE(BottomLineShows(menu, ScreenReasonOf(model)));
  EXPECT_GE(ExitMs(), 6300);
  EXPECT_LT(ExitMs(), 6500);
  EXPECT_EQ(root.Read(kConfig), Config("broken", "no"));
  EXPECT_FALSE(root.Exists("/tmp/tvo"));

  SimRoot chosen;
  LayOutBrokenAndGood(chosen, model, "broken", "no");
  EXPECT_EQ(RunTarvo(WithKeys(chosen.Options(), "1000:down,1500:ok")), 255);
  EXPECT_NE(chosen.Read("/tmp/tvo").find("exec chroot /mnt/usb/tarvo/good "), std::string::npos);
  EXPECT_EQ(chosen.Read(kConfig), Config("good", "no"));
}

// Some drivers report no line length: rows then lie one after the other, and
// the menu shows as on any screen.
TEST(BootFlow, AScreenWithoutALineLengthShowsTheMenu) {
  std::vector<uint8_t> menus[2];
  for (int64_t lineLength : {720, 0}) {
    SimRoot root;
    LayOutDm7020(root, "img-b");
    SimOptions options = WithKeys(root.Options(), "500:down,1000:ok");
    options.fbLineLength = lineLength;
    CaptureEveryScreen(&options, root.Dir());
    EXPECT_EQ(RunTarvo(options), 255) << lineLength;
    EXPECT_NE(root.Read("/tmp/tvo").find("exec chroot /mnt/usb/tarvo/img-c "), std::string::npos);
    EXPECT_EQ(root.Read(kConfig), Config("img-c"));
    const CapturedScreen* menu = ShotBefore(1000);
    ASSERT_NE(menu, nullptr) << lineLength;
    menus[lineLength == 0] = menu->rgba;
  }
  EXPECT_TRUE(menus[0] == menus[1]);
}

// Red ends the NFS search ("NFS not found." with it, while it is held); held on
// into the switched-off menu's watch, it is still the search's key.
TEST(BootFlow, TheRedKeyThatEndsTheNfsSearchOnlyEndsIt) {
  for (const char* keys : {"15000:red*150", "15000:red*150,15100:ok"}) {
    SCOPED_TRACE(keys);
    bool another = std::string(keys).find("ok") != std::string::npos;
    SimRoot root;
    LayOutDm7020(root, "img-b", "no");
    root.Write(kConfig, "1.9\nimg-b\nimg-b\nno\nno\nexport\nserver\n10.0.0.2\n");
    SimOptions options = WithKeys(root.Options(), keys);
    options.rcMode = SimRcMode::kHeld;
    EXPECT_EQ(RunTarvo(options), 255);
    int palettes = 0;
    for (const std::string& e : LogEvents()) palettes += e == "ioctl /dev/fb/0 0x4605 *";
    EXPECT_EQ(palettes > 1, another) << "the menu sends its own palette";
    if (!another) {
      EXPECT_LT(ExitMs(), 15500);
    }
    EXPECT_EQ(root.Read(kConfig), "1.9\nimg-b\nimg-b\nno\nno\nexport\nserver\n10.0.0.2\n");
  }
}

}  // namespace
