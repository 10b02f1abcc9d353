// The start script /tmp/tvo: its lines for each medium and model, what a
// hostile folder name does to it, and that it appears whole or not at all.
#include "app/start_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "input/rc.h"
#include "sim/remote.h"
#include "tests/support/script_sandbox.h"
#include "tests/support/sim_machine.h"

namespace {

// Entries 1-2 on CF, 3-4 on USB, 5-6 on the hard disk, 7-8 on NFS.
void FillTable(const char* name) {
  BootEntryTableReset();
  for (int i = 1; i <= 8; i++) snprintf(bootEntries.entries[i], 28, "%s", name);
  bootEntries.lastIndex = 8;
  bootEntries.usbStart = 3;
  bootEntries.hddStart = 5;
  bootEntries.nfsStart = 7;
  bootEntries.cfFound = bootEntries.usbFound = bootEntries.hddFound = bootEntries.nfsFound = 1;
}

class StartScriptTest : public SimMachineTest {
 protected:
  void StartBox(int boxModel, const char* name, SimOptions options) {
    Start(options);
    ConfigLoad("");
    bootSettings.pictureOff = 1;
    BoxModel = boxModel;
    FillTable(name);
    for (const char* folder :
         {"/mnt/cf/tarvo/", "/mnt/usb/tarvo/", "/hdd/tarvo/", "/mnt/nfs/tarvo/"}) {
      root_.MakeDir(folder + std::string(name));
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
    EXPECT_EQ(HandOff(c.index), -1);
    EXPECT_EQ(root_.Read("/tmp/tvo"), c.script);
    EXPECT_EQ(root_.Mode("/tmp/tvo"), 0755u);
    EXPECT_FALSE(root_.Exists("/tmp/tvo.new"));
    EXPECT_EQ(SimRemoteOpenCount(), 0) << "the remote control is closed";
    EXPECT_EQ(SimLog().back().substr(SimLog().back().find(' ') + 1), "sh chmod 755 /tmp/tvo");
  }
}

TEST_F(StartScriptTest, ANotFoundMediumFallsThroughToTheNextTest) {
  StartBox(0, "img1");
  bootEntries.hddFound = 0;
  EXPECT_EQ(HandOff(5), -1);
  EXPECT_NE(root_.Read("/tmp/tvo").find("chroot /mnt/usb/tarvo/img1 ../go\n"), std::string::npos);
}

TEST_F(StartScriptTest, AnEntryThatIsNoFolderBootsTheFlashFirmware) {
  struct Case {
    const char* name;
    void (*layOut)(const SimRoot& root);
  };
  const Case cases[] = {
      {"a-file", [](const SimRoot& r) { r.Write("/mnt/usb/tarvo/a-file", "not an image\n"); }},
      {"gone", [](const SimRoot&) {}},
      {"a-link-to-a-file",
       [](const SimRoot& r) {
         r.Write("/mnt/usb/notes", "x\n");
         r.Link("/mnt/usb/tarvo/a-link-to-a-file", "/mnt/usb/notes");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBox(1, "img1");
    c.layOut(root_);
    snprintf(bootEntries.entries[3], 28, "%s", c.name);
    EXPECT_EQ(HandOff(3), 0);
    EXPECT_FALSE(root_.Exists("/tmp/tvo"));
    EXPECT_EQ(SimRemoteOpenCount(), 0);
  }
}

TEST_F(StartScriptTest, AScriptThatCannotBeWrittenWholeIsNotThere) {
  struct Case {
    const char* what;
    void (*fault)(SimOptions*);
  };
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
    EXPECT_EQ(HandOff(3), 0);
    EXPECT_FALSE(root_.Exists("/tmp/tvo"));
    EXPECT_FALSE(root_.Exists("/tmp/tvo.new"));
    EXPECT_EQ(SimRemoteOpenCount(), 0);
  }
}

TEST_F(StartScriptTest, HostileNamesReachTheCommandsAsOneArgumentUnchanged) {
  const char* names[] = {"a b",   "x;reboot", "$(id)", "q'uote", "`id`", "-rf", "a*",
                         "a|b&c", "x\"y\"",   "~root", "a\\b",   "\r",   "#x",  "img.1+2,x=y@z%"};
  int runs = 0;
  for (const char* name : names) {
    for (int boxModel : {1, 0}) {
      SCOPED_TRACE(std::string(name) + (boxModel ? " DM7020" : " other model"));
      StartBox(boxModel, name);
      ASSERT_EQ(HandOff(3), -1);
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
