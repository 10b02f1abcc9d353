// tarvo-sim --snapshot-at: the program's snapshot taken at a sleep while the screen is
// taken over, and logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fb/framebuffer.h"
#include "fb/snapshot.h"
#include "platform/platform.h"
#include "sim/sim.h"
#include "tests/support/fb_machine.h"

namespace {

class SimSnapshotTest : public FbMachine {
 protected:
  // Each test installs FBSnapshot as the simulator's snapshot hook. The destructor sets the hook
  // back to nullptr so it does not outlive the fixture.
  SimSnapshotTest() { SimSetSnapshotHook(FBSnapshot); }
  ~SimSnapshotTest() override { SimSetSnapshotHook(nullptr); }

  // Keeps the base fixture's options and changes only snapshotAtMs. The value -1 is also the
  // parser's default, as CommandLine shows.
  SimOptions Options(int64_t atMs) const {
    SimOptions options = FbMachine::Options();
    options.snapshotAtMs = atMs;
    return options;
  }

  // Keeps only the lines containing " snapshot " so the expected logs ignore every other event. A
  // line holds a time, the word and a result: 0 here, and -1 in FailureIsLogged.
  static std::vector<std::string> SnapshotLog() {
    std::vector<std::string> lines;
    for (const std::string& line : SimLog()) {
      if (line.find(" snapshot ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  // Sleeps of 100 ms from the clock's start.
  static void Sleep100(int times) {
    // The second argument counts microseconds. In sim_test, 1999 of them advance the log by 1 ms,
    // so each call here moves the virtual clock 100 ms.
    for (int i = 0; i < times; i++) SysSleep(0, 100000);
  }
};

TEST_F(SimSnapshotTest, FirstSleepAtOrAfterTheTimeWithTheScreenTakenOver) {
  root_.MakeDir("/var/tmp");
  struct Case {
    const char* name;
    int64_t atMs;
    int initAfter, closeAfter;  // sleeps before FBInit, before FBClose (-1: never)
    std::vector<std::string> log;
  };
  // Each sleep is logged at its start. For 250, the sleeps start at 200 and 300, so the snapshot
  // lands at 300. For "waits for the screen", FBInit comes at 400, so the 100 ms mark passes with
  // no screen. For "screen given back first", FBClose at 200 comes before 300.
  const Case cases[] = {
      {"at a sleep's start", 300, 0, -1, {"300 snapshot 0"}},
      {"between two sleeps", 250, 0, -1, {"300 snapshot 0"}},
      {"at 0", 0, 0, -1, {"0 snapshot 0"}},
      {"waits for the screen", 100, 4, -1, {"400 snapshot 0"}},
      {"screen given back first", 300, 0, 2, {}},
      {"never set up", 0, -1, -1, {}},
      {"not asked for", -1, 0, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Options(c.atMs));
    // Sleep i starts at i * 100 ms. FBInit and FBClose run just before the sleep whose index is
    // initAfter or closeAfter, and -1 never matches.
    for (int i = 0; i < 8; i++) {
      if (i == c.initAfter) {
        ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
      }
      if (i == c.closeAfter) FBClose();
      Sleep100(1);
    }
    EXPECT_EQ(SnapshotLog(), c.log);
    // The file exists exactly when a snapshot line is expected. Each case's file is removed so the
    // next case starts without it.
    EXPECT_EQ(root_.Exists("/var/tmp/screen.xpm"), !c.log.empty());
    if (root_.Exists("/var/tmp/screen.xpm")) {
      ASSERT_EQ(system(("rm " + root_.Host("/var/tmp/screen.xpm")).c_str()), 0);
    }
  }
}

// A read-only /var stops the write. One line with result -1 is logged at 0, and the second sleep
// adds no line.
TEST_F(SimSnapshotTest, FailureIsLogged) {
  SimOptions options = Options(0);
  options.readonly.push_back("/var");
  root_.MakeDir("/var/tmp");
  Start(options);
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
  Sleep100(2);
  EXPECT_EQ(SnapshotLog(), (std::vector<std::string>{"0 snapshot -1"}));
}

TEST_F(SimSnapshotTest, CommandLine) {
  SimOptions options;
  std::vector<std::string> programArgs;
  std::string error;
  ASSERT_TRUE(SimParseCommandLine({"--root", "/r", "--snapshot-at", "700"}, &options, &programArgs,
                                  &error));
  EXPECT_EQ(options.snapshotAtMs, 700);
  SimOptions defaults;
  ASSERT_TRUE(SimParseCommandLine({"--root", "/r"}, &defaults, &programArgs, &error));
  EXPECT_EQ(defaults.snapshotAtMs, -1);
  // An empty value, a negative one, one with trailing text and one with no digits are each
  // refused.
  for (const char* bad : {"", "-5", "7x", "ms"}) {
    SimOptions o;
    EXPECT_FALSE(
        SimParseCommandLine({"--root", "/r", "--snapshot-at", bad}, &o, &programArgs, &error))
        << bad;
  }
}

}  // namespace
