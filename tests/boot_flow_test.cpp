// Whole boots on the simulated receiver: from the model file to the exit
// status, the saved configuration and the start script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/framebuffer.h"
#include "sim/remote.h"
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
