// Media, NFS shares, the mount table and disk limits of the simulated receiver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/support/sim_machine.h"
#include "tests/support/sim_root.h"

namespace {

// The CF card is tried as a whole disc first and then as its first partition; only the partition
// carries a file system in these tests.
constexpr const char* kCfDisc = "/dev/ide/host1/bus0/target0/lun0/disc";
constexpr const char* kCfPart = "/dev/ide/host1/bus0/target0/lun0/part1";
constexpr const char* kHddDisc = "/dev/ide/host0/bus0/target0/lun0/disc";
// Starts with a space so it can be appended straight after a mount point.
constexpr const char* kNfsOptions = " -o rw,nolock,rsize=8192,wsize=8192";

class Media : public SimMachineTest {
 protected:
  void Start() { ASSERT_TRUE(SimMachineTest::Start(options_)); }

  // Runs a command line, the standard output of its last command redirected into /tmp/out.
  int Run(const std::string& line, std::string* output) {
    // Removed through its host path first: when an && list stops early the redirect never opens,
    // and Read would otherwise return the previous case's output.
    remove(root_.Host("/tmp/out").c_str());
    // The redirect binds to the last command only, so in "df | grep /cf" it captures grep's
    // output, and grep's status is the line's.
    int status = SysShell((line + " > /tmp/out").c_str());
    *output = root_.Read("/tmp/out");
    return status;
  }

  SimOptions options_ = root_.Options();
};

TEST_F(Media, CommandLinesSeeTheMountTable) {
  // The CF card has no whole-disc file system, only a first partition.
  std::string cf = root_.Medium(kCfPart, 64);
  root_.Write(cf + "/tarvo/b-image/x", "");
  root_.Write(cf + "/tarvo/A-image/x", "");
  root_.Write(cf + "/tarvo/sub/keep", "");
  std::string hdd = root_.Medium(kHddDisc);
  root_.Write(hdd + "/tarvo/one/x", "");
  root_.Write(hdd + "/epg.dat", "");
  root_.Write(hdd + "/epg.dat.2", "");
  root_.Write("/hdd/tarvo/own-root/x", "");  // the root's own /hdd, hidden while a disk is on it
  root_.Write("/hdd/epg.dat", "");
  root_.MakeDir("/mnt/cf");
  root_.MakeDir("/mnt/usb");
  struct Case {
    std::string line;
    int status;
    std::string output;  // standard output of the whole line
  };
  // The disc has no file system, so the first mount fails and || tries the partition; when both
  // fail the line's status is 1.
  const std::string mountCf =
      std::string("mount ") + kCfDisc + " /mnt/cf || mount " + kCfPart + " /mnt/cf";
  // Each case depends on those before it: grep finds /cf only while the card is mounted, ls sorts
  // A-image before b-image by byte, /hdd shows the disk's files once mounted and the root's again
  // after umount, and /mnt/cf can be unmounted only after the mount inside it.
  const Case cases[] = {
      {"ls -1 /hdd/tarvo", 0, "own-root\n"},
      {"df | grep /cf", 1, ""},
      {mountCf, 0, ""},
      {"ls -1 /mnt/cf/tarvo", 0, "A-image\nb-image\nsub\n"},
      {"df | grep /cf", 0, std::string(kCfPart) + "        64         0        64   0% /mnt/cf\n"},
      {mountCf, 1, ""},  // busy: media never stack
      {"mount /dev/scsi/host0/bus0/target0/lun0/disc /mnt/usb || mount "
       "/dev/scsi/host0/bus0/target0/lun0/part1 /mnt/usb",
       1, ""},
      {"[ -d /mnt/usb/tarvo ] && ls -1 /mnt/usb/tarvo", 1, ""},
      {std::string("mount ") + kHddDisc + " /nowhere", 1, ""},
      {"mount /tmp /mnt/usb", 1, ""},  // a directory is not a block device
      {std::string("mount ") + kHddDisc + " /hdd", 0, ""},
      {"[ -d /hdd/tarvo ] && ls -1 /hdd/tarvo", 0, "one\n"},
      {"rm -f /hdd/epg.dat*", 0, ""},
      {"ls -1 /hdd", 0, "tarvo\n"},
      {"ls -1 /mnt/cf/tarvo/sub /mnt/cf/tarvo/../tarvo/sub", 0, "keep\nkeep\n"},
      {"mount " + cf + " /mnt/cf/tarvo/sub", 0, ""},  // the same card, once more, further down
      {"umount /mnt/cf", 1, ""},                      // something is mounted below it
      {"umount /mnt/cf/tarvo/sub", 0, ""},
      {"umount /mnt/cf", 0, ""},
      {"umount /mnt/cf", 1, ""},
      {"df | grep /cf", 1, ""},
      {"umount " + std::string(kHddDisc), 0, ""},  // by its device
      {"ls -1 /hdd/tarvo", 0, "own-root\n"},
      {"/sbin/ifconfig eth0 '10.0.0.5;reboot' up", 0, ""},
      {"mkdir /mnt/nfs", 0, ""},
      {"mkdir /mnt/nfs", 1, ""},
  };
  Start();
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(Run(c.line, &output), c.status) << c.line;
    EXPECT_EQ(output, c.output) << c.line;
  }
  std::string errors = testing::internal::GetCapturedStderr();
  // The directory-as-device case returns 1 like other failures, so its message is what tells it
  // apart.
  EXPECT_NE(errors.find("mount: mounting /tmp on /mnt/usb failed: Block device required"),
            std::string::npos)
      << errors;
  // What the shell removed through /hdd was the disk's, not the root's.
  EXPECT_FALSE(root_.Exists(hdd + "/epg.dat"));
  EXPECT_FALSE(root_.Exists(hdd + "/epg.dat.2"));
  EXPECT_TRUE(root_.Exists("/hdd/epg.dat"));
}

TEST_F(Media, FileCallsReachTheMedium) {
  std::string cf = root_.Medium(kCfDisc);
  root_.Write(cf + "/tarvo/img/boot/bootlogo.mvi", "pic");
  // The link target "img" is relative, so it resolves beside the link on the card; SysReadlink
  // later returns its 3 bytes with no terminator.
  root_.Link(cf + "/tarvo/link", "img");
  root_.MakeDir("/mnt/cf");
  Start();
  // Every call below goes through the mount point, while each check looks at the card's own
  // directory in the root.
  ASSERT_EQ(SysShell((std::string("mount ") + kCfDisc + " /mnt/cf").c_str()), 0);
  SysFileStatus status;
  ASSERT_EQ(SysStat("/mnt/cf/tarvo/link/boot/bootlogo.mvi", &status), 0);
  // 3 is the length of "pic", reached through the link.
  EXPECT_EQ(status.size, 3);
  int fd = SysOpen("/mnt/cf/tarvo/new", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(SysWrite(fd, "ab", 2), 2);
  SysClose(fd);
  EXPECT_EQ(root_.Read(cf + "/tarvo/new"), "ab");
  char target[16];
  EXPECT_EQ(SysReadlink("/mnt/cf/tarvo/link", target, sizeof target), 3);
  ASSERT_EQ(SysLstat("/mnt/cf/tarvo/link", &status), 0);
  EXPECT_TRUE(S_ISLNK(status.mode));
  // A link on the way is followed, the last component is not.
  ASSERT_EQ(SysLstat("/mnt/cf/tarvo/link/boot", &status), 0);
  EXPECT_TRUE(S_ISDIR(status.mode));
  EXPECT_EQ(SysRename("/mnt/cf/tarvo/new", "/mnt/cf/tarvo/renamed"), 0);
  // /tmp lies on the root, not on the card, so moving across fails with EXDEV, as between real
  // mounts.
  EXPECT_EQ(SysRename("/mnt/cf/tarvo/renamed", "/tmp/renamed"), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(SysUnlink("/mnt/cf/tarvo/renamed"), 0);
  EXPECT_FALSE(root_.Exists(cf + "/tarvo/renamed"));
}

TEST_F(Media, StartScriptLandsInTheRootAsTheReceiverWritesIt) {
  Start();
  // The script is written under a new name, renamed, then made executable; the root must end with
  // its content and mode 0755.
  SysFile* script = SysFopen("/tmp/tvo.new", "w");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(SysFputs("#!/bin/sh\n", script), 0);
  EXPECT_EQ(SysFclose(script), 0);
  EXPECT_EQ(SysRename("/tmp/tvo.new", "/tmp/tvo"), 0);
  EXPECT_EQ(SysShell("chmod 755 /tmp/tvo"), 0);
  EXPECT_EQ(root_.Read("/tmp/tvo"), "#!/bin/sh\n");
  EXPECT_EQ(root_.Mode("/tmp/tvo"), 0755u);
}

TEST_F(Media, StatfsReportsTheMediumSize) {
  struct Case {
    const char* device;
    int64_t sizeKiB;  // -1: no size file
    int64_t blocks;
  };
  const Case cases[] = {
      {"/dev/ide/host0/bus0/target0/lun0/disc", -1, 1000000},
      {"/dev/ide/host0/bus0/target1/lun0/disc", 250, 250},
      {"/dev/ide/host1/bus0/target0/lun0/disc", 2147483648LL, 2147483648LL},   // 2 TiB
      {"/dev/scsi/host0/bus0/target0/lun0/disc", 4294967301LL, 4294967301LL},  // past 32 bits
  };
  // Four cases make /m/0 to /m/3, each with a dir inside; no /m/4 is made, which the ENOENT check
  // below relies on.
  for (int i = 0; i < 4; i++) {
    root_.Medium(cases[i].device, cases[i].sizeKiB);
    root_.MakeDir("/m/" + std::to_string(i) + "/dir");
  }
  root_.Medium("/dev/ide/host9/bus0/target0/lun0/disc");
  // The size file is overwritten with text that is not a number, so mounting this disc fails with
  // status 1.
  root_.Write("/dev/ide/host9/bus0/target0/lun0/disc.size", "12x\n");
  Start();
  for (int i = 0; i < 4; i++) {
    std::string point = "/m/" + std::to_string(i);
    ASSERT_EQ(SysShell(("mount " + std::string(cases[i].device) + " " + point).c_str()), 0);
    SysFsStatus fs{};
    ASSERT_EQ(SysStatfs(point.c_str(), &fs), 0) << cases[i].device;
    // Blocks are 1 KiB, so blocks equals the size in KiB; with no size file the medium reports
    // 1000000, and sizes of 2^31 and above 2^32 pass through unchanged.
    EXPECT_EQ(fs.blockSize, 1024);
    EXPECT_EQ(fs.blocks, cases[i].blocks) << cases[i].device;
  }
  SysFsStatus fs{};
  root_.MakeDir("/m/9");
  testing::internal::CaptureStderr();
  EXPECT_EQ(SysShell("mount /dev/ide/host9/bus0/target0/lun0/disc /m/9"), 1);
  testing::internal::GetCapturedStderr();
  // With the mount failed, /m/9 is the root's own directory and reports 32768 blocks.
  ASSERT_EQ(SysStatfs("/m/9", &fs), 0);  // the root's own directory
  EXPECT_EQ(fs.blocks, 32768);
  EXPECT_EQ(SysStatfs("/m/4", &fs), -1);
  EXPECT_EQ(errno, ENOENT);
  // A missing path below a mount point also gives ENOENT.
  EXPECT_EQ(SysStatfs("/m/0/missing", &fs), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Media, NfsShareAppearsAfterTheDelayAndNeverOutsideItsServer) {
  std::string share = root_.NfsShare("srv 1", "a b");
  root_.Write(share + "/tarvo/net-image/x", "");
  root_.NfsShare("other", "secret");
  root_.Write("/tarvo/root-image/x", "");
  // Each stray climbs out with "..", reaches another server's share by path, uses a host name made
  // of dots or slashes, or names a missing export; every one must fail although its background
  // mount returns 0.
  const char* const strays[] = {"srv 1:/../..", "srv 1:/../other/secret", "..:/net/other/secret",
                                "a/../..:/",    "srv 1:/missing",         "other:/secret/../.."};
  for (int i = 0; i < 6; i++) root_.MakeDir("/mnt/s" + std::to_string(i));
  options_.nfsDelayMs = 2000;
  Start();
  testing::internal::CaptureStderr();
  EXPECT_EQ(SysShell("mkdir /mnt/nfs"), 0);
  // Quoted parts join into one word, so mount receives srv 1:/a b as a single argument.
  EXPECT_EQ(
      SysShell((std::string("mount -t nfs 'srv 1':/'a b' /mnt/nfs") + kNfsOptions + " &").c_str()),
      0);
  for (int i = 0; i < 6; i++) {
    std::string line = std::string("mount -t nfs '") + strays[i] + "' /mnt/s" + std::to_string(i) +
                       kNfsOptions + " &";
    EXPECT_EQ(SysShell(line.c_str()), 0) << line;  // the background job fails on its own
  }
  std::string output;
  EXPECT_EQ(Run("df | grep /nfs", &output), 1);
  EXPECT_EQ(Run("[ -d /mnt/nfs/tarvo ] && ls -1 /mnt/nfs/tarvo", &output), 1);
  // SysSleep takes seconds and microseconds; with the mount delayed 2000 ms, the share is still
  // missing after 1 s 999999 µs and present one microsecond later.
  SysSleep(1, 999999);
  EXPECT_EQ(Run("df | grep /nfs", &output), 1);
  SysSleep(0, 1);
  EXPECT_EQ(Run("df | grep /nfs", &output), 0);
  // rfind at position 0 tests that the df line starts with the share's name.
  EXPECT_EQ(output.rfind("srv 1:/a b", 0), 0u) << output;
  EXPECT_EQ(Run("[ -d /mnt/nfs/tarvo ] && ls -1 /mnt/nfs/tarvo", &output), 0);
  EXPECT_EQ(output, "net-image\n");
  // A minute later every stray job has had time to finish, and none left a mount: no /mnt/s
  // appears in df and each directory stays empty.
  SysSleep(60, 0);
  EXPECT_EQ(Run("df", &output), 0);
  EXPECT_EQ(output.find("/mnt/s"), std::string::npos) << output;
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(Run("ls -1 /mnt/s" + std::to_string(i), &output), 0);
    EXPECT_EQ(output, "") << strays[i];
  }
  // In the foreground the mount command waits for the share itself.
  root_.MakeDir("/mnt/fg");
  int64_t before = SimNowMicros();
  EXPECT_EQ(SysShell("mount -t nfs 'srv 1:/a b' /mnt/fg"), 0);
  // The foreground mount advances the simulated clock by exactly the 2000 ms delay.
  EXPECT_EQ(SimNowMicros() - before, 2000000);
  EXPECT_EQ(Run("ls -1 /mnt/fg/tarvo", &output), 0);
  EXPECT_EQ(output, "net-image\n");
  testing::internal::GetCapturedStderr();
}

TEST_F(Media, DiskLimitStoresWhatFitsAndFailsWithNoSpace) {
  root_.Write("/tmp/old", "0123456789");
  // Limits count bytes added during the run, not what files already hold: /tmp/old's 10 bytes
  // leave /tmp's 10-byte budget untouched, and bytes under /tmp/small also count toward /tmp.
  options_.diskLimits = {{"/tmp", 10}, {"/tmp/small", 3}};
  root_.MakeDir("/tmp/small");
  root_.MakeDir("/var");
  Start();
  int fd = SysOpen("/tmp/a", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(SysWrite(fd, "abcdef", 6), 6);
  errno = 0;
  // The second write stores the 4 bytes that still fit, "ghij", yet returns -1 with ENOSPC; the
  // next write stores nothing.
  EXPECT_EQ(SysWrite(fd, "ghijkl", 6), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(SysWrite(fd, "m", 1), -1);
  SysClose(fd);
  EXPECT_EQ(root_.Read("/tmp/a"), "abcdefghij");

  // Removing a file gives its bytes back, the ones it had before the run too.
  EXPECT_EQ(SysUnlink("/tmp/old"), 0);
  // /tmp/a's 10 bytes minus /tmp/old's 10 leave the whole budget free: "12345678" goes in, then
  // only "9a" of "9abc".
  SysFile* stream = SysFopen("/tmp/s", "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(SysFputs("12345678", stream), 0);
  EXPECT_EQ(SysFputs("9abc", stream), -1);
  EXPECT_EQ(root_.Read("/tmp/s"), "123456789a");  // short at once, not at the close
  // The stream already failed a write, so closing it reports -1.
  EXPECT_EQ(SysFclose(stream), -1);

  testing::internal::CaptureStderr();
  // Truncating /tmp/a frees its 10 bytes, but echo writes 11 with its newline, so 10 land and echo
  // fails with status 1.
  EXPECT_EQ(SysShell("echo 0123456789 > /tmp/a"), 1);  // the truncation frees its 10 bytes
  EXPECT_EQ(root_.Read("/tmp/a"), "0123456789");
  EXPECT_EQ(SysShell("rm -f /tmp/s"), 0);
  // /tmp/small allows 3 bytes, so "long\n" stores "lon"; those 3 also use 3 of /tmp's 10 once
  // /tmp/s is gone.
  EXPECT_EQ(SysShell("echo long > /tmp/small/x"), 1);
  EXPECT_EQ(root_.Read("/tmp/small/x"), "lon");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("echo: write error: No space left"),
            std::string::npos);
  stream = SysFopen("/var/free", "w");  // outside every limit
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(SysFputs("no limit here", stream), 0);
  EXPECT_EQ(SysFclose(stream), 0);

  // A file renamed in brings its bytes along; renamed away, it takes them.
  EXPECT_EQ(SysRename("/var/free", "/tmp/free"), 0);
  // /var/free holds 13 bytes; renamed into /tmp they push it past 10 (3 + 13), so even one byte
  // fails until the file moves back out and 7 bytes fit beside /tmp/small's 3.
  fd = SysOpen("/tmp/b", O_WRONLY | O_CREAT, 0644);
  EXPECT_EQ(SysWrite(fd, "x", 1), -1);
  EXPECT_EQ(SysRename("/tmp/free", "/var/free"), 0);
  EXPECT_EQ(SysWrite(fd, "1234567", 7), 7);  // 3 of the 10 went to /tmp/small/x
  EXPECT_EQ(SysWrite(fd, "8", 1), -1);
  SysClose(fd);
}

}  // namespace
