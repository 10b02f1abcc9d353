// Image folders and NFS settings that try to break out of the start script or
// the command lines: each must reach its command as one word, unchanged, and
// nothing else may run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
      // ls splits these into lines: "a" and "b"; "a", "." and "..".
      {"line feed", "a\nb", false},
      {"line feeds before dots", "a\n.\n..", false},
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
      // "." would boot the tarvo folder, ".." the medium's own root.
      for (const std::string& entry : entries) {
        EXPECT_TRUE(entry != "." && entry != "..") << "entry " << entry;
      }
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

// The CF card's names alone fill every slot: the recorded image boots when it is
// among them, and the flash firmware when it lies past the last slot.
TEST(HostileMedia, AThousandImagesAcrossTheMedia) {
  const char* devices[] = {"/dev/ide/host1/bus0/target0/lun0/part1", kUsbDevice,
                           "/dev/ide/host0/bus0/target0/lun0/disc"};
  const char* folders[] = {"/mnt/cf/tarvo/", "/mnt/usb/tarvo/", "/hdd/tarvo/"};
  const char* prefixes[] = {"cf-", "usb-", "hdd-"};
  struct Case {
    int recorded;  // the number in the recorded image's name
    bool listed;
  };
  for (const Case& c : {Case{3, true}, Case{124, false}}) {
    SimRoot root;
    char recorded[16];
    snprintf(recorded, sizeof recorded, "%s%04d", prefixes[c.recorded % 3], c.recorded);
    SCOPED_TRACE(recorded);
    LayOutReceiver(root, recorded);
    int made = 4;  // the layout's own
    for (int i = 0; made < 1000; i++, made++) {
      char name[16];
      snprintf(name, sizeof name, "%s%04d", prefixes[i % 3], i);
      std::string image = std::string(devices[i % 3]) + "/tarvo/" + name;
      if (i == c.recorded) {
        LayOutStartableImage(root, image);
      } else {
        root.MakeDir(image);
      }
    }
    int status = RunTarvo(root.Options());
    EXPECT_EQ(bootEntries.lastIndex, kBootEntryLastSlot);
    EXPECT_EQ(bootEntries.usbStart, kBootEntryLastSlot + 1);
    if (c.listed) {
      ASSERT_EQ(status, 255);
      EXPECT_EQ(root.Read("/tmp/tvo"), ExpectedScript(1, {folders[c.recorded % 3], recorded}));
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_FALSE(root.Exists("/tmp/tvo"));
    }
    CheckAndRun(c.listed ? root.Read("/tmp/tvo") : "", root.Dir() + "/sandbox");
  }
}

// Boot pictures that could stall the hand-off or exhaust the memory: each is left out
// and the chosen image still boots, on the model that looks at that file.
TEST(HostileMedia, HostilePicturesAreLeftOutAndTheHandOffGoesOn) {
  const std::string image = std::string(kUsbDevice) + "/tarvo/img-b";
  struct Case {
    const char* what;
    int model;
    void (*picture)(const SimRoot& root, const std::string& file);
    const char* file;     // inside the image
    const char* message;  // on standard error; null: nothing about the picture
  };
  auto fifo = [](const SimRoot& r, const std::string& file) {
    r.MakeDir(file.substr(0, file.rfind('/')));
    ASSERT_EQ(mkfifo(r.Host(file).c_str(), 0644), 0);
  };
  const Case cases[] = {
      {"a FIFO", 1, fifo, "/boot/bootlogo.mvi", nullptr},
      {"a link to a FIFO", 1,
       [](const SimRoot& r, const std::string& file) {
         ASSERT_EQ(mkfifo(r.Host(file + ".pipe").c_str(), 0644), 0);
         r.Link(file, file.substr(file.rfind('/') + 1) + ".pipe");
       },
       "/boot/bootlogo.mvi", nullptr},
      {"a FIFO on another model", 0, fifo, "/root/platform/kernel/bild", nullptr},
      // Sparse: 300 MB that would all be read and kept.
      {"300 MB", 1,
       [](const SimRoot& r, const std::string& file) {
         r.Write(file, "");
         ASSERT_EQ(truncate(r.Host(file).c_str(), 300000000), 0);
       },
       "/boot/bootlogo.mvi",
       "Boot picture /mnt/usb/tarvo/img-b/boot/bootlogo.mvi is 300000000 bytes, more than 4 MiB: "
       "not shown\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRoot root;
    LayOutReceiver(root, "img-b");
    unlink(root.Host(image + "/boot/bootlogo.mvi").c_str());
    if (c.model == 0) {
      root.Write("/proc/bus/dreambox", "type=DM500\n");
      root.Write(kOtherConfig, root.Read(kDm7020Config));
    }
    c.picture(root, image + c.file);

    testing::internal::CaptureStderr();
    ASSERT_EQ(RunTarvo(Options(root, "500:ok")), 255);
    // The shell's mount messages aside, only the line about the picture, if any.
    std::string said = testing::internal::GetCapturedStderr();
    if (c.message != nullptr) {
      EXPECT_NE(said.find(c.message), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find("img-b"), std::string::npos) << said;
    }
    EXPECT_EQ(root.Read("/tmp/tvo"), ExpectedScript(c.model, {"/mnt/usb/tarvo/", "img-b"}));
    for (const std::string& event : LogEvents()) {
      EXPECT_EQ(event.find("/dev/video "), std::string::npos) << event;
    }
  }
}

// The NFS settings on the command lines that bring the share up.
TEST(HostileMedia, NfsSettingsReachIfconfigAndMountAsOneWordEach) {
  std::vector<std::string> values;
  // A line feed would end the configuration's line.
  for (const HostileName& n : Names()) {
    if (n.name.size() <= 27 && n.name.find('\n') == std::string::npos) values.push_back(n.name);
  }
  int runs = 0;
  for (const std::string& value : values) {
    for (int field = 0; field < 3; field++) {
      // A server or address beginning with "-" switches NFS off; the export follows
      // "server:/" and cannot be taken for an option.
      if (value[0] == '-' && field != 0) continue;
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
