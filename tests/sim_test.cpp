// The simulated receiver itself: command line, paths, faults and the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/sim_machine.h"
#include "tests/support/sim_root.h"

namespace {

// Covers every option in both the "--opt value" and "--opt=value" forms. After "--", the remaining
// words go to the program, behind the name "tarvo".
TEST(SimCommandLine, ParsesTheContractsOptions) {
  SimOptions options;
  std::vector<std::string> program;
  std::string error;
  ASSERT_TRUE(SimParseCommandLine({"--root",
                                   "/r",
                                   "--log",
                                   "/l",
                                   "--absent",
                                   "/dev/fb/0",
                                   "--fail",
                                   "/dev/fb/0:0x4601",
                                   "--fail",
                                   "/dev/fb/0:mmap",
                                   "--readonly",
                                   "/tmp",
                                   "--alloc-limit",
                                   "1000",
                                   "--nfs-delay",
                                   "500",
                                   "--scene",
                                   "keypad",
                                   "--disk-limit",
                                   "/tmp:100",
                                   "--disk-limit",
                                   "/hdd:8589934592",
                                   "--power-cut",
                                   "17",
                                   "--time-limit=0",
                                   "--absent=/dev//dbox/../dbox/avs0/",
                                   "--fail=/dev/dvb/card0/video0:0x80046f25",
                                   "--fail",
                                   "/dev/dbox/saa0:0x0004",
                                   "--readonly=/",
                                   "--",
                                   "-v"},
                                  &options, &program, &error))
      << error;
  EXPECT_EQ(options.root, "/r");
  EXPECT_EQ(options.logPath, "/l");
  // Receiver paths folded, requests in the log's form, as the program's calls show them.
  EXPECT_EQ(options.absent, (std::vector<std::string>{"/dev/fb/0", "/dev/dbox/avs0"}));
  // "/dev//dbox/../dbox/avs0/" folds to "/dev/dbox/avs0". A hex request is upper-cased with
  // leading zeros dropped, so "0x0004" becomes "0x4". Named requests such as "mmap" stay as
  // written.
  const std::vector<std::pair<std::string, std::string>> fail = {
      {"/dev/fb/0", "0x4601"},
      {"/dev/fb/0", "mmap"},
      {"/dev/dvb/card0/video0", "0x80046F25"},
      {"/dev/dbox/saa0", "0x4"}};
  EXPECT_EQ(options.fail, fail);
  EXPECT_EQ(options.readonly, (std::vector<std::string>{"/tmp", "/"}));
  // A time limit of 0 is accepted, unlike a power cut of 0 in the next test.
  EXPECT_EQ(options.timeLimitMs, 0);
  EXPECT_EQ(options.allocLimit, 1000);
  EXPECT_EQ(options.nfsDelayMs, 500);
  EXPECT_EQ(options.scene, "keypad");
  const std::vector<std::pair<std::string, int64_t>> limits = {{"/tmp", 100},
                                                               {"/hdd", 8589934592LL}};
  // 8589934592 needs more than 32 bits, so limits are held as int64_t. A twenty-digit size is
  // refused in the next test.
  EXPECT_EQ(options.diskLimits, limits);
  EXPECT_EQ(options.powerCutAt, 17);
  EXPECT_EQ(program, (std::vector<std::string>{"tarvo", "-v"}));
}

TEST(SimCommandLine, RejectsWhatItCannotRun) {
  // Each entry has no --root, or an option with no value, or an unknown option. The rest have a
  // value out of form: a negative or suffixed delay, a disk limit without ":" or a leading "/", a
  // negative, empty or overflowing size, or a power cut of 0 or text.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--log", "/l"},
      {"--root"},
      {"--root", "/r", "--fail", "/dev/fb/0"},
      {"--root", "/r", "--alloc-limit", "many"},
      {"--root", "/r", "--frobnicate"},
      {"--root", "/r", "--nfs-delay"},
      {"--root", "/r", "--nfs-delay", "-1"},
      {"--root", "/r", "--nfs-delay", "3s"},
      {"--root", "/r", "--disk-limit", "/tmp"},
      {"--root", "/r", "--power-cut", "0"},
      {"--root", "/r", "--power-cut", "x"},
      {"--root", "/r", "--disk-limit", "tmp:5"},
      {"--root", "/r", "--disk-limit", "/tmp:-3"},
      {"--root", "/r", "--disk-limit", "/tmp:"},
      {"--root", "/r", "--disk-limit", "/tmp:99999999999999999999"},
  };
  for (const auto& args : bad) {
    SimOptions options;
    std::vector<std::string> program;
    std::string error;
    EXPECT_FALSE(SimParseCommandLine(args, &options, &program, &error));
    // A refusal always leaves a message in error.
    EXPECT_FALSE(error.empty());
  }
}

// Each test edits options_ and then calls Start, which asserts that the machine came up.
class Sim : public SimMachineTest {
 protected:
  void Start() { ASSERT_TRUE(SimMachineTest::Start(options_)); }

  // Starts from the root's options, so paths map into this test's directory.
  SimOptions options_ = root_.Options();
};

// Both the absolute link and the relative one resolve against the simulated root, not the host. A
// link to itself fails with ELOOP.
TEST_F(Sim, LinksResolveInsideTheRoot) {
  root_.Write("/var/config/a.cfg", "inside\n");
  root_.Link("/usr/bin/a.cfg", "/var/config/a.cfg");
  root_.Link("/usr/bin/b.cfg", "../../var/config/a.cfg");
  root_.Link("/loop", "/loop");
  Start();
  for (const char* path : {"/usr/bin/a.cfg", "/usr/bin/b.cfg"}) {
    SysFile* file = SysFopen(path, "r");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(SysFgetc(file), 'i');
    EXPECT_EQ(SysFclose(file), 0);
  }
  char target[64];
  // 17 is the length of "/var/config/a.cfg", the target as the link stores it.
  EXPECT_EQ(SysReadlink("/usr/bin/a.cfg", target, sizeof target), 17);
  EXPECT_STREQ(target, "/var/config/a.cfg");
  EXPECT_EQ(SysOpen("/loop", O_RDONLY), -1);
  EXPECT_EQ(errno, ELOOP);
  // SimHostPath follows the link to the host file behind its target.
  EXPECT_EQ(SimHostPath("/usr/bin/a.cfg"), root_.Host("/var/config/a.cfg"));
}

TEST_F(Sim, FaultsFailTheWayTheReceiverWould) {
  root_.Write("/data/file", "x");
  // /data/file exists but is listed absent, so it fails with ENOENT like a path that is truly
  // missing. /ro exists but is read-only, so creating a file in it gives EROFS.
  options_.absent = {"/data/file", "/dev/dbox/avs0"};
  options_.readonly = {"/ro"};
  options_.fail = {{"/dev/dbox/saa0", "0x4"}};
  options_.allocLimit = 100;
  root_.MakeDir("/ro");
  Start();
  struct Case {
    const char* path;
    int flags;
    int error;
  };
  const Case cases[] = {
      {"/data/file", O_RDONLY, ENOENT},
      {"/dev/dbox/avs0", O_RDWR, ENOENT},
      {"/ro/new", O_WRONLY | O_CREAT, EROFS},
      {"/missing/file", O_RDONLY, ENOENT},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(SysOpen(c.path, c.flags, 0644), -1) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  // The stdio open obeys the same read-only rule and sets errno the same way.
  EXPECT_EQ(SysFopen("/ro/new", "w"), nullptr);
  EXPECT_EQ(errno, EROFS);

  int saa = SysOpen("/dev/dbox/saa0", O_RDWR);
  ASSERT_GE(saa, 0);
  int one = 1;
  // Request 4 matches the listed fault "0x4" and fails with EINVAL. Request 5 on the same device
  // succeeds, so faults are matched per request.
  EXPECT_EQ(SysIoctlInt(saa, 4, &one), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(SysIoctlInt(saa, 5, &one), 0);
  EXPECT_EQ(SysIoctlNone(saa, 0x77), -1);  // not a request this driver knows
  EXPECT_EQ(SysMmap(4096, PROT_READ, MAP_SHARED, saa, 0), MAP_FAILED);
  SysClose(saa);

  // With allocLimit 100, an allocation of exactly 100 bytes succeeds and one of 101 fails.
  void* small = SysAlloc(100);
  EXPECT_NE(small, nullptr);
  SysFree(small);
  EXPECT_EQ(SysAlloc(101), nullptr);
}

TEST_F(Sim, LogsEventsWithVirtualMilliseconds) {
  options_.logPath = root_.Dir() + "-log";
  Start();
  // Streamed: a run killed now would leave every line so far.
  SysShell("true");
  // The line is already in the file after the first event, before SimFinish runs.
  EXPECT_EQ(SimRoot::ReadHost(options_.logPath), "0 sh true\n");
  int avs = SysOpen("/dev/dbox/avs0", O_RDWR);
  int value = 7;
  SysIoctlInt(avs, 0x1001, &value);
  // 1999 microseconds advance the clock by 1 ms, so the next line is stamped 1. SysSleep(1, 0)
  // then adds 1000 ms, giving 1001.
  SysSleep(0, 1999);
  // Descriptor -1 is logged as "-", and a request with no argument ends in "-".
  SysIoctlValue(-1, 0x80046F25, 0);
  SysSleep(1, 0);
  SysIoctlNone(avs, 0x20006F22);
  int video = SysOpen("/dev/video", O_WRONLY);
  const unsigned char bytes[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // A write logs its byte count and the CRC-32 of the bytes in lower-case hex.
  EXPECT_EQ(SysWrite(video, bytes, sizeof bytes), 9);
  SysShell("true");
  // Exit status -1 is reported as 255, its low byte. started_ is cleared because the run has been
  // finished here.
  EXPECT_EQ(SimFinish(-1), 255);
  started_ = false;
  const std::vector<std::string> want = {
      "0 sh true",
      "0 ioctl /dev/dbox/avs0 0x1001 7",
      "1 ioctl - 0x80046F25 0",
      "1001 ioctl /dev/dbox/avs0 0x20006F22 -",
      "1001 write /dev/video 9 cbf43926",  // the CRC-32 check value
      "1001 sh true",
      "1001 exit 255",
  };
  EXPECT_EQ(SimLog(), want);
  std::string file = SimRoot::ReadHost(options_.logPath);
  std::string joined;
  for (const std::string& line : want) joined += line + "\n";
  // The file holds the same lines as SimLog, each ending in a newline.
  EXPECT_EQ(file, joined);
  // The log sits beside the root directory, not inside it, so it is removed here.
  remove(options_.logPath.c_str());
}

}  // namespace
