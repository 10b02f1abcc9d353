// The remote control as the program sees it: code translation, polls, waits,
// opening and closing.
#include "sim/remote.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "input/rc.h"
#include "input/wait_key.h"
#include "platform/platform.h"
#include "sim/device.h"
#include "tests/support/remote_machine.h"

namespace {

// Each pair is a code and the key RcTranslate must return. Codes whose high byte is 0x5C go
// through the table. Any other code keeps code & 0x3F: 0xFFFF gives 63 and 0x5D0F gives 15. Bits
// above the low 16 are dropped first, so 0x15C30 reads as 0x5C30.
TEST(RcTranslate, CodeTable) {
  struct Case {
    uint32_t code;
    int32_t key;
  };
  const Case cases[] = {
      {0x5C00, RC_0},
      {0x5C05, RC_5},
      {0x5C09, RC_9},
      {0x5C2E, RC_RIGHT},
      {0x5C2F, RC_LEFT},
      {0x5C0E, RC_UP},
      {0x5C0F, RC_DOWN},
      {0x5C30, RC_OK},
      {0x5C28, RC_HIDE},
      {0x5C0C, RC_KEY16},
      {0x5C55, RC_GREEN},
      {0x5C52, RC_YELLOW},
      {0x5C2D, RC_RED},
      {0x5C3B, RC_BLUE},
      {0x5C16, RC_PLUS},
      {0x5C17, RC_MINUS},
      {0x5C82, RC_HELP},
      {0x5C27, RC_KEY24},
      {0x5C20, RC_QUIT},
      {0x5C53, RC_KEY83},
      {0x5C54, RC_KEY84},
      // Low bytes the table does not list.
      {0x5C0A, RC_NONE},
      {0x5C83, RC_NONE},
      {0x5CFF, RC_NONE},
      {0x5C3C, RC_NONE},
      // The second form: anything else passes its low six bits.
      {0x0105, 5},
      {0x002E, 46},
      {0x5D0F, 15},
      {0xFFFF, 63},
      {0x0000, 0},
      {0x5B30, 48},
      // Only 16 bits count.
      {0x15C30, RC_OK},
  };
  // std::hex makes a failure print the code in the same form the table uses.
  for (const Case& c : cases) {
    EXPECT_EQ(RcTranslate(c.code), c.key) << std::hex << "code 0x" << c.code;
  }
}

// Sweeps all 256 low bytes behind 0x5C and requires exactly 28 of them to give a key other than
// RC_NONE.
TEST(RcTranslate, OnlyTheListedLowBytesHaveKeys) {
  std::vector<int32_t> keys;
  for (uint32_t low = 0; low < 256; low++) {
    int32_t key = RcTranslate(0x5C00 | low);
    if (key != RC_NONE) keys.push_back(key);
  }
  EXPECT_EQ(keys.size(), 28u);
  std::sort(keys.begin(), keys.end());
  // After sorting, adjacent_find returns end only when no two neighbours are equal, so no key is
  // reachable from two different bytes.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "two bytes, one key";
}

using RcPollTest = RemoteMachine;

// One poll of bytes the driver holds, from a known state.
TEST_F(RcPollTest, ReadsActOnTheLastCode) {
  // One poll per case: the bytes the driver holds, an optional read error, the input mode at the
  // start, and the held key, pending key and quit request expected afterwards.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int readError;
    uint16_t mode;
    uint16_t held, pending;
    int32_t quit;
  };
  std::vector<uint8_t> flood;
  for (int i = 0; i < 50; i++) flood.insert(flood.end(), {0x5C, 0x0E});
  flood.insert(flood.end(), {0x5C, 0x30});
  // Worked case: {0x5C, 0x30, 0x5C} has an odd count, so the last two bytes form 0x305C. Its high
  // byte is not 0x5C, so the low six bits 0x1C give 28 for both held and pending.
  const Case cases[] = {
      {"three codes, the third counts",
       {0x5C, 0x0E, 0x5C, 0x2F, 0x5C, 0x30},
       0,
       0,
       RC_OK,
       RC_OK,
       0},
      {"one byte is nothing", {0x5C}, 0, 0, RC_NONE, RC_LEFT, 0},
      {"nothing there", {}, 0, 0, RC_NONE, RC_LEFT, 0},
      {"read error", {0x5C, 0x30}, EIO, 0, RC_NONE, RC_LEFT, 0},
      {"odd count ending in a code", {0x5C, 0x5C, 0x0F}, 0, 0, RC_DOWN, RC_DOWN, 0},
      {"odd count takes the last two bytes", {0x5C, 0x30, 0x5C}, 0, 0, 28, 28, 0},
      {"code without a key", {0x5C, 0x0A}, 0, 0, RC_NONE, RC_LEFT, 0},
      {"second form 0x0105", {0x01, 0x05}, 0, 0, 5, 5, 0},
      {"second form 0x002E", {0x00, 0x2E}, 0, 0, 46, 46, 0},
      {"flood", flood, 0, 0, RC_OK, RC_OK, 0},
      {"quit raises the request only", {0x5C, 0x20}, 0, 0, RC_QUIT, RC_LEFT, 3},
      {"hiding: hide is stored", {0x5C, 0x28}, 0, 2, RC_HIDE, RC_HIDE, 0},
      {"hiding: quit is stored", {0x5C, 0x20}, 0, 2, RC_QUIT, RC_QUIT, 0},
      {"hiding: code without a key", {0x5C, 0x0A}, 0, 2, RC_NONE, RC_LEFT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Options());
    RcOpen(-1);
    // Bytes are injected after RcOpen because the open drains what the driver already holds.
    // Injected earlier, they would never reach RcPoll.
    SimRemoteInject(c.bytes);
    if (c.readError != 0) SimRemoteFailNextRead(c.readError);
    // The fields are set in the order heldKey, pendingKey, quitRequest, inputMode. Starting from
    // RC_UP and RC_LEFT shows what a poll overwrites: a poll that finds no key sets heldKey to
    // RC_NONE and leaves pendingKey at RC_LEFT.
    inputState = {RC_UP, RC_LEFT, 0, c.mode};
    RcPoll();
    EXPECT_EQ(inputState.heldKey, c.held);
    EXPECT_EQ(inputState.pendingKey, c.pending);
    EXPECT_EQ(inputState.quitRequest, c.quit);
    // While hiding no second effect starts (the effect itself is in hide_test.cpp).
    EXPECT_EQ(inputState.inputMode, c.mode);
  }
}

TEST_F(RcPollTest, ClosedRemoteReadsNothing) {
  Start(Options());
  inputState.heldKey = RC_UP;
  RcPoll();
  EXPECT_EQ(inputState.heldKey, RC_NONE);
  // The clock still reads 0, so the poll against a remote that was never opened spent no simulated
  // time.
  EXPECT_EQ(SimNowMicros(), 0) << "a poll without a remote must not read";
}

TEST_F(RcPollTest, QuitRequestIsNeverCleared) {
  // Keys arrive at 10 ms and 30 ms. The first 10-tick wait sees quit, keeps going and ends on ok.
  // The second wait sees no key, yet quitRequest stays 3 through both.
  Start(Options("10:quit,30:ok"));
  RcOpen(-1);
  EXPECT_EQ(WaitKey(10, 0), RC_OK);
  EXPECT_EQ(inputState.quitRequest, 3);
  EXPECT_EQ(WaitKey(10, 0), RC_TIMEOUT);
  EXPECT_EQ(inputState.quitRequest, 3);
}

using WaitKeyTest = RemoteMachine;

TEST_F(WaitKeyTest, EndsOnKeyOrTime) {
  struct Case {
    const char* name;
    const char* keys;
    int32_t ticks, awaited;
    int64_t endsAtMs;  // -1: runs its ticks + 1 steps
    int32_t result;
    uint16_t pendingAfter;
    int32_t quit;
  };
  // Worked case for the last step: 10 ticks run 11 steps of 10 ms, to 110 ms. A press at 105 ms is
  // polled in the last step, so WaitKey reports RC_TIMEOUT while pendingKey already holds RC_OK.
  const Case cases[] = {
      {"no key: 601 steps", "", 600, 0, -1, RC_TIMEOUT, RC_IDLE, 0},
      {"any key", "200:down", 600, 0, 200, RC_DOWN, RC_DOWN, 0},
      {"up keeps a wait for green going", "100:up,300:green", 750, 17, 300, RC_GREEN, RC_GREEN, 0},
      {"up alone never ends a wait for green", "100:up", 750, 17, -1, RC_TIMEOUT, RC_IDLE, 0},
      {"quit raises the request and the wait goes on", "100:quit,250:ok", 600, 0, 250, RC_OK, RC_OK,
       3},
      {"a key in the last step stays pending", "105:ok", 10, 0, -1, RC_TIMEOUT, RC_OK, 0},
      {"0 ticks polls once", "5:ok", 0, 0, -1, RC_TIMEOUT, RC_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Options(c.keys));
    RcOpen(-1);
    EXPECT_EQ(WaitKey(c.ticks, c.awaited), c.result);
    // With no key the wait runs ticks + 1 steps, so 600 ticks end after 601 steps. Otherwise the
    // clock must stand at the end of the step FirstStepSeeing gives for the press time.
    int64_t steps = c.endsAtMs < 0 ? c.ticks + 1 : FirstStepSeeing(c.endsAtMs);
    EXPECT_EQ(SimNowMicros(), StepEndMicros(steps));
    EXPECT_EQ(inputState.pendingKey, c.pendingAfter);
    EXPECT_EQ(inputState.quitRequest, c.quit);
  }
}

TEST_F(WaitKeyTest, WithoutRemoteRunsToTimeout) {
  SimOptions options = Options("100:ok");
  // With the device absent, RcOpen returns -1 and the ok at 100 ms is never read, so the wait
  // takes all 601 steps.
  options.absent = {"/dev/dbox/rc0"};
  Start(options);
  EXPECT_EQ(RcOpen(-1), -1);
  EXPECT_EQ(WaitKey(600, 0), RC_TIMEOUT);
  EXPECT_EQ(SimNowMicros(), 601 * 10000) << "601 sleeps of 10 ms and no reads";
}

// Every button of the simulated remote reaches the program as its key.
TEST_F(WaitKeyTest, ButtonsGiveTheirKeys) {
  // Each button is pressed at 50 ms inside a 100-tick wait. The "0x0105" button takes the second
  // form and arrives as 5, its low six bits.
  struct Case {
    const char* button;
    int32_t key;
  };
  const Case cases[] = {
      {"0", RC_0},         {"7", RC_7},           {"9", RC_9},         {"right", RC_RIGHT},
      {"left", RC_LEFT},   {"up", RC_UP},         {"down", RC_DOWN},   {"ok", RC_OK},
      {"green", RC_GREEN}, {"yellow", RC_YELLOW}, {"red", RC_RED},     {"blue", RC_BLUE},
      {"plus", RC_PLUS},   {"minus", RC_MINUS},   {"help", RC_HELP},   {"key16", RC_KEY16},
      {"key24", RC_KEY24}, {"key83", RC_KEY83},   {"key84", RC_KEY84}, {"0x0105", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Start(Options(std::string("50:") + c.button));
    RcOpen(-1);
    EXPECT_EQ(WaitKey(100, 0), c.key);
  }
}

using RcOpenTest = RemoteMachine;

// Keeps every log line that contains path anywhere, so a short path such as "rc0" also matches
// longer names containing it.
std::vector<std::string> EventsAbout(const std::string& path) {
  std::vector<std::string> found;
  for (const std::string& e : LogEvents()) {
    if (e.find(path) != std::string::npos) found.push_back(e);
  }
  return found;
}

// The two bytes injected before RcOpen are read and dropped during the open, as the logged read of
// 5c0f shows, so the poll that follows finds nothing. The open sends exactly one request, number
// 0, with the value 1 passed directly.
TEST_F(RcOpenTest, OwnDeviceGetsItsRequestAndIsDrained) {
  Start(Options());
  SimRemoteInject({0x5C, 0x0F});
  EXPECT_EQ(RcOpen(-1), 0);
  EXPECT_EQ(SimRemoteFileFlags(), O_RDONLY | O_NONBLOCK) << "non-blocking reads, nothing else";
  const std::vector<SimRequest>& requests = SimFindDevice("/dev/dbox/rc0")->requests;
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request, 0u);
  EXPECT_EQ(requests[0].kind, SimArgKind::kValue) << "the driver wants the value, not an address";
  EXPECT_EQ(requests[0].value, 1);
  EXPECT_EQ(EventsAbout("/dev/dbox/rc0"),
            (std::vector<std::string>{"ioctl /dev/dbox/rc0 0x0 1", "read /dev/dbox/rc0 2 5c0f"}));
  RcPoll();
  EXPECT_EQ(inputState.heldKey, RC_NONE) << "the drained code came back";
  EXPECT_EQ(SimRemoteOpenCount(), 1);
  RcClose();
  EXPECT_EQ(SimRemoteOpenCount(), 0);
}

// With request 0x0 on the device set to fail, RcOpen still returns 0 and the ok at 50 ms still
// arrives.
TEST_F(RcOpenTest, RequestFailureIsIgnored) {
  SimOptions options = Options("50:ok");
  options.fail = {{"/dev/dbox/rc0", "0x0"}};
  Start(options);
  EXPECT_EQ(RcOpen(-1), 0);
  EXPECT_EQ(WaitKey(100, 0), RC_OK);
}

// A second device is opened first as a witness. If RcClose closed a descriptor after the failed
// open, SysClose(other) would fail.
TEST_F(RcOpenTest, AbsentDeviceSendsNothingAndClosesNothing) {
  SimOptions options = Options();
  options.absent = {"/dev/dbox/rc0"};
  Start(options);
  int other = SysOpen("/dev/dbox/saa0", O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_EQ(RcOpen(-1), -1);
  EXPECT_TRUE(SimFindDevice("/dev/dbox/rc0")->requests.empty());
  EXPECT_TRUE(EventsAbout("rc0").empty());
  RcClose();
  EXPECT_EQ(SysClose(other), 0) << "RcClose closed a descriptor that was not its own";
}

// A descriptor passed in has O_APPEND dropped, leaving O_RDONLY | O_NONBLOCK, and is drained like
// an own one. It gets no request, and RcClose leaves it open, so the test closes it itself.
TEST_F(RcOpenTest, AdoptedDescriptorGetsNoRequestAndStaysOpen) {
  Start(Options());
  int fd = SysOpen("/dev/dbox/rc0", O_RDONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  SimRemoteInject({0x5C, 0x30});
  EXPECT_EQ(RcOpen(fd), 0);
  EXPECT_EQ(SimRemoteFileFlags(), O_RDONLY | O_NONBLOCK) << "the flags become non-blocking alone";
  EXPECT_TRUE(SimFindDevice("/dev/dbox/rc0")->requests.empty());
  EXPECT_EQ(EventsAbout("/dev/dbox/rc0"), std::vector<std::string>{"read /dev/dbox/rc0 2 5c30"});
  SimRemoteInject({0x5C, 0x0E});
  RcPoll();
  EXPECT_EQ(inputState.pendingKey, RC_UP) << "polls read the adopted descriptor";
  RcClose();
  EXPECT_EQ(SimRemoteOpenCount(), 1);
  EXPECT_EQ(SysClose(fd), 0);
}

}  // namespace
