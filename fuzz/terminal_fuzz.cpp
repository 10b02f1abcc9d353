// Any bytes typed on the terminal, arriving in reads of any size, with the
// remote control open (so q runs the hide effect) or not: the key state only
// ever holds keys, and the terminal gets its settings back.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fb/framebuffer.h"
#include "fuzz/fuzz_machine.h"
#include "input/keyboard.h"
#include "input/keys.h"
#include "input/rc.h"

namespace {

int master = -1;
int slave = -1;

bool KeyOrNone(int32_t key) {
  return (key >= 0 && key <= 63) || key == RC_KEY83 || key == RC_KEY84 || key == RC_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (master < 0 && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) abort();
  termios before;
  if (tcgetattr(slave, &before) != 0) abort();
  FuzzInput input(data, size);
  FuzzStartMachine(FuzzHidePresses(), slave);
  FBInit(720, 576, 8, -1);
  bool remote = input.Byte() & 1;
  if (remote) RcOpen(-1);
  KbOpen();
  if (kbFd != 0) abort();
  while (input.Left() > 0) {
    std::string chunk;
    for (int i = input.Byte() % 24; i > 0 && input.Left() > 0; i--) chunk += char(input.Byte());
    if (!chunk.empty() && write(master, chunk.data(), chunk.size()) != ssize_t(chunk.size())) {
      abort();
    }
    // The bytes reach the terminal's input side before the poll reads.
    tcdrain(master);
    KbPoll();
    if (!KeyOrNone(inputState.heldKey)) abort();
    if (!KeyOrNone(inputState.pendingKey) && inputState.pendingKey != RC_IDLE) abort();
    if (inputState.quitRequest != 0 && inputState.quitRequest != 3) abort();
  }
  KbRestore();
  if (remote) RcClose();
  FBClose();
  FuzzStopMachine();
  termios after;
  if (tcgetattr(slave, &after) != 0) abort();
  if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag ||
      after.c_oflag != before.c_oflag || memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) != 0) {
    abort();
  }
  tcflush(slave, TCIFLUSH);
  return 0;
}
