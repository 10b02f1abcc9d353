// The boot picture on the simulated video decoder: which file is played, the
// decoder's requests, the wait, and every way it can fail.
#include "app/boot_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/boot_model.h"
#include "input/rc.h"
#include "sim/device.h"
#include "sim/remote.h"
#include "tests/support/sim_machine.h"
#include "tests/support/sim_root.h"

namespace {

// The image folder passed to ShowBootPicture. The two candidate pictures lie beneath it at the
// fixed relative paths in kLogo and kBild, so each case chooses which exist by writing only those
// files.
const char kImage[] = "/hdd/tarvo/img1";
const std::string kLogo = std::string(kImage) + "/boot/bootlogo.mvi";
const std::string kBild = std::string(kImage) + "/root/platform/kernel/bild";

// The decoder's part of the log, in order.
std::vector<std::string> DecoderEvents() {
  // Keeps only the log lines for the stream input and the decoder, in the order they happened, so
  // a test can compare the whole sequence at once.
  std::vector<std::string> events;
  for (const std::string& e : LogEvents()) {
    // The spaces on both sides make the path match as a whole field, so a device whose name merely
    // begins with one of these paths is not picked up.
    if (e.find(" /dev/video ") != std::string::npos ||
        e.find(" /dev/dvb/card0/video0 ") != std::string::npos) {
      // Dropping the last field lets the expected events ignore it: "write /dev/video 128
      // <checksum>" becomes "write /dev/video 128".
      events.push_back(e.substr(0, e.rfind(' ')));  // without the value or checksum
    }
  }
  return events;
}

std::vector<std::string> PlayedEvents(size_t size) {
  // The decoder sequence expected for a played picture of size bytes: three decoder requests, the
  // picture written twice, a 128-byte write, then three more requests. For size 5, both picture
  // writes read "write /dev/video 5".
  std::string write = "write /dev/video " + std::to_string(size);
  return {"ioctl /dev/dvb/card0/video0 0x80046F19",
          "ioctl /dev/dvb/card0/video0 0x20006F22",
          "ioctl /dev/dvb/card0/video0 0x20006F16",
          write,
          write,
          "write /dev/video 128",
          "ioctl /dev/video 0x80046F02",
          "ioctl /dev/dvb/card0/video0 0x80046F1A",
          "ioctl /dev/video 0x80046F02"};
}

class BootPictureTest : public SimMachineTest {
 protected:
  void StartBox(int boxModel, SimOptions options, const std::string& keys = "") {
    std::string error;
    // Keys are optional. A parse failure is reported, but the start still goes ahead so the case's
    // remaining checks run.
    if (!keys.empty()) {
      EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    Start(options);
    // FileChoiceByModel sets this global to 0 or 1, and the file that ShowBootPicture picks
    // follows it.
    BoxModel = boxModel;
    // Opens the remote-control input, so a queued green key can end the wait in
    // WaitsSevenAndAHalfSecondsUnlessGreen.
    RcOpen(-1);
  }
  void StartBox(int boxModel, const std::string& keys = "") {
    StartBox(boxModel, root_.Options(), keys);
  }
  // What the decoder's input received, each write call's bytes.
  static const std::vector<std::vector<uint8_t>>& Written() {
    // One entry per write call on the simulated stream input, holding exactly the bytes that call
    // passed.
    return SimFindDevice("/dev/video")->writes;
  }
};

TEST_F(BootPictureTest, FileChoiceByModel) {
  using Content = std::optional<std::string>;  // none: no such file
  struct Case {
    int boxModel;
    Content logo;
    Content bild;
    Content played;  // none: nothing
  };
  // Exactly 4 << 20 = 4194304 bytes, which still plays. The third test grows the file to 4194305
  // bytes and expects it refused.
  const std::string largest(4 << 20, 'f');
  // Model 1 takes boot/bootlogo.mvi when it exists and otherwise falls back to bild. Model 0 plays
  // only bild, so a logo alone plays nothing there.
  const Case cases[] = {
      {1, "logo-frame", "bild-frame-x", "logo-frame"},
      {1, {}, "bild-frame-x", "bild-frame-x"},
      {1, "logo-frame", {}, "logo-frame"},
      {0, "logo-frame", "bild-frame-x", "bild-frame-x"},
      {0, "logo-frame", {}, {}},
      {1, {}, {}, {}},
      // Read whole all the same: two writes of nothing, then the zeros.
      {0, {}, "", ""},
      {0, {}, largest, largest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.boxModel) +
                 (c.logo ? " logo of " + std::to_string(c.logo->size()) : "") +
                 (c.bild ? " bild of " + std::to_string(c.bild->size()) : ""));
    // A fresh root per case keeps files from earlier cases out of this one.
    SimRoot root;
    if (c.logo) root.Write(kLogo, *c.logo);
    if (c.bild) root.Write(kBild, *c.bild);
    StartBox(c.boxModel, root.Options());
    EXPECT_EQ(ShowBootPicture(kImage), c.played ? 0 : -1);
    if (!c.played) {
      EXPECT_TRUE(DecoderEvents().empty());
      continue;
    }
    const std::string& picture = *c.played;
    EXPECT_EQ(DecoderEvents(), PlayedEvents(picture.size()));
    std::vector<uint8_t> bytes(picture.begin(), picture.end());
    // ASSERT rather than EXPECT, so the three indexed reads below stay in range.
    ASSERT_EQ(Written().size(), 3u);
    EXPECT_EQ(Written()[0], bytes);
    EXPECT_EQ(Written()[1], bytes);
    // The third write is 128 zero bytes whatever the picture, including the empty one.
    EXPECT_EQ(Written()[2], std::vector<uint8_t>(128, 0));
    // Source 1, autoflush off, blank off, autoflush on: all passed by value.
    std::vector<std::string> values;
    // rfind with position 0 is a prefix test. Every /dev/video request counts, plus the two named
    // decoder requests, and the value kept is the last field of each line.
    for (const std::string& e : LogEvents()) {
      if (e.rfind("ioctl /dev/video", 0) == 0 || e.find("0x80046F19") != std::string::npos ||
          e.find("0x80046F1A") != std::string::npos) {
        values.push_back(e.substr(e.rfind(' ') + 1));
      }
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1", "0", "0", "1"}));
    // 7500 * 1000 microseconds is 7.5 seconds on the simulated clock, so the call returns only
    // after the full wait.
    EXPECT_GE(SimNowMicros(), 7500 * 1000) << "the picture stays until the wait ends";
  }
}

TEST_F(BootPictureTest, WaitsSevenAndAHalfSecondsUnlessGreen) {
  struct Case {
    const char* keys;
    int64_t endsBeforeMs;
    int64_t endsAfterMs;
  };
  // A green key at 1000 ms ends the wait within the next 100 ms. Other keys leave the full 7.5
  // seconds, just as no key does.
  const Case cases[] = {
      {"", 7600, 7500},
      {"1000:green", 1100, 1000},
      {"1000:ok,2000:red,3000:down", 7600, 7500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    root_.Write(kBild, "frame");
    StartBox(1, c.keys);
    EXPECT_EQ(ShowBootPicture(kImage), 0);
    EXPECT_LT(SimNowMicros() / 1000, c.endsBeforeMs);
    EXPECT_GE(SimNowMicros() / 1000, c.endsAfterMs);
  }
}

TEST_F(BootPictureTest, NothingReachesTheDecoderUnlessThePictureIsReadWhole) {
  struct Case {
    const char* what;
    void (*setUp)(const SimRoot& root, SimOptions* options);
    const char* error;
  };
  const Case cases[] = {
      {"no memory",
       [](const SimRoot& r, SimOptions* o) {
         r.Write(kBild, std::string(1000, 'p'));
         // With a 1000-byte picture, a limit of 1099 makes the allocation fail, which produces the
         // expected message.
         o->allocLimit = 1099;
       },
       "No memory for I-Frame\n"},
      // A still frame is far smaller; reading more could cost the receiver its memory.
      {"larger than 4 MiB",
       [](const SimRoot& r, SimOptions*) {
         r.Write(kBild, "");
         // truncate makes the file one byte over 4 MiB (4194305 bytes) without writing any data;
         // the message repeats that figure.
         ASSERT_EQ(truncate(r.Host(kBild).c_str(), (4 << 20) + 1), 0);
       },
       "Boot picture /hdd/tarvo/img1/root/platform/kernel/bild is 4194305 bytes, more than 4 MiB: "
       "not shown\n"},
      // Not a regular file: nothing to read whole, and a FIFO would block the open.
      {"a folder", [](const SimRoot& r, SimOptions*) { r.MakeDir(kBild); }, ""},
      {"a FIFO",
       [](const SimRoot& r, SimOptions*) {
         r.MakeDir(std::string(kImage) + "/root/platform/kernel");
         ASSERT_EQ(mkfifo(r.Host(kBild).c_str(), 0644), 0);
       },
       ""},
      {"a link to a FIFO",
       [](const SimRoot& r, SimOptions*) {
         r.MakeDir(kImage);
         ASSERT_EQ(mkfifo(r.Host(std::string(kImage) + "/pipe").c_str(), 0644), 0);
         r.Link(kBild, std::string(kImage) + "/pipe");
       },
       ""},
      {"a device",
       [](const SimRoot& r, SimOptions*) {
         r.MakeDir(std::string(kImage) + "/root/platform/kernel");
         ASSERT_EQ(mknod(r.Host(kBild).c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
       },
       ""},
      {"no stream input",
       [](const SimRoot& r, SimOptions* o) {
         r.Write(kBild, "frame");
         o->absent.push_back("/dev/video");
       },
       "DevVideo: No such file or directory\n"},
      {"no decoder",
       [](const SimRoot& r, SimOptions* o) {
         r.Write(kBild, "frame");
         o->absent.push_back("/dev/dvb/card0/video0");
       },
       "Fdv: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRoot root;
    SimOptions options = root.Options();
    c.setUp(root, &options);
    StartBox(0, options);
    // Capture starts before the call so every message is compared. An empty expected string means
    // the refusal is silent.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowBootPicture(kImage), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    EXPECT_TRUE(Written().empty());
    // Less than 1 ms of simulated time passes: a refused picture skips the 7.5-second wait.
    EXPECT_LT(SimNowMicros(), 1000) << "no wait without a picture";
  }
}

TEST_F(BootPictureTest, FailingRequestsAreReportedAndThePictureStillPlays) {
  SimOptions options = root_.Options();
  root_.Write(kBild, "frame");
  for (const char* request : {"0x80046F19", "0x20006F22", "0x20006F16", "0x80046F1A"}) {
    options.fail.emplace_back("/dev/dvb/card0/video0", request);
  }
  options.fail.emplace_back("/dev/video", "0x80046F02");
  StartBox(0, options);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowBootPicture(kImage), 0);
  // Five failing requests give six messages, because the /dev/video request is issued twice (see
  // PlayedEvents). Each failure is printed in call order, and none stops the playing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vSELECT_SOURCE: Invalid argument\nvCLEAR_BUFFER: Invalid argument\n"
            "vVIDEO_PLAY: Invalid argument\nvSET_AUTOFLUSH 0: Invalid argument\n"
            "vSET_BLANK: Invalid argument\nvVIDEO_SET_AUTOFLUSH 1: Invalid argument\n");
  EXPECT_EQ(Written().size(), 3u);
}

}  // namespace
