// The boot flow from start-up to exit on the simulated receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/boot_model.h"
#include "app/config.h"
#include "tests/support/sim_root.h"

namespace {

// Read and rewritten when the model line contains DM7020; kPluginConfig is used for every other
// model line and when no model file exists.
const char kDm7020Config[] = "/usr/bin/tarvo.cfg";
const char kPluginConfig[] = "/var/tuxbox/plugins/tarvo.cfg";

// Expected video set-up requests in log order, each as "ioctl <device> <request> <argument>": two
// saa0 requests around the video0 one, then avs0 request 0x1001 with arguments 0 to 7, eight in
// all.
std::vector<std::string> VideoRequests(bool dm7020) {
  std::vector<std::string> events = {
      "ioctl /dev/dbox/saa0 0x4 1",
      "ioctl /dev/dvb/card0/video0 0x80046F25 0",
      "ioctl /dev/dbox/saa0 0x5 1",
  };
  for (int i = 0; i < 8; i++) events.push_back("ioctl /dev/dbox/avs0 0x1001 " + std::to_string(i));
  // Only models other than DM7020 get this extra avs0 request, so a DM800 boot logs twelve video
  // requests and a DM7020 boot eleven.
  if (!dm7020) events.push_back("ioctl /dev/dbox/avs0 0x1009 2");
  return events;
}

// The remote control request, logged after every video request.
const char kRemoteSetup[] = "ioctl /dev/dbox/rc0 0x0 1";

// Video output, then the remote control.
std::vector<std::string> StartRequests(bool dm7020) {
  std::vector<std::string> events = VideoRequests(dm7020);
  events.push_back(kRemoteSetup);
  return events;
}

// A receiver's file system: the model file and the configuration folders.
void LayOut(const SimRoot& root, const char* model) {
  // A null model writes no model file, so the boot's shell copy produces an empty copy.
  if (model != nullptr) root.Write("/proc/bus/dreambox", model);
  root.MakeDir("/usr/bin");
  root.MakeDir("/var/tuxbox/plugins");
}

// The device requests between two events, the framebuffer's left out: the
// video outputs and the remote control are set up before discovery starts.
std::vector<std::string> EventsBetween(const std::string& first, const std::string& last) {
  // Takes the first occurrence of each event; when either is missing or last comes before first,
  // the result is empty rather than a partial list.
  std::vector<std::string> events = LogEvents();
  auto from = std::find(events.begin(), events.end(), first);
  auto to = std::find(events.begin(), events.end(), last);
  if (from == events.end() || to == events.end() || to < from) return {};
  std::vector<std::string> between;
  for (auto it = from + 1; it != to; ++it) {
    // rfind at position 0 is a starts-with test: ioctl events are kept and the framebuffer's are
    // dropped, so drawing during boot does not change the expected list.
    if (it->rfind("ioctl ", 0) == 0 && it->rfind("ioctl /dev/fb/0 ", 0) != 0) {
      between.push_back(*it);
    }
  }
  return between;
}

TEST(Entry, VersionOptionPrintsVersionAndDoesNothingElse) {
  // Each of these three options ends the run after printing the version, with no shell copy and no
  // device request logged.
  for (const char* option : {"-v", "-verbose", "-vx"}) {
    SimRoot root;
    root.Write("/proc/bus/dreambox", "DM7020\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunTarvo(root.Options(), {"tarvo", option}), 0) << option;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.9\n") << option;
    EXPECT_EQ(LogEvents(), std::vector<std::string>{"exit 0"}) << option;
  }
}

TEST(Entry, OtherArgumentsRunTheFlow) {
  // No argument, an unknown dash option or a v without its dash all start the boot, whose first
  // event is the copy of the model file.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"tarvo"}, std::vector<std::string>{"tarvo", "-x"},
        std::vector<std::string>{"tarvo", "v"}}) {
    SimRoot root;
    root.Write("/proc/bus/dreambox", "DM7020\n");
    EXPECT_EQ(RunTarvo(root.Options(), args), 0);
    ASSERT_FALSE(LogEvents().empty());
    EXPECT_EQ(LogEvents().front(), "sh cat /proc/bus/dreambox > /tmp/db.tmp");
  }
}

TEST(Entry, Dm7020BootRecordsFlashImageAndPreparesOutputs) {
  SimRoot root;
  root.Write("/proc/bus/dreambox", "DM7020\n");
  // Lines two and three are rewritten to FlashImage, while the version line and lines four to
  // eight keep the file's values, so the fifth line stays no instead of the default yes.
  root.Write(kDm7020Config, "1.9\nimg\nx\nyes\nno\nno\nno\nno\n");
  EXPECT_EQ(RunTarvo(root.Options()), 0);
  EXPECT_EQ(root.Read(kDm7020Config), "1.9\nFlashImage\nFlashImage\nyes\nno\nno\nno\nno\n");
  EXPECT_FALSE(root.Exists(kPluginConfig));

  std::vector<std::string> events = LogEvents();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), "sh cat /proc/bus/dreambox > /tmp/db.tmp");
  EXPECT_EQ(EventsBetween(events.front(), "sh rm -f /hdd/epg.dat*"), StartRequests(true));
  EXPECT_EQ(events.back(), "exit 0");
  EXPECT_FALSE(root.Exists("/tmp/tvo"));
  EXPECT_TRUE(root.Exists("/tmp/db.tmp"));  // left in place on purpose
}

TEST(Entry, ModelLineChoosesTheConfigurationPath) {
  struct Case {
    const char* modelFile;  // null: no model file at all
    int boxModel;
    const char* configPath;
  };
  // DM7020 at the start of the line or inside it selects model 1; the prefix DM702 does not; a
  // DM7020 that begins after the first 20 characters falls outside the model line.
  const Case cases[] = {
      {"DM7020\n", 1, kDm7020Config},
      {"Dreambox DM7020 rev 2\n", 1, kDm7020Config},
      {"DM500\n", 0, kPluginConfig},
      {"DM702\n", 0, kPluginConfig},
      // The 20th character on is beyond the model line.
      {"0123456789abcdefghijDM7020\n", 0, kPluginConfig},
      // The shell's redirect leaves an empty copy behind: an empty model line.
      {nullptr, 0, kPluginConfig},
  };
  for (const Case& c : cases) {
    SimRoot root;
    LayOut(root, c.modelFile);
    EXPECT_EQ(RunTarvo(root.Options()), 0);
    const char* model = c.modelFile ? c.modelFile : "(none)";
    EXPECT_EQ(BoxModel, c.boxModel) << model;
    // With no configuration file present, the chosen path gets the default settings, with yes on
    // both the fourth and fifth lines.
    EXPECT_EQ(root.Read(c.configPath), "1.9\nFlashImage\nFlashImage\nyes\nyes\nno\nno\nno\n")
        << model;
    // Passing boxModel == 1 drops the avs0 0x1009 request from the expected list for exactly the
    // DM7020 cases.
    EXPECT_EQ(EventsBetween("sh cat /proc/bus/dreambox > /tmp/db.tmp", "sh rm -f /hdd/epg.dat*"),
              StartRequests(c.boxModel == 1))
        << model;
  }
}

TEST(Entry, MissingModelFileLeavesAnEmptyCopy) {
  SimRoot root;
  EXPECT_EQ(RunTarvo(root.Options()), 0);
  EXPECT_TRUE(root.Exists("/tmp/db.tmp"));
  // The copy exists even without a source, and the model line read from it is empty.
  EXPECT_EQ(root.Read("/tmp/db.tmp"), "");
  EXPECT_STREQ(modelLine, "");
}

TEST(Entry, NoConfigurationPathWhenTheCopyCannotBeOpened) {
  SimRoot root;
  root.Write("/proc/bus/dreambox", "DM7020\n");
  root.Write(kDm7020Config, "1.9\nimg\nx\nno\nno\nsrv\n1.2.3.4\n1.2.3.5\n");
  SimOptions options = root.Options();
  // A read-only /tmp keeps the copy from being created, so no model is read: BoxModel is 0, the
  // settings stay at their defaults and neither configuration file is changed or created.
  options.readonly.push_back("/tmp");
  EXPECT_EQ(RunTarvo(options), 0);
  EXPECT_FALSE(root.Exists("/tmp/db.tmp"));
  EXPECT_EQ(BoxModel, 0);
  // Defaults, and neither file touched.
  EXPECT_FALSE(bootSettings.menuOff);
  EXPECT_STREQ(bootSettings.nfsExport, "no");
  EXPECT_EQ(root.Read(kDm7020Config), "1.9\nimg\nx\nno\nno\nsrv\n1.2.3.4\n1.2.3.5\n");
  EXPECT_FALSE(root.Exists(kPluginConfig));
}

TEST(Entry, AbsentDevicesAreReportedAndTheFlowGoesOn) {
  SimRoot root;
  LayOut(root, "DM800\n");
  SimOptions options = root.Options();
  for (const char* device : {"/dev/dbox/saa0", "/dev/dvb/card0/video0", "/dev/dbox/avs0"}) {
    options.absent.push_back(device);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunTarvo(options), 0);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("SAA DEVICE: : No such file or directory"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Fdv: No such file or directory"), std::string::npos) << errors;
  EXPECT_NE(errors.find("can't open avsfd: No such file or directory"), std::string::npos)
      << errors;
  // Every request is still made, on no device.
  std::vector<std::string> expected;
  // Each expected event gets its device path swapped for "-", so "ioctl /dev/dbox/saa0 0x4 1"
  // becomes "ioctl - 0x4 1"; the loop works on a copy, and the remote request keeps its path
  // because rc0 stays present.
  for (std::string event : VideoRequests(false)) {
    size_t path = event.find(' ') + 1;
    expected.push_back(event.replace(path, event.find(' ', path) - path, "-"));
  }
  expected.push_back(kRemoteSetup);
  EXPECT_EQ(EventsBetween("sh cat /proc/bus/dreambox > /tmp/db.tmp", "sh rm -f /hdd/epg.dat*"),
            expected);
  EXPECT_EQ(root.Read(kPluginConfig), "1.9\nFlashImage\nFlashImage\nyes\nyes\nno\nno\nno\n");
}

TEST(Entry, DevicesFailingEveryRequestDoNotStopTheBoot) {
  SimRoot root;
  LayOut(root, "DM800\n");
  SimOptions options = root.Options();
  // Failed requests are still logged with their real device paths, and the boot's result and
  // written configuration match a normal DM800 run.
  options.fail = {{"/dev/dbox/saa0", "0x4"},
                  {"/dev/dbox/saa0", "0x5"},
                  {"/dev/dvb/card0/video0", "0x80046F25"},
                  {"/dev/dbox/avs0", "0x1001"},
                  {"/dev/dbox/avs0", "0x1009"}};
  EXPECT_EQ(RunTarvo(options), 0);
  EXPECT_EQ(EventsBetween("sh cat /proc/bus/dreambox > /tmp/db.tmp", "sh rm -f /hdd/epg.dat*"),
            StartRequests(false));
  EXPECT_EQ(root.Read(kPluginConfig), "1.9\nFlashImage\nFlashImage\nyes\nyes\nno\nno\nno\n");
}

TEST(Entry, EpgCacheIsRemovedOnEveryBoot) {
  SimRoot root;
  root.Write("/proc/bus/dreambox", "DM7020\n");
  // The shell glob epg.dat* removes the cache and every file sharing its prefix, while other files
  // in /hdd stay.
  root.Write("/hdd/epg.dat", "x");
  root.Write("/hdd/epg.dat.old", "x");
  root.Write("/hdd/keep.dat", "x");
  EXPECT_EQ(RunTarvo(root.Options()), 0);
  EXPECT_FALSE(root.Exists("/hdd/epg.dat"));
  EXPECT_FALSE(root.Exists("/hdd/epg.dat.old"));
  EXPECT_TRUE(root.Exists("/hdd/keep.dat"));
}

}  // namespace
