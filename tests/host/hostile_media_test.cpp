// Image folders and NFS settings that try to break out of the start script or
// the command lines: each must reach its command as one word, unchanged, and
// nothing else may run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/boot_entries.h"
#include "app/config.h"
#include "tests/support/receiver_layout.h"
#include "tests/support/script_sandbox.h"
#include "tests/support/sim_root.h"
#include "tests/support/test_image.h"

namespace {

const char kUsbDevice[] = "/dev/scsi/host0/bus0/target0/lun0/disc";

struct HostileName {
  const char* what;
  std::string name;
  bool offered;  // a name that cannot be a whole entry is left out
};

std::vector<HostileName> Names() {
  return {
      {"spaces", " a  b ", true},
      {"single quotes", "it's'", true},
      {"double quotes", "say \"hi\"", true},
      {"command substitution", "$(touch x)", true},
      {"backticks", "`touch x`", true},
      {"semicolon", "a;touch x", true},
      {"pipe", "a|touch x", true},
      {"ampersand", "a&touch x&", true},
      {"globs", "*[a-z]?", true},
      {"leading dash", "-rf", true},
      {"non-ASCII bytes", "\xc3\xa4\xff\x80img", true},
      {"carriage return", "img\r", true},
      {"escape sequence", "a\x1b[2Jb", true},
      {"tab", "a\tb", false},
      {"27 characters", std::string(27, 'n'), true},
      {"28 characters", std::string(28, 'n'), false},
      {"200 characters", std::string(200, 'n'), false},
  };
}

SimOptions Options(const SimRoot& root, const char* keys) {
  SimOptions options = root.Options();
  std::string error;
  EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
  return options;
}

// Checks a script with the shells' parsers and shellcheck, runs it among the
// stand-ins and returns the folder the run recorded in.
std::string CheckAndRun(const std::string& script, const std::string& dir,
                        const std::vector<std::string>& extraCommands = {}) {
  EXPECT_EQ(SyntaxProblems(script), "") << script;
  EXPECT_EQ(ShellcheckFindings(script), "") << script;
  mkdir(dir.c_str(), 0755);
  EXPECT_EQ(RunWithStandIns(script, dir, extraCommands), 0) << script;
  // The PATH holds only stand-ins: any other command is "not found" here.
  EXPECT_EQ(StandInRecord(dir, "errors"), "") << script;
  return dir;
}

TEST(HostileMedia, ImageNamesReachChrootAsTheImageFolder) {
  int runs = 0;
  for (const HostileName& n : Names()) {
    for (int model : {1, 0}) {
      SCOPED_TRACE(std::string(n.what) + (model == 1 ? " on a DM7020" : " on another model"));
      SimRoot root;
      LayOutReceiver(root, "none");
      if (model == 0) root.Write("/proc/bus/dreambox", "type=DM500\n");
      LayOutStartableImage(root, std::string(kUsbDevice) + "/tarvo/" + n.name);
      // A file is no image folder, but ls lists it all the same.
      root.Write(std::string(kUsbDevice) + "/tarvo/~file", "not an image\n");

      // Flash, img-a on CF, then USB in byte order: the hostile name first
      // where it sorts before img-b, so pick it by name.
      int status = RunTarvo(Options(root, "500:ok"));
      std::vector<std::string> entries;
      for (int i = 0; i <= bootEntries.lastIndex; i++) entries.push_back(bootEntries.entries[i]);
      int index = -1;
      for (int i = 1; i <= bootEntries.lastIndex; i++) {
        if (entries[i] == n.name) index = i;
      }
      EXPECT_EQ(index > 0, n.offered);
      EXPECT_EQ(status, 0) << "the flash entry was highlighted";
      if (index < 0) continue;

      // Down to the entry, then OK.
      std::string keys;
      for (int i = 0; i < index; i++) keys += std::to_string(500 + 300 * i) + ":down,";
      keys += std::to_string(500 + 300 * index) + ":ok";
      ASSERT_EQ(RunTarvo(Options(root, keys.c_str())), 255);
      std::string script = root.Read("/tmp/tvo");
      EXPECT_EQ(script, ExpectedScript(model, {"/mnt/usb/tarvo/", n.name}));
      std::string dir = CheckAndRun(script, root.Dir() + "/sandbox" + std::to_string(runs++));
      std::string imageRoot = "/mnt/usb/tarvo/" + n.name;
      std::string chroot = StandInRecord(dir, "chroot");
      EXPECT_EQ(chroot.substr(0, chroot.find('\n')), imageRoot);
      std::vector<std::string> expected = {"chroot", "rm", "mount", "uname"};
      if (model == 0) expected = {"chroot", "rm", "killall"};
      EXPECT_EQ(OtherCommandsRun(dir, expected), std::vector<std::string>());
    }
  }
}

// The message text back to bytes: \\, \" and \xHH.
std::string Unescaped(const std::string& shown) {
  std::string bytes;
  for (size_t i = 0; i < shown.size(); i++) {
    if (shown[i] != '\\' || i + 1 >= shown.size()) {
      bytes += shown[i];
    } else if (shown[i + 1] == 'x' && i + 3 < shown.size()) {
      bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += shown[++i];
    }
  }
  return bytes;
}

// An image that cannot start is named in one line of printable ASCII that
// reads back as its name: no byte of it can move a terminal's cursor or end
// the line early.
TEST(HostileMedia, ImageNamesInTheCannotStartLineAreShownSafely) {
  const std::string head = "tarvo: image \"";
  const std::string tail = "\" cannot start: /sbin/init is missing inside the image\n";
  for (const HostileName& n : Names()) {
    if (!n.offered) continue;
    SCOPED_TRACE(n.what);
    SimRoot root;
    LayOutReceiver(root, n.name);
    root.MakeDir(std::string(kUsbDevice) + "/tarvo/" + n.name);
    EXPECT_EQ(RunTarvo(root.Options()), 0) << "the time-out chose the recorded image";
    std::string line = root.Read("/tmp/tarvo.log");
    ASSERT_GT(line.size(), head.size() + tail.size());
    for (size_t i = 0; i + 1 < line.size(); i++) {
      EXPECT_TRUE(line[i] >= 0x20 && line[i] < 0x7F) << "byte " << i << " of " << line;
    }
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    EXPECT_EQ(Unescaped(line.substr(head.size(), line.size() - head.size() - tail.size())), n.name);
  }
}

TEST(HostileMedia, AFileNamedLikeAnImageIsNeverBooted) {
  SimRoot root;
  LayOutReceiver(root, "img-z");
  // Sorts last on USB: flash, img-a, img-b, img-c, img-z.
  root.Write(std::string(kUsbDevice) + "/tarvo/img-z", "not an image\n");
  EXPECT_EQ(RunTarvo(root.Options()), 0);
  EXPECT_EQ(bootEntries.defaultIndex, 4);
  EXPECT_FALSE(root.Exists("/tmp/tvo"));
}

TEST(HostileMedia, AThousandImagesAcrossTheMedia) {
  SimRoot root;
  LayOutReceiver(root, "usb-0123");
  const char* devices[] = {"/dev/ide/host1/bus0/target0/lun0/part1", kUsbDevice,
                           "/dev/ide/host0/bus0/target0/lun0/disc"};
  const char* prefixes[] = {"cf-", "usb-", "hdd-"};
  int made = 4;  // the layout's own
  for (int i = 0; made < 1000; i++, made++) {
    char name[16];
    snprintf(name, sizeof name, "%s%04d", prefixes[i % 3], i);
    root.MakeDir(std::string(devices[i % 3]) + "/tarvo/" + name);
  }
  // The time-out boots the recorded image, wherever the table ends.
  int status = RunTarvo(root.Options());
  EXPECT_EQ(bootEntries.lastIndex, kBootEntryLastSlot);
  bool listed = false;
  for (int i = 1; i <= bootEntries.lastIndex; i++) {
    listed = listed || std::string(bootEntries.entries[i]) == "usb-0123";
  }
  if (listed) {
    ASSERT_EQ(status, 255);
    EXPECT_EQ(root.Read("/tmp/tvo"), ExpectedScript(1, {"/mnt/usb/tarvo/", "usb-0123"}));
  } else {
    EXPECT_EQ(status, 0);
  }
  CheckAndRun(listed ? root.Read("/tmp/tvo") : "", root.Dir() + "/sandbox");
}

// The NFS settings on the command lines that bring the share up.
TEST(HostileMedia, NfsSettingsReachIfconfigAndMountAsOneWordEach) {
  std::vector<std::string> values;
  for (const HostileName& n : Names()) {
    if (n.name.size() <= 27 && n.name[0] != '-') values.push_back(n.name);
  }
  int runs = 0;
  for (const std::string& value : values) {
    for (int field = 0; field < 3; field++) {
      SCOPED_TRACE(value + " as field " + std::to_string(field));
      std::string settings[3] = {"export", "server", "10.0.0.2"};
      settings[field] = value;
      SimRoot root;
      LayOutReceiver(root, "img-a");
      root.Write(kDm7020Config, "1.9\nimg-a\nimg-a\nno\nno\n" + settings[0] + "\n" + settings[1] +
                                    "\n" + settings[2] + "\n");
      SimOptions options = root.Options();
      options.nfsDelayMs = 0;
      EXPECT_EQ(RunTarvo(options), 255);
      std::string ifconfig, mount;
      for (const std::string& event : LogEvents()) {
        if (event.rfind("sh /sbin/ifconfig ", 0) == 0) ifconfig = event.substr(3);
        if (event.rfind("sh mount -t nfs ", 0) == 0) mount = event.substr(3);
      }
      ASSERT_NE(ifconfig, "");
      ASSERT_NE(mount, "");
      // The stand-in is found through PATH; the background mount is waited for.
      std::string lines = "#!/bin/sh\n" + ifconfig.substr(6) + "\n" + mount + "\nwait\n";
      std::string dir =
          CheckAndRun(lines, root.Dir() + "/sandbox" + std::to_string(runs++), {"ifconfig"});
      // The values as loaded: cut at a control byte or to the field's size.
      std::string loaded[3] = {bootSettings.nfsExport, bootSettings.nfsServer,
                               bootSettings.boxAddress};
      for (int i = 0; i < 3; i++) EXPECT_EQ(settings[i].rfind(loaded[i], 0), 0u) << loaded[i];
      EXPECT_EQ(StandInRecord(dir, "ifconfig"), "eth0\n" + loaded[2] + "\nup\n");
      EXPECT_EQ(StandInRecord(dir, "mount"),
                "-t\nnfs\n" + loaded[1] + ":/" + loaded[0] +
                    "\n/mnt/nfs\n-o\nrw,nolock,rsize=8192,wsize=8192\n");
      EXPECT_EQ(OtherCommandsRun(dir, {"mount"}), std::vector<std::string>());
    }
  }
}

}  // namespace
