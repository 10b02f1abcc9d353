// Discovery on simulated media: which entries it finds, where each medium's
// range starts, the flash entry's label, the hard disk in the CompactFlash
// slot, and NFS.
#include "app/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "input/rc.h"
#include "tests/support/sim_machine.h"

namespace {

// The CompactFlash slot of a DM7020.
const char kCf7020[] = "/dev/ide/host1/bus0/target0/lun0/disc";
// On other models the slot and the first hard disk share this device, as kHdd0 shows. Discovery
// tells them apart by the size in its ".size" file: 20000000 KiB is still a card, and 39062500 KiB
// is a disk.
const char kCfOther[] = "/dev/ide/host0/bus0/target0/lun0/disc";
const char kUsb[] = "/dev/scsi/host0/bus0/target0/lun0/disc";
const char kHdd0[] = "/dev/ide/host0/bus0/target0/lun0/disc";
// Target 1 serves as the hard disk on other models when the slot holds a card.
const char kHdd1[] = "/dev/ide/host0/bus0/target1/lun0/disc";

// A medium with these image folders in its tarvo folder (none: no tarvo folder).
void Medium(const SimRoot& root, const std::string& device, std::vector<std::string> images,
            const char* sizeKiB = nullptr, bool withTarvo = true) {
  // The device path doubles as the folder the medium's contents appear in. A tarvo folder holds
  // one folder per image, and a size in KiB goes to "<device>.size" when given.
  root.MakeDir(device);
  if (withTarvo) root.MakeDir(device + "/tarvo");
  for (const std::string& image : images) root.MakeDir(device + "/tarvo/" + image);
  if (sizeKiB != nullptr) root.Write(device + ".size", sizeKiB);
}

// Entry 0 is the flash entry, so the list starts at 1 and ends at lastIndex.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (int i = 1; i <= bootEntries.lastIndex; i++) names.push_back(bootEntries.entries[i]);
  return names;
}

// An event must match a logged one exactly, so shell commands are checked word for word.
bool Logged(const std::string& event) {
  std::vector<std::string> events = LogEvents();
  return std::find(events.begin(), events.end(), event) != events.end();
}

class DiscoveryTest : public SimMachineTest {
 protected:
  SimRoot& Root() { return root_; }
  // A receiver of that model with its mount points; the configuration's defaults.
  void LayOut(const char* model) {
    root_.Write("/proc/bus/dreambox", model);
    for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd"}) root_.MakeDir(dir);
  }
  // Starts the machine and runs discovery as the program's flow would.
  int Run(SimOptions options, const char* lastImage = "FlashImage") {
    Start(options);
    char configPath[kConfigPathSize];
    DetectModel(configPath);
    RcOpen(-1);
    ConfigLoad("");
    snprintf(bootSettings.imageName, sizeof bootSettings.imageName, "%s", lastImage);
    return Discover();
  }
  int Run() { return Run(root_.Options()); }
};

// Each medium takes a range in order: card, USB, disk, then NFS. A start is the index after the
// previous medium's entries, and an empty range starts where the next does. In "every medium" the
// card holds 1–2 (cf-a, cf-b, sorted), USB starts at 3 and the disk at 4. nfsStart is 7, one past
// the last entry. usb-1 is entry 3, so the default is 3. When the recorded name is found nowhere,
// the default is 0.
TEST_F(DiscoveryTest, MediaFillTheirRanges) {
  struct Case {
    const char* what;
    const char* model;
    void (*media)(const SimRoot&);
    const char* lastImage;
    std::vector<std::string> entries;
    int32_t usbStart, hddStart, nfsStart;
    bool cfFound, usbFound, hddFound;
    int32_t defaultIndex;
  };
  const Case cases[] = {
      {"no media", "type=DM7020\n", [](const SimRoot&) {}, "x", {}, 1, 1, 1, 0, 0, 0, 0},
      {"every medium",
       "type=DM7020\n",
       [](const SimRoot& r) {
         Medium(r, kCf7020, {"cf-b", "cf-a"});
         Medium(r, kUsb, {"usb-1"});
         Medium(r, kHdd0, {"hd-2", "hd-1", "hd-3"});
       },
       "usb-1",
       {"cf-a", "cf-b", "usb-1", "hd-1", "hd-2", "hd-3"},
       3,
       4,
       7,
       1,
       1,
       1,
       3},
      {"an empty tarvo folder is found but holds no range",
       "type=DM7020\n",
       [](const SimRoot& r) {
         Medium(r, kUsb, {});
         Medium(r, kHdd0, {"hd-1"});
       },
       "hd-1",
       {"hd-1"},
       1,
       1,
       2,
       0,
       1,
       1,
       1},
      {"a medium without a tarvo folder is not found",
       "type=DM7020\n",
       [](const SimRoot& r) { Medium(r, kUsb, {}, nullptr, false); },
       "x",
       {},
       1,
       1,
       1,
       0,
       0,
       0,
       0},
      {"the last entry of the recorded name wins",
       "type=DM7020\n",
       [](const SimRoot& r) {
         Medium(r, kUsb, {"same", "usb-2"});
         Medium(r, kHdd0, {"same"});
       },
       "same",
       {"same", "usb-2", "same"},
       1,
       3,
       4,
       0,
       1,
       1,
       3},
      {"another model: a small card stays, the disk is target 1",
       "type=DM800\n",
       [](const SimRoot& r) {
         Medium(r, kCfOther, {"card-1"}, "1000000");
         Medium(r, kHdd1, {"disk-1"});
       },
       "x",
       {"card-1", "disk-1"},
       2,
       2,
       3,
       1,
       0,
       1,
       0},
      {"another model: a 40 GB disk in the slot is the hard disk",
       "type=DM800\n",
       [](const SimRoot& r) {
         // 39062500 KiB in the slot makes it the hard disk, and kHdd1 is then not read, so "never"
         // is not listed.
         Medium(r, kHdd0, {"disk-1"}, "39062500");
         Medium(r, kHdd1, {"never"});
       },
       "x",
       {"disk-1"},
       1,
       1,
       2,
       0,
       0,
       1,
       0},
      {"another model: 2 TiB and more is a disk too",
       "type=DM800\n",
       [](const SimRoot& r) { Medium(r, kHdd0, {"disk-1"}, "2147483648"); },
       "x",
       {"disk-1"},
       1,
       1,
       2,
       0,
       0,
       1,
       0},
      {"another model: 20000000 KiB is still a card",
       "type=DM800\n",
       [](const SimRoot& r) { Medium(r, kCfOther, {"card-1"}, "20000000"); },
       "x",
       {"card-1"},
       2,
       2,
       2,
       1,
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A root of its own per case, so no media carry over between cases.
    SimRoot root;
    root.Write("/proc/bus/dreambox", c.model);
    for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd"}) root.MakeDir(dir);
    c.media(root);
    ASSERT_EQ(Run(root.Options(), c.lastImage), 1);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(bootEntries.usbStart, c.usbStart);
    EXPECT_EQ(bootEntries.hddStart, c.hddStart);
    EXPECT_EQ(bootEntries.nfsStart, c.nfsStart);
    EXPECT_EQ(bootEntries.cfFound, c.cfFound);
    EXPECT_EQ(bootEntries.usbFound, c.usbFound);
    EXPECT_EQ(bootEntries.hddFound, c.hddFound);
    EXPECT_FALSE(bootEntries.nfsFound);
    EXPECT_EQ(bootEntries.defaultIndex, c.defaultIndex);
    // Discovery leaves none of its listing files in /tmp behind.
    for (const char* listing : {"/tmp/rc0", "/tmp/rc1", "/tmp/rc2", "/tmp/rc4", "/tmp/rcf"}) {
      EXPECT_FALSE(root.Exists(listing)) << listing;
    }
  }
}

// On a model other than the DM7020, a disk found in the slot is unmounted from /mnt/cf before
// /hdd, its card listing never runs, and the disk is mounted at /hdd as a whole disc or as its
// first partition.
TEST_F(DiscoveryTest, DiskInTheCompactFlashSlotIsUnmountedAndTheHardDiskRemounted) {
  LayOut("type=DM800\n");
  Medium(Root(), kHdd0, {"disk-1"}, "39062500");
  Run();
  std::vector<std::string> events = LogEvents();
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e); };
  // The pointer comparisons work because events come in log order; the first find pins the df
  // check to the log.
  ASSERT_NE(at("sh df | grep /cf"), events.end());
  EXPECT_LT(at("sh df | grep /cf"), at("sh umount /mnt/cf"));
  EXPECT_LT(at("sh umount /mnt/cf"), at("sh umount /hdd"));
  EXPECT_FALSE(Logged("sh [ -d /mnt/cf/tarvo ] && ls -1 /mnt/cf/tarvo > /tmp/rc4"));
  EXPECT_TRUE(
      Logged("sh mount /dev/ide/host0/bus0/target0/lun0/disc /hdd || "
             "mount /dev/ide/host0/bus0/target0/lun0/part1 /hdd"));
}

// Even a disk-sized medium in a DM7020's slot is listed as a card, with no df check and no
// unmounting of /hdd.
TEST_F(DiscoveryTest, TheDm7020NeverTestsItsCompactFlashSlot) {
  LayOut("type=DM7020\n");
  Medium(Root(), kCf7020, {"card-1"}, "39062500");
  Run();
  EXPECT_FALSE(Logged("sh df | grep /cf"));
  EXPECT_FALSE(Logged("sh umount /hdd"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"card-1"});
  EXPECT_TRUE(
      Logged("sh mount /dev/ide/host0/bus0/target0/lun0/disc /hdd || "
             "mount /dev/ide/host0/bus0/target0/lun0/part1 /hdd"));
}

// Kept: the 27-character name, "cr\r", "ok-1", and the "x" that ls prints from the name with line
// feeds, whose "." and ".." lines are dropped. Skipped: the 28- and 200-character names and the
// one with a tab. The default is 1 because the recorded name is the 27 a's.
TEST_F(DiscoveryTest, NamesThatCannotBeStoredWholeAreSkipped) {
  LayOut("type=DM7020\n");
  std::string name27(27, 'a');
  // ls writes a line feed in a name as it is: "x\n.\n.." lists as "x", "." and "..".
  // "x" names no folder, which the hand-off finds out.
  std::vector<std::string> images = {
      name27,    name27.substr(1) + "bc", std::string(200, 'c'), "tab\there", "cr\r", "ok-1",
      "x\n.\n.."};
  Medium(Root(), kUsb, images);
  Run(Root().Options(), name27.c_str());
  EXPECT_EQ(Entries(), (std::vector<std::string>{name27, "cr\r", "ok-1", "x"}));
  EXPECT_EQ(bootEntries.defaultIndex, 1);
}

// Only 98 entries fit. The 200 card images fill them up to "ci097", so USB, disk and NFS all start
// at 99 with empty ranges. usbFound stays true, and the recorded "ui000" was left out, so no entry
// is the default.
TEST_F(DiscoveryTest, AtMost98ImagesAreKept) {
  LayOut("type=DM7020\n");
  std::vector<std::string> cf, usb, hdd;
  for (int i = 0; i < 200; i++) {
    char name[16];
    snprintf(name, sizeof name, "i%03d", i);
    cf.push_back(std::string("c") + name);
    usb.push_back(std::string("u") + name);
    if (i < 100) hdd.push_back(std::string("h") + name);
  }
  Medium(Root(), kCf7020, cf);
  Medium(Root(), kUsb, usb);
  Medium(Root(), kHdd0, hdd);
  Run(Root().Options(), "ui000");
  EXPECT_EQ(bootEntries.lastIndex, 98);
  EXPECT_STREQ(bootEntries.entries[98], "ci097");
  EXPECT_EQ(bootEntries.usbStart, 99);
  EXPECT_EQ(bootEntries.hddStart, 99);
  EXPECT_EQ(bootEntries.nfsStart, 99);
  EXPECT_TRUE(bootEntries.usbFound);
  EXPECT_EQ(bootEntries.defaultIndex, 0) << "an image left out is never the default";
}

// The label is the model after "type=", then "FlashImage", then the kernel release. A model line
// without "type=" gives an empty model. The model is cut to 14 characters and the whole label to
// 27, as in "DM7020-abcdefg FlashImage 2". skipPicture is set only for 2.4.20 on a DM7020; neither
// 2.4.20-dm on a DM800 nor 2.4.2 on a DM7020 sets it.
TEST_F(DiscoveryTest, FlashEntryLabelAndTheOldKernelsSkipPicture) {
  struct Case {
    const char* model;
    const char* kernel;  // null: /tmp/rcf cannot be opened
    const char* label;
    bool skipPicture;
  };
  const Case cases[] = {
      {"type=DM7020\n", "2.6.12\n", "DM7020 FlashImage 2.6.12", 0},
      {"type=DM7020\n", "2.4.20\n", "DM7020 FlashImage 2.4.20", 1},
      {"type=DM800\n", "2.4.20-dm\n", "DM800 FlashImage 2.4.20-dm", 0},
      {"type=DM7020\n", "2.4.2\n", "DM7020 FlashImage 2.4.2", 0},
      {"DM70\n", "2.6.12\n", " FlashImage 2.6.12", 0},
      {"type=\n", "2.6.12\n", " FlashImage 2.6.12", 0},
      {"type=DM7020-abcdefghijk\n", "2.6.12\n", "DM7020-abcdefg FlashImage 2", 0},
      {"type=DM7020\n", nullptr, "DM7020 FlashImage ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SimRoot root;
    root.Write("/proc/bus/dreambox", c.model);
    SimOptions options = root.Options();
    if (c.kernel != nullptr) {
      root.Write("/proc/sys/kernel/osrelease", c.kernel);
    } else {
      // Without /tmp/rcf the release cannot be read, and the label ends after "FlashImage ".
      options.absent.push_back("/tmp/rcf");
    }
    Run(options);
    EXPECT_STREQ(bootEntries.entries[0], c.label);
    EXPECT_EQ(skipPicture, c.skipPicture);
  }
}

// Without /dev/fb/0, Discover returns 0 with no entries. The only shell command run is the copy of
// the model file to /tmp/db.tmp.
TEST_F(DiscoveryTest, WithoutAScreenNoMediumIsTouched) {
  LayOut("type=DM7020\n");
  Medium(Root(), kUsb, {"usb-1"});
  SimOptions options = Root().Options();
  options.absent.push_back("/dev/fb/0");
  EXPECT_EQ(Run(options), 0);
  EXPECT_EQ(bootEntries.lastIndex, 0);
  for (const std::string& e : LogEvents()) {
    if (e.rfind("sh ", 0) == 0) {
      EXPECT_EQ(e, "sh cat /proc/bus/dreambox > /tmp/db.tmp");
    }
  }
}

// A DM7020 with one image on USB whose configuration asks for NFS.
class NfsTest : public DiscoveryTest {
 protected:
  // Like Run, but sets the box address, the NFS server and the export after ConfigLoad. delayMs is
  // when the background mount appears, keys are timed remote presses such as "2500:red", and
  // readonly lists paths that cannot be changed.
  int RunNfs(const char* address, const char* server, const char* exported,
             const std::string& keys = "", int64_t delayMs = 3000,
             const std::vector<std::string>& readonly = {}) {
    LayOut("type=DM7020\n");
    Medium(Root(), kUsb, {"usb-1"});
    SimOptions options = Root().Options();
    options.nfsDelayMs = delayMs;
    options.readonly = readonly;
    std::string error;
    if (!keys.empty()) {
      EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    Start(options);
    char configPath[kConfigPathSize];
    DetectModel(configPath);
    RcOpen(-1);
    ConfigLoad("");
    snprintf(bootSettings.boxAddress, sizeof bootSettings.boxAddress, "%s", address);
    snprintf(bootSettings.nfsServer, sizeof bootSettings.nfsServer, "%s", server);
    snprintf(bootSettings.nfsExport, sizeof bootSettings.nfsExport, "%s", exported);
    return Discover();
  }
  // A share's images appear under /net/<server>/<export>/tarvo.
  void Share(const std::string& server, const std::string& exported,
             std::vector<std::string> images) {
    for (const std::string& image : images) {
      Root().MakeDir("/net/" + server + "/" + exported + "/tarvo/" + image);
    }
  }
  // Each check for the mount runs "df | grep /nfs" once, so the count is the number of attempts.
  static int Attempts() {
    int n = 0;
    for (const std::string& e : LogEvents()) n += e == "sh df | grep /nfs";
    return n;
  }
};

// The mount appears at 3000 ms and is checked at 0, 1, 2 and 3 s. The share's images follow usb-1,
// and the whole run ends before 3.2 s.
TEST_F(NfsTest, ShareFoundOnceTheBackgroundMountIsThere) {
  Share("192.168.1.2", "srv/images", {"nfs-1", "nfs-2"});
  RunNfs("192.168.1.20", "192.168.1.2", "srv/images");
  EXPECT_TRUE(Logged("sh /sbin/ifconfig eth0 192.168.1.20 up"));
  EXPECT_TRUE(Logged("sh mkdir /mnt/nfs"));
  EXPECT_TRUE(
      Logged("sh mount -t nfs 192.168.1.2:/srv/images /mnt/nfs -o "
             "rw,nolock,rsize=8192,wsize=8192 &"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"usb-1", "nfs-1", "nfs-2"}));
  EXPECT_EQ(bootEntries.nfsStart, 2);
  EXPECT_TRUE(bootEntries.nfsFound);
  EXPECT_EQ(Attempts(), 4) << "at 0, 1, 2 and 3 seconds";
  EXPECT_LT(SimNowMicros(), 3200000);
}

// With no share the 14 checks come a second apart, then the "NFS not found." message waits five
// seconds, ending between 19 and 19.4 s.
TEST_F(NfsTest, AnUnreachableServerIsGivenUpAfterFourteenAttempts) {
  RunNfs("192.168.1.20", "192.168.1.2", "srv/images");
  EXPECT_EQ(Attempts(), 14);
  EXPECT_FALSE(bootEntries.nfsFound);
  EXPECT_EQ(bootEntries.lastIndex, 1);
  // Fourteen one-second waits, then five seconds for "NFS not found.".
  EXPECT_GE(SimNowMicros(), 19000000);
  EXPECT_LT(SimNowMicros(), 19400000);
}

// Red at 2.5 s stops the mount checks after the ones at 0, 1 and 2 s. The NFS listing is still
// tried, and red at 4 s cuts the five-second message short.
TEST_F(NfsTest, RedEndsBothWaits) {
  RunNfs("192.168.1.20", "192.168.1.2", "srv/images", "2500:red,4000:red");
  EXPECT_EQ(Attempts(), 3);
  EXPECT_TRUE(Logged("sh [ -d /mnt/nfs/tarvo ] && ls -1 /mnt/nfs/tarvo > /tmp/rc2"));
  EXPECT_GE(SimNowMicros(), 4000000);
  EXPECT_LT(SimNowMicros(), 4100000);
}

// Listings left in /tmp by an earlier run in the same boot name media that
// are not there now: each is removed before its command runs, and one that
// cannot be removed is not read.
TEST_F(NfsTest, StaleListingsAreNeverReadAsMedia) {
  for (bool removable : {true, false}) {
    SCOPED_TRACE(removable ? "removed" : "cannot be removed");
    for (const char* listing : {"/tmp/rc4", "/tmp/rc0", "/tmp/rc1", "/tmp/rc2"}) {
      // Each listing holds a ghost name from its own file name, e.g. "ghost-rc4"; listing + 5
      // skips "/tmp/".
      Root().Write(listing, std::string("ghost-") + (listing + 5) + "\n");
    }
    std::vector<std::string> readonly;
    // Listings that cannot be removed are not read at all, so even the USB medium, which holds
    // usb-1, is not found.
    if (!removable) readonly = {"/tmp/rc4", "/tmp/rc0", "/tmp/rc1", "/tmp/rc2"};
    // USB holds usb-1; no card, no disk, and the server has no share.
    RunNfs("192.168.1.20", "192.168.1.2", "srv/images", "", 0, readonly);
    std::vector<std::string> expected;
    if (removable) expected = {"usb-1"};
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(bootEntries.usbFound, removable);
    EXPECT_FALSE(bootEntries.cfFound || bootEntries.hddFound || bootEntries.nfsFound);
  }
}

// Each outside value reaches the shell in single quotes. A quote inside is closed, escaped and
// reopened: a'b becomes 'a'\''b'. The mount still finds the share under its raw names.
TEST_F(NfsTest, OutsideValuesReachTheCommandsAsOneWord) {
  Share("srv 1", "a'b", {"nfs-1"});
  RunNfs("1.2.3.4;reboot", "srv 1", "a'b", "", 0);
  EXPECT_TRUE(Logged("sh /sbin/ifconfig eth0 '1.2.3.4;reboot' up"));
  EXPECT_TRUE(
      Logged("sh mount -t nfs 'srv 1':/'a'\\''b' /mnt/nfs -o "
             "rw,nolock,rsize=8192,wsize=8192 &"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"usb-1", "nfs-1"}));
}

// A server or address beginning with "-" would reach mount or ifconfig as an option;
// the export follows "server:/", so it never can.
TEST_F(NfsTest, NoNetworkCommandsWhenSwitchedOffOrAValueLooksLikeAnOption) {
  struct Case {
    const char* address;
    const char* server;
    const char* exported;
    bool tried;
  };
  // An export of "no" switches NFS off. A server or address beginning with "-" stops all network
  // commands. An export of "-x" is still mounted, since it follows "server:/".
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.2", "no", false},
      {"192.168.1.20", "-oremount", "srv", false},
      {"-a", "192.168.1.2", "srv", false},
      {"192.168.1.20", "192.168.1.2", "-x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.server + " " + c.exported);
    if (c.tried) Share(c.server, c.exported, {"nfs-1"});
    RunNfs(c.address, c.server, c.exported, "", 0);
    bool network = false;
    for (const std::string& e : LogEvents()) {
      network = network || e.find("ifconfig") != std::string::npos ||
                e.find("mount -t nfs") != std::string::npos;
    }
    EXPECT_EQ(network, c.tried);
    std::vector<std::string> entries = {"usb-1"};
    if (c.tried) entries.push_back("nfs-1");
    EXPECT_EQ(Entries(), entries);
  }
}

// An export of only ".." steps finds no share, even with the mount at once.
TEST_F(NfsTest, AnExportCannotLeadOutOfTheRoot) {
  RunNfs("192.168.1.20", "192.168.1.2", "../../../..", "", 0);
  EXPECT_FALSE(bootEntries.nfsFound);
}

}  // namespace
