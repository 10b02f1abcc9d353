// The terminal keyboard on a real pseudo-terminal that the simulated receiver hands
// the program as its standard input.
#include "input/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fb/framebuffer.h"
#include "input/rc.h"
#include "platform/platform.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"
#include "tests/support/sim_machine.h"

namespace {

constexpr char kEsc = 27;

class KeyboardTest : public SimMachineTest {
 protected:
  ~KeyboardTest() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // A machine whose standard input is a fresh pseudo-terminal in its default
  // (line-editing) settings; keys are for the remote control.
  void StartOnTerminal(const std::string& keys = "") {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    SimOptions options = root_.Options();
    options.terminalFd = slave_;
    std::string error;
    if (!keys.empty()) {
      ASSERT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    Start(options);
  }

  // Types bytes on the terminal and waits until the program's side holds all of them,
  // so the next read sees them at once.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    int waiting = 0;
    for (int tries = 0; tries < 5000; tries++) {
      ASSERT_EQ(ioctl(slave_, FIONREAD, &waiting), 0);
      if (waiting >= static_cast<int>(bytes.size())) return;
      usleep(1000);
    }
    FAIL() << "the terminal delivered " << waiting << " of " << bytes.size() << " bytes";
  }

  termios Now() const {
    termios t;
    EXPECT_EQ(tcgetattr(slave_, &t), 0);
    return t;
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_;
};

TEST(KbEscapeKey, ArrowsOnly) {
  EXPECT_EQ(KbEscapeKey('A'), RC_UP);
  EXPECT_EQ(KbEscapeKey('B'), RC_DOWN);
  EXPECT_EQ(KbEscapeKey('C'), RC_RIGHT);
  EXPECT_EQ(KbEscapeKey('D'), RC_LEFT);
  for (int byte : {0, 48, 64, 69, 90, 97, 100, 91, 255, 256 + 65}) {
    EXPECT_EQ(KbEscapeKey(byte), 0) << byte;
  }
}

TEST_F(KeyboardTest, OpenSwitchesToRawBytesAndRestoreGivesTheSettingsBack) {
  StartOnTerminal();
  ASSERT_NE(before_.c_lflag & ICANON, 0u) << "a fresh terminal edits lines";
  KbOpen();
  EXPECT_EQ(kbFd, 0);
  termios raw = Now();
  EXPECT_EQ(raw.c_lflag, 0u);
  EXPECT_EQ(raw.c_iflag, 0u);
  EXPECT_EQ(raw.c_oflag, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cflag, before_.c_cflag) << "the line itself is left as it was";
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&before_));

  // Ctrl-C and Enter come through as bytes, not as a signal and a line feed.
  Type("\x03\r");
  KbPoll();
  EXPECT_EQ(inputState.quitRequest, 3);
  EXPECT_EQ(inputState.pendingKey, RC_OK);

  KbRestore();
  termios back = Now();
  EXPECT_EQ(back.c_iflag, before_.c_iflag);
  EXPECT_EQ(back.c_oflag, before_.c_oflag);
  EXPECT_EQ(back.c_cflag, before_.c_cflag);
  EXPECT_EQ(back.c_lflag, before_.c_lflag);
  EXPECT_EQ(memcmp(back.c_cc, before_.c_cc, sizeof back.c_cc), 0);
  EXPECT_EQ(kbFd, 0) << "restoring does not switch terminal input off";
}

TEST_F(KeyboardTest, RemoteCloseRestoresTheTerminal) {
  StartOnTerminal();
  KbOpen();
  RcOpen(-1);
  RcClose();
  EXPECT_EQ(Now().c_lflag, before_.c_lflag);
}

TEST_F(KeyboardTest, PollsWalkTheBytesAndTheLastKeyWins) {
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t pending;  // before the poll: RC_LEFT
    int32_t quit;
  };
  const Case cases[] = {
      {"ESC [ A", {kEsc, '[', 'A'}, RC_UP, 0},
      {"ESC O B", {kEsc, 'O', 'B'}, RC_DOWN, 0},
      {"ESC [ C", {kEsc, '[', 'C'}, RC_RIGHT, 0},
      {"ESC [ D", {kEsc, '[', 'D'}, RC_LEFT, 0},
      {"ESC [ Z is consumed", {kEsc, '[', 'Z', 'G'}, RC_LEFT, 0},
      {"the byte after ESC is not looked at", {kEsc, 'A', 'x', '1'}, RC_1, 0},
      {"ESC ESC A", {kEsc, kEsc, 'A'}, RC_UP, 0},
      {"ESC and [ alone", {kEsc, '['}, RC_LEFT, 0},
      {"ESC among the last two bytes", {'1', 'r', kEsc, 'A'}, RC_RED, 0},
      {"1 and 2: the last wins", "12", RC_2, 0},
      {"x y z", "xyz", RC_YELLOW, 0},
      {"only unmapped bytes", "xzG\n\tQ", RC_LEFT, 0},
      {"Ctrl-C", "\x03", RC_LEFT, 3},
      {"digits", "0", RC_0, 0},
      {"9", "9", RC_9, 0},
      {"Enter", "\r", RC_OK, 0},
      {"+", "+", RC_PLUS, 0},
      {"-", "-", RC_MINUS, 0},
      {"?", "?", RC_HELP, 0},
      {"b", "b", RC_BLUE, 0},
      {"g", "g", RC_GREEN, 0},
      {"r", "r", RC_RED, 0},
      {"y", "y", RC_YELLOW, 0},
      {"upper case is no key", "BGRY", RC_LEFT, 0},
      {"arrow then digit", {kEsc, '[', 'A', '7'}, RC_7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOnTerminal();
    KbOpen();
    inputState = {RC_UP, RC_LEFT, 0, 0};
    Type(c.bytes);
    KbPoll();
    EXPECT_EQ(inputState.pendingKey, c.pending);
    EXPECT_EQ(inputState.heldKey, c.pending);
    EXPECT_EQ(inputState.quitRequest, c.quit);
    close(master_);
    close(slave_);
    master_ = slave_ = -1;
  }
}

// An ESC at every place of reads of 1, 2 and 256 bytes of 'A': a whole sequence gives
// RC_UP, a cut one nothing; nothing is read past the buffer.
TEST_F(KeyboardTest, EscapeAtEveryPlaceOfAnyRead) {
  StartOnTerminal();
  KbOpen();
  for (size_t size : {size_t{1}, size_t{2}, size_t{256}}) {
    for (size_t at = 0; at < size; at++) {
      std::string bytes(size, 'A');
      bytes[at] = kEsc;
      inputState.pendingKey = RC_LEFT;
      Type(bytes);
      KbPoll();
      uint16_t expected = at + 3 <= size ? RC_UP : RC_LEFT;
      ASSERT_EQ(inputState.pendingKey, expected) << size << " bytes, ESC at " << at;
    }
  }
  // More than one read's worth: the rest comes with the next poll.
  Type(std::string(300, '4') + "5");
  KbPoll();
  EXPECT_EQ(inputState.pendingKey, RC_4);
  KbPoll();
  EXPECT_EQ(inputState.pendingKey, RC_5);
  KbPoll();
  EXPECT_EQ(inputState.heldKey, RC_NONE) << "an empty read is no key";
  EXPECT_EQ(inputState.pendingKey, RC_5);
}

TEST_F(KeyboardTest, WithoutATerminalInputStaysOff) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "5", 1), 1);
  for (int terminal : {-1, pipeFds[0]}) {
    SCOPED_TRACE(terminal);
    SimOptions options = root_.Options();
    options.terminalFd = terminal;
    Start(options);
    KbOpen();
    EXPECT_EQ(kbFd, -1);
    inputState = {RC_UP, RC_LEFT, 0, 0};
    KbPoll();
    EXPECT_EQ(inputState.heldKey, RC_NONE);
    EXPECT_EQ(inputState.pendingKey, RC_LEFT);
    KbRestore();
  }
  char byte = 0;
  EXPECT_EQ(read(pipeFds[0], &byte, 1), 1) << "nothing was read from a non-terminal";
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(KeyboardTest, WithoutARemoteOpenAnswersWithTheTerminal) {
  ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
  SimOptions options = root_.Options();
  options.terminalFd = slave_;
  options.absent.push_back("/dev/dbox/rc0");
  Start(options);
  EXPECT_EQ(RcOpen(-1), -1);
  KbOpen();
  EXPECT_EQ(RcOpen(-1), 0);
}

// q runs the screen-hide effect, which the remote's hide key ends; without a remote,
// or after RcClose, nothing could end it, so nothing starts.
TEST_F(KeyboardTest, QHidesTheScreenWhileARemoteCanBringItBack) {
  // The later hide key would end an effect wrongly started after RcClose.
  StartOnTerminal("400:hide,3000:hide");
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
  FBSetColor(7, 1, 2, 3);
  memset(fbState.pixels, 7, fbState.mapSize);
  KbOpen();
  inputState.pendingKey = RC_LEFT;
  Type("q");
  KbPoll();
  EXPECT_EQ(SimNowMicros(), 0) << "no remote open: no effect";
  EXPECT_EQ(inputState.pendingKey, RC_LEFT);

  // Adopted, so that RcClose leaves the descriptor open.
  RcOpen(SysOpen("/dev/dbox/rc0", O_RDONLY));
  Type("3q");
  KbPoll();
  EXPECT_GE(SimNowMicros(), 400 * 1000);
  EXPECT_EQ(inputState.pendingKey, RC_NONE) << "the effect takes the 3 with it";
  EXPECT_EQ(inputState.heldKey, RC_NONE);
  EXPECT_EQ(inputState.inputMode, 0);
  const SimFramebuffer* device = SimFramebufferDevice();
  for (uint32_t i = 0; i < device->memorySize; i++) ASSERT_EQ(device->Memory()[i], 7) << i;

  RcClose();
  int64_t closed = SimNowMicros();
  Type("q\n");  // the terminal is back to whole lines
  KbPoll();
  EXPECT_EQ(SimNowMicros(), closed) << "remote closed: no effect";
}

}  // namespace
