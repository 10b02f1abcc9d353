// The start script /tmp/tvo: its lines for each medium and model, what a
// hostile folder name does to it, and that it appears whole or not at all.
#include "app/start_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "input/rc.h"
#include "sim/device.h"
#include "sim/remote.h"
#include "tests/support/script_sandbox.h"
#include "tests/support/sim_machine.h"
#include "tests/support/test_image.h"

namespace {

// Entries 1-2 on CF, 3-4 on USB, 5-6 on the hard disk, 7-8 on NFS.
void FillTable(const char* name) {
  // Entries 1 to 8 get the same name, cut by snprintf at 27 characters. Each medium's range starts
  // at index 3, 5 or 7 (CF starts at 1), and every medium is marked found.
  BootEntryTableReset();
  for (int i = 1; i <= 8; i++) snprintf(bootEntries.entries[i], 28, "%s", name);
  bootEntries.lastIndex = 8;
  bootEntries.usbStart = 3;
  bootEntries.hddStart = 5;
  bootEntries.nfsStart = 7;
  bootEntries.cfFound = bootEntries.usbFound = bootEntries.hddFound = bootEntries.nfsFound = true;
}

class StartScriptTest : public SimMachineTest {
 protected:
  // Starts a fresh machine, then loads config before setting the model and table. The boot picture
  // is off unless a test turns it back on. A startable image is laid out in each medium's tarvo
  // folder, and the remote is opened last so tests can see that HandOff closes it.
  void StartBox(int boxModel, const char* name, SimOptions options) {
    Start(options);
    ConfigLoad("");
    bootSettings.pictureOff = true;
    BoxModel = boxModel;
    FillTable(name);
    for (const char* folder :
         {"/mnt/cf/tarvo/", "/mnt/usb/tarvo/", "/hdd/tarvo/", "/mnt/nfs/tarvo/"}) {
      LayOutStartableImage(root_, folder + std::string(name));
    }
    RcOpen(-1);
  }
  void StartBox(int boxModel, const char* name) { StartBox(boxModel, name, root_.Options()); }
};

TEST_F(StartScriptTest, LinesForEachMediumAndModel) {
  struct Case {
    int boxModel;
    int32_t index;
    const char* script;
  };
  // Model 1 cleans the image's module files, mounts devfs and execs /sbin/init with "$*". Model 0
  // kills the listed services and runs ../go. The line after the blank one names the three media
  // other than the chosen one: index 3 and 4 use USB, 1 uses CF, 6 uses the hard disk and 7 uses
  // NFS.
  const Case cases[] = {
      {1, 3,
       "#!/bin/sh\n\n:  unt /hdd /mnt/cf /mnt/nfs\n"
       "rm -f /mnt/usb/tarvo/img1/lib/modules/$(uname -r)/.*\n"
       "mount -n -t devfs none /mnt/usb/tarvo/img1/dev\n"
       "rm -f /tmp/tvo\n"
       "exec chroot /mnt/usb/tarvo/img1 /sbin/init \"$*\"\n"},
      {0, 4,
       "#!/bin/sh\n\n:  unt /hdd /mnt/cf /mnt/nfs\n"
       "killall -9 rcS init smbd nmbd inetd\n"
       "rm -f /tmp/tvo\n"
       "chroot /mnt/usb/tarvo/img1 ../go\n"},
      {0, 1,
       "#!/bin/sh\n\n:  unt /hdd /mnt/usb /mnt/nfs\n"
       "killall -9 rcS init smbd nmbd inetd\nrm -f /tmp/tvo\nchroot /mnt/cf/tarvo/img1 ../go\n"},
      {0, 6,
       "#!/bin/sh\n\n:  unt /mnt/usb /mnt/cf /mnt/nfs\n"
       "killall -9 rcS init smbd nmbd inetd\nrm -f /tmp/tvo\nchroot /hdd/tarvo/img1 ../go\n"},
      // The hard disk's test holds too, but the NFS range comes first.
      {1, 7,
       "#!/bin/sh\n\n:  unt /hdd /mnt/usb /mnt/cf\n"
       "rm -f /mnt/nfs/tarvo/img1/lib/modules/$(uname -r)/.*\n"
       "mount -n -t devfs none /mnt/nfs/tarvo/img1/dev\n"
       "rm -f /tmp/tvo\n"
       "exec chroot /mnt/nfs/tarvo/img1 /sbin/init \"$*\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    StartBox(c.boxModel, "img1");
    // The script is written with mode 0755 and no tvo.new is left behind. Its last logged event is
    // the chmod command.
    EXPECT_TRUE(HandOff(c.index));
    EXPECT_EQ(root_.Read("/tmp/tvo"), c.script);
    EXPECT_EQ(root_.Mode("/tmp/tvo"), 0755u);
    EXPECT_FALSE(root_.Exists("/tmp/tvo.new"));
    EXPECT_EQ(SimRemoteOpenCount(), 0) << "the remote control is closed";
    // Drops the time before the first space so only the event is compared.
    EXPECT_EQ(SimLog().back().substr(SimLog().back().find(' ') + 1), "sh chmod 755 /tmp/tvo");
  }
}

TEST_F(StartScriptTest, ANotFoundMediumFallsThroughToTheNextTest) {
  StartBox(0, "img1");
  // With the hard disk marked not found, index 5 is taken by the USB test, since 5 ≥ usbStart 3.
  bootEntries.hddFound = false;
  EXPECT_TRUE(HandOff(5));
  EXPECT_NE(root_.Read("/tmp/tvo").find("chroot /mnt/usb/tarvo/img1 ../go\n"), std::string::npos);
}

// No script, no picture, the remote closed, and one line saying why: on
// standard error and appended to /tmp/tarvo.log.
TEST_F(StartScriptTest, AnImageThatCannotStartBootsTheFlashFirmware) {
  struct Case {
    const char* name;
    int boxModel;
    void (*layOut)(const SimRoot& root);
    const char* reason;
    const char* shownName = nullptr;  // when it differs from the name
  };
  // Entry 3 gets each case's faulty image in turn. In the last case the shown name escapes the
  // quote as \" and control or non-ASCII bytes as \xNN, so ESC becomes \x1b, CR becomes \x0d and ä
  // becomes \xc3\xa4, while "[2J" is kept.
  const Case cases[] = {
      {"a-file", 1, [](const SimRoot& r) { r.Write("/mnt/usb/tarvo/a-file", "not an image\n"); },
       "/mnt/usb/tarvo/a-file is not a folder"},
      {"gone", 1, [](const SimRoot&) {}, "/mnt/usb/tarvo/gone is missing"},
      {"a-link-to-a-file", 1,
       [](const SimRoot& r) {
         r.Write("/mnt/usb/notes", "x\n");
         r.Link("/mnt/usb/tarvo/a-link-to-a-file", "/mnt/usb/notes");
       },
       "/mnt/usb/tarvo/a-link-to-a-file is not a folder"},
      {"kids-profile", 1,
       [](const SimRoot& r) {
         LayOutStartableImage(r, "/mnt/usb/tarvo/kids-profile");
         r.Write("/mnt/usb/tarvo/kids-profile/boot/bootlogo.mvi", "picture");
         // The new init links to /bin/busybox, which exists in the root but not inside the image,
         // so the link is checked within the image.
         unlink(r.Host("/mnt/usb/tarvo/kids-profile/sbin/init").c_str());
         r.Link("/mnt/usb/tarvo/kids-profile/sbin/init", "/bin/busybox");
         WriteFile(r, "/bin/busybox", ElfProgram(), 0755);
       },
       "/sbin/init -> /bin/busybox is missing inside the image"},
      {"no-go", 0,
       [](const SimRoot& r) {
         LayOutStartableImage(r, "/mnt/usb/tarvo/no-go");
         r.Write("/mnt/usb/tarvo/no-go/root/platform/kernel/bild", "picture");
         unlink(r.Host("/mnt/usb/tarvo/no-go/go").c_str());
       },
       "/go is missing inside the image"},
      {"text-without-a-shell", 0,
       [](const SimRoot& r) {
         WriteFile(r, "/mnt/usb/tarvo/text-without-a-shell/go", "echo started\n", 0755);
       },
       "/go has no #! line, so chroot runs it with the image's /bin/sh, which is missing inside "
       "the image"},
      {"for-a-pc", 1,
       [](const SimRoot& r) {
         // 62 is the ELF machine number for x86-64.
         WriteFile(r, "/mnt/usb/tarvo/for-a-pc/sbin/init", ElfProgram({64, false, "", 62}), 0755);
       },
       "/sbin/init is built for x86-64, not for this receiver's 32-bit PowerPC"},
      {"say \"hi\"\x1b[2J\r\xc3\xa4", 1,
       [](const SimRoot& r) { r.MakeDir("/mnt/usb/tarvo/say \"hi\"\x1b[2J\r\xc3\xa4"); },
       "/sbin/init is missing inside the image", "say \\\"hi\\\"\\x1b[2J\\x0d\\xc3\\xa4"},
  };
  std::string log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBox(c.boxModel, "img1");
    // The picture is turned on so the test can see that a failed hand-off shows none.
    bootSettings.pictureOff = false;
    c.layOut(root_);
    snprintf(bootEntries.entries[3], 28, "%s", c.name);
    std::string line = std::string("tarvo: image \"") + (c.shownName ? c.shownName : c.name) +
                       "\" cannot start: " + c.reason + "\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(HandOff(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    // The log file keeps its lines across restarts, so it grows by one line per case.
    log += line;
    EXPECT_EQ(root_.Read("/tmp/tarvo.log"), log) << "one line more for each";
    EXPECT_FALSE(root_.Exists("/tmp/tvo"));
    EXPECT_TRUE(SimFindDevice("/dev/video")->writes.empty()) << "no boot picture";
    EXPECT_EQ(SimRemoteOpenCount(), 0);
  }
}

// chroot runs a launcher the kernel cannot run with the image's /bin/sh: such
// an image boots, and nothing is said about it.
TEST_F(StartScriptTest, ALauncherTheKernelCannotRunStartsWithTheImagesShell) {
  for (int boxModel : {0, 1}) {
    SCOPED_TRACE(boxModel);
    StartBox(boxModel, "img1");
    // Model 1 starts /sbin/init and model 0 starts /go. Each is replaced by text the kernel cannot
    // run: "#!" with no interpreter for model 1, and no "#!" line for model 0.
    const char* launcher = boxModel == 1 ? "/sbin/init" : "/go";
    const std::string image = "/mnt/usb/tarvo/img1";
    unlink(root_.Host(image + launcher).c_str());
    WriteFile(root_, image + launcher, boxModel == 1 ? "#!\necho started\n" : "echo started\n",
              0755);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(HandOff(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(root_.Exists("/tmp/tvo"));
    EXPECT_FALSE(root_.Exists("/tmp/tarvo.log"));
  }
}

TEST_F(StartScriptTest, ALogThatCannotBeWrittenChangesNothing) {
  for (const char* fault : {"readonly", "full"}) {
    SCOPED_TRACE(fault);
    SimOptions options = root_.Options();
    // 'r' makes the log read-only; otherwise /tmp has 10 bytes of room, less than the message.
    if (fault[0] == 'r') {
      options.readonly.push_back("/tmp/tarvo.log");
    } else {
      options.diskLimits.push_back({"/tmp", 10});
    }
    StartBox(1, "img1", options);
    snprintf(bootEntries.entries[3], 28, "%s", "no-image");
    root_.MakeDir("/mnt/usb/tarvo/no-image");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(HandOff(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarvo: image \"no-image\" cannot start: /sbin/init is missing inside the image\n");
    // The read-only log stays empty, and the full disk holds at most its 10 bytes.
    EXPECT_LE(root_.Read("/tmp/tarvo.log").size(), fault[0] == 'r' ? 0u : 10u);
    EXPECT_EQ(SimRemoteOpenCount(), 0);
    EXPECT_EQ(SimBadCloses(), 0);
  }
}

TEST_F(StartScriptTest, AScriptThatCannotBeWrittenWholeIsNotThere) {
  struct Case {
    const char* what;
    void (*fault)(SimOptions*);
  };
  // Makes all of /tmp, only the temporary name, or only the final name read-only. In each case
  // neither file may remain.
  const Case cases[] = {
      {"/tmp read-only", [](SimOptions* o) { o->readonly.push_back("/tmp"); }},
      {"temporary file refused", [](SimOptions* o) { o->readonly.push_back("/tmp/tvo.new"); }},
      {"rename refused", [](SimOptions* o) { o->readonly.push_back("/tmp/tvo"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimOptions options = root_.Options();
    c.fault(&options);
    StartBox(1, "img1", options);
    EXPECT_FALSE(HandOff(3));
    EXPECT_FALSE(root_.Exists("/tmp/tvo"));
    EXPECT_FALSE(root_.Exists("/tmp/tvo.new"));
    EXPECT_EQ(SimRemoteOpenCount(), 0);
  }
}

TEST_F(StartScriptTest, HostileNamesReachTheCommandsAsOneArgumentUnchanged) {
  // The names hold spaces, shell metacharacters, every kind of quote, a leading dash, a glob, a
  // backslash, a CR and a comment sign.
  const char* names[] = {"a b",   "x;reboot", "$(id)", "q'uote", "`id`", "-rf", "a*",
                         "a|b&c", "x\"y\"",   "~root", "a\\b",   "\r",   "#x",  "img.1+2,x=y@z%"};
  int runs = 0;
  for (const char* name : names) {
    for (int boxModel : {1, 0}) {
      SCOPED_TRACE(std::string(name) + (boxModel ? " DM7020" : " other model"));
      StartBox(boxModel, name);
      ASSERT_TRUE(HandOff(3));
      std::string script = root_.Read("/tmp/tvo");
      std::string dir = root_.Dir() + "/run" + std::to_string(runs++);
      mkdir(dir.c_str(), 0755);
      EXPECT_EQ(RunWithStandIns(script, dir), 0);
      EXPECT_EQ(StandInRecord(dir, "errors"), "");
      std::string root = std::string("/mnt/usb/tarvo/") + name;
      if (boxModel == 1) {
        EXPECT_EQ(StandInRecord(dir, "chroot"), root + "\n/sbin/init\narg1 arg 2\n");
        EXPECT_EQ(StandInRecord(dir, "rm"),
                  "-f\n" + root + "/lib/modules/2.6.12/.*\n-f\n/tmp/tvo\n");
        EXPECT_EQ(StandInRecord(dir, "mount"), "-n\n-t\ndevfs\nnone\n" + root + "/dev\n");
      } else {
        EXPECT_EQ(StandInRecord(dir, "chroot"), root + "\n../go\n");
        EXPECT_EQ(StandInRecord(dir, "rm"), "-f\n/tmp/tvo\n");
        EXPECT_EQ(StandInRecord(dir, "killall"), "-9\nrcS\ninit\nsmbd\nnmbd\ninetd\n");
      }
      // Plain names give exactly the lines of an ordinary name.
      bool plain = strspn(name, "abcdefghijklmnopqrstuvwxyz0123456789._+-/:,=@%") == strlen(name);
      EXPECT_EQ(script.find('\'') == std::string::npos, plain) << script;
    }
  }
}

}  // namespace
