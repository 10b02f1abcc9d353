// The simulated remote control: scripted presses, the two driver models, the
// driver's buffer, and tarvo-sim's --keys and --rc-mode.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "input/rc.h"
#include "platform/platform.h"
#include "sim/remote.h"
#include "tests/support/remote_machine.h"

namespace {

using SimRemoteTest = RemoteMachine;

// The program polling every 10 ms, as WaitKey does, while a key goes down.
TEST_F(SimRemoteTest, DriverModels) {
  struct Case {
    const char* name;
    SimRcMode mode;
    int64_t holdMs;
    int events;  // -1: one on every poll while the key is held
  };
  // Buffered: a press gives one event at once, then repeats 500 ms into the hold and every 100 ms
  // after, so a 1000 ms hold gives 1 + 5 (500, 600, 700, 800, 900) = 6; held: an event on every
  // poll while the key is down.
  const Case cases[] = {
      {"buffered: a short press moves once", SimRcMode::kBuffered, 100, 1},
      {"buffered: no repeat before 500 ms", SimRcMode::kBuffered, 500, 1},
      {"buffered: repeats at 500 and 600 ms", SimRcMode::kBuffered, 650, 3},
      {"buffered: then every 100 ms", SimRcMode::kBuffered, 1000, 6},
      {"held: a short press", SimRcMode::kHeld, 100, -1},
      {"held: a long press", SimRcMode::kHeld, 1000, -1},
  };
  // The press start, matching the "100:" in each script.
  constexpr int64_t kPressMs = 100;
  // 200 polls of 10 ms cover 2 s, past the longest press, which ends at 1100 ms.
  constexpr int kSteps = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Options("100:down*" + std::to_string(c.holdMs), c.mode));
    RcOpen(-1);
    int events = 0;
    int heldPolls = 0;
    int pollsWhileDown = 0;
    for (int k = 1; k <= kSteps; k++) {
      SysSleep(0, 10000);
      RcPoll();
      if (inputState.pendingKey == RC_DOWN) events++;
      // Cleared after each poll, as a reader would, so one event is never counted twice.
      inputState.pendingKey = RC_NONE;
      heldPolls += inputState.heldKey == RC_DOWN;
      int64_t at = StepEndMicros(k);
      // Counts polls ending inside [100 ms, 100 ms + hold); in held mode that is the expected
      // event count.
      pollsWhileDown += at >= kPressMs * 1000 && at < (kPressMs + c.holdMs) * 1000;
    }
    int expected = c.events < 0 ? pollsWhileDown : c.events;
    EXPECT_EQ(events, expected);
    // In both models heldKey must be down on as many polls as there were events.
    EXPECT_EQ(heldPolls, expected);
  }
}

TEST_F(SimRemoteTest, PressesAreLoggedAtTheirTime) {
  // The presses are given out of time order; the log must list them by time.
  Start(Options("500:down,250:0x5C30,900:red"));
  RcOpen(-1);
  for (int k = 0; k < 60; k++) {
    SysSleep(0, 10000);
    RcPoll();
  }
  // Nobody reads across 900 ms, yet the press happens then.
  SysSleep(1, 0);
  const std::vector<std::string>& log = SimLog();
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line); };
  EXPECT_NE(at("250 press 0x5c30 0x5c30"), log.end());
  EXPECT_NE(at("500 press down 0x5c0f"), log.end());
  EXPECT_NE(at("900 press red 0x5c2d"), log.end());
  // The down press at 500 ms is read at the end of the first poll that sees it, as the two bytes
  // 5c0f, and must be logged after the press.
  std::string downRead =
      std::to_string(StepEndMicros(FirstStepSeeing(500)) / 1000) + " read /dev/dbox/rc0 2 5c0f";
  EXPECT_LT(at("500 press down 0x5c0f"), at(downRead));
  // Each log line starts with its time in ms; atoll reads that prefix, and the times must never go
  // back.
  for (size_t i = 1; i < log.size(); i++) {
    EXPECT_LE(atoll(log[i - 1].c_str()), atoll(log[i].c_str())) << log[i];
  }
}

// Reads at set times: what the driver hands out when presses meet, overlap and repeat.
TEST_F(SimRemoteTest, PressesThatMeet) {
  struct Read {
    int64_t atMs;
    const char* bytes;  // hex; empty: EAGAIN
  };
  struct Case {
    const char* what;
    const char* keys;
    SimRcMode mode;
    std::vector<Read> reads;
  };
  // In the third case down lasts from 100 to 850 ms, repeating at 600, 700 and 800 ms, with ok at
  // 300 ms in between, so the read at 1000 ms gets down, ok, down, down, down.
  const Case cases[] = {
      {"same time: in the order given",
       "100:ok,100:down,100:ok",
       SimRcMode::kBuffered,
       {{100, "5c305c0f5c30"}, {150, ""}}},
      {"repeats and a start due together: in the order given",
       "100:down*700,600:ok,100:up*700",
       SimRcMode::kBuffered,
       {{650, "5c0f5c0e5c0f5c0e5c30"}}},
      {"a later press between repeats",
       "100:down*750,300:ok",
       SimRcMode::kBuffered,
       {{1000, "5c0f5c305c0f5c0f5c0f"}, {1100, ""}}},
      {"held: the latest given of those down",
       "100:down*1000,300:ok*200,300:red*100",
       SimRcMode::kHeld,
       {{350, "5c0f5c305c2d"},
        {360, "5c2d"},
        {450, "5c30"},
        {550, "5c0f"},
        {1100, "5c0f5c0f5c0f5c0f5c0f"},
        {1101, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(Options(c.keys, c.mode));
    int fd = SysOpen("/dev/dbox/rc0", O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const Read& r : c.reads) {
      // Sleeps from the current simulated time up to the read's time; the second argument is in
      // microseconds.
      SysSleep(0, r.atMs * 1000 - SimNowMicros());
      uint8_t bytes[32];
      // On EAGAIN n is -1, so the loop adds nothing and hex stays empty.
      long n = SysRead(fd, bytes, sizeof bytes);
      std::string hex;
      for (long i = 0; i < n; i++) {
        char two[3];
        snprintf(two, sizeof two, "%02x", bytes[i]);
        hex += two;
      }
      EXPECT_EQ(hex, r.bytes) << "at " << r.atMs << " ms";
    }
  }
}

TEST_F(SimRemoteTest, DriverBuffer) {
  Start(Options());
  int fd = SysOpen("/dev/dbox/rc0", O_RDONLY);
  ASSERT_GE(fd, 0);
  uint8_t bytes[64];

  std::vector<uint8_t> flood;
  // 40 bytes into a buffer that holds 32, so bytes 0 to 7 are dropped.
  for (int i = 0; i < 40; i++) flood.push_back(static_cast<uint8_t>(i));
  SimRemoteInject(flood);
  ASSERT_EQ(SysRead(fd, bytes, sizeof bytes), 32);
  EXPECT_EQ(bytes[0], 8) << "a full buffer keeps the newest bytes";
  EXPECT_EQ(bytes[31], 39);
  EXPECT_EQ(SysRead(fd, bytes, sizeof bytes), -1) << "a read empties the buffer";
  EXPECT_EQ(errno, EAGAIN);

  SimRemoteInject({1, 2, 3, 4});
  // A short read takes 3 of the 4 bytes and leaves the last for the next read.
  EXPECT_EQ(SysRead(fd, bytes, 3), 3);
  ASSERT_EQ(SysRead(fd, bytes, sizeof bytes), 1);
  EXPECT_EQ(bytes[0], 4);

  SimRemoteInject({0x5C, 0x30});
  SimRemoteFailNextRead(EIO);
  EXPECT_EQ(SysRead(fd, bytes, sizeof bytes), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(SysRead(fd, bytes, sizeof bytes), 2) << "a failed read keeps the codes";

  int one = 1;
  // Request 0 is accepted; request 1 fails with ENOTTY.
  EXPECT_EQ(SysIoctlInt(fd, 0, &one), 0);
  EXPECT_EQ(SysIoctlInt(fd, 1, &one), -1);
  EXPECT_EQ(errno, ENOTTY);
}

TEST(SimParseKeys, GoodScripts) {
  struct Case {
    const char* script;
    std::vector<SimKeyPress> presses;
  };
  // The cases show the default hold of 100 ms, raw codes named as lowercase four-digit hex, and
  // presses kept in script order rather than sorted by time.
  const Case cases[] = {
      {"500:down", {{500, 100, 0x5C0F, "down"}}},
      {"0:0*50,1200:ok*300", {{0, 50, 0x5C00, "0"}, {1200, 300, 0x5C30, "ok"}}},
      {"2000:0x5C30", {{2000, 100, 0x5C30, "0x5c30"}}},
      {"7:0x1*1", {{7, 1, 0x0001, "0x0001"}}},
      {"30:hide,10:quit", {{30, 100, 0x5C28, "hide"}, {10, 100, 0x5C20, "quit"}}},
      {"1:help,1:9,1:plus,1:minus,1:yellow,1:blue",
       {{1, 100, 0x5C82, "help"},
        {1, 100, 0x5C09, "9"},
        {1, 100, 0x5C16, "plus"},
        {1, 100, 0x5C17, "minus"},
        {1, 100, 0x5C52, "yellow"},
        {1, 100, 0x5C3B, "blue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<SimKeyPress> presses;
    std::string error;
    ASSERT_TRUE(SimParseKeys(c.script, &presses, &error)) << error;
    ASSERT_EQ(presses.size(), c.presses.size());
    for (size_t i = 0; i < presses.size(); i++) {
      EXPECT_EQ(presses[i].atMs, c.presses[i].atMs);
      EXPECT_EQ(presses[i].holdMs, c.presses[i].holdMs);
      EXPECT_EQ(presses[i].code, c.presses[i].code);
      EXPECT_EQ(presses[i].name, c.presses[i].name);
    }
  }
}

TEST(SimParseKeys, BadScripts) {
  const char* scripts[] = {
      "",
      "500",
      ":down",
      "500:",
      "500:foo",
      "x:down",
      "-1:down",
      "500:DOWN",
      "500:down*",
      "500:down*0",
      "500:down*-5",
      "500:down*1x",
      "500:0x10000",
      "500:0x",
      "500:0xzz",
      "500:0x-1",
      "500:down,",
      ",500:down",
      "500:down*1*2",
      "500:rc_down",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    // Starts with one press so the test can see that a failed parse leaves the vector as it was.
    std::vector<SimKeyPress> presses = {{1, 100, 0x5C30, "ok"}};
    std::string error;
    EXPECT_FALSE(SimParseKeys(script, &presses, &error));
    EXPECT_NE(error.find("--keys"), std::string::npos);
    EXPECT_EQ(presses.size(), 1u) << "a bad script must add nothing";
  }
}

TEST(SimCommandLine, KeysAndRcMode) {
  SimOptions options;
  std::vector<std::string> programArgs;
  std::string error;
  // --keys may be given twice; the presses add up, 1 + 2 = 3, in command-line order.
  ASSERT_TRUE(SimParseCommandLine(
      {"--root", "/r", "--keys", "500:down", "--rc-mode", "held", "--keys", "100:up,200:ok"},
      &options, &programArgs, &error))
      << error;
  ASSERT_EQ(options.keys.size(), 3u);
  EXPECT_EQ(options.keys[0].name, "down");
  EXPECT_EQ(options.keys[2].name, "ok");
  EXPECT_EQ(options.rcMode, SimRcMode::kHeld);

  const std::vector<std::vector<std::string>> bad = {
      {"--root", "/r", "--rc-mode", "sticky"},
      {"--root", "/r", "--rc-mode"},
      {"--root", "/r", "--keys"},
      {"--root", "/r", "--keys", "500:nokey"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.back());
    SimOptions o;
    error.clear();
    EXPECT_FALSE(SimParseCommandLine(args, &o, &programArgs, &error));
    EXPECT_FALSE(error.empty());
  }
  // Without --rc-mode or --keys the mode is buffered and the key list is empty.
  SimOptions defaults;
  ASSERT_TRUE(SimParseCommandLine({"--root", "/r"}, &defaults, &programArgs, &error));
  EXPECT_EQ(defaults.rcMode, SimRcMode::kBuffered);
  EXPECT_TRUE(defaults.keys.empty());
}

// The boot flow with a key scripted: the remote is set up and nothing after it
// talks to a device.
TEST(SimRemoteBoot, RemoteIsSetUpLastBeforeDiscovery) {
  SimRoot root;
  root.Write("/proc/bus/dreambox", "DM7020\n");
  SimOptions options;
  std::vector<std::string> programArgs;
  std::string error;
  ASSERT_TRUE(SimParseCommandLine({"--root", root.Dir(), "--keys", "500:down"}, &options,
                                  &programArgs, &error))
      << error;
  options.keepLog = true;
  EXPECT_EQ(RunTarvo(options, programArgs), 0);
  std::string lastIoctl;
  // Scans events up to the first shell command, skipping ioctls on /dev/fb/0; the last other ioctl
  // before it must be rc0's request 0 with value 1.
  for (const std::string& e : LogEvents()) {
    if (e == "sh uname -r > /tmp/rcf") break;
    // rfind at position 0 is a prefix test.
    if (e.rfind("ioctl ", 0) == 0 && e.rfind("ioctl /dev/fb/0 ", 0) != 0) lastIoctl = e;
  }
  EXPECT_EQ(lastIoctl, "ioctl /dev/dbox/rc0 0x0 1");
}

}  // namespace
