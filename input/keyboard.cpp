#include "input/keyboard.h"

#include <termios.h>

#include <cstring>

#include "fb/hide.h"
#include "input/rc.h"
#include "platform/platform.h"

namespace {

constexpr int kKbReadBytes = 256;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEscape = 27;
constexpr int kEscapeLength = 3;  // ESC, any byte, the final letter
constexpr int32_t kQuitRequested = 3;

termios savedTermios;

// The key a single byte stands for, or RC_NONE.
int32_t ByteKey(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return RC_0 + (byte - '0');
  switch (byte) {
    case kCarriageReturn:
      return RC_OK;
    case '+':
      return RC_PLUS;
    case '-':
      return RC_MINUS;
    case '?':
      return RC_HELP;
    case 'b':
      return RC_BLUE;
    case 'g':
      return RC_GREEN;
    case 'r':
      return RC_RED;
    case 'y':
      return RC_YELLOW;
    default:
      return RC_NONE;
  }
}

void RunHideEffect() {
  // The effect ends only on the remote's hide key; without a remote it would never end.
  if (!RcIsOpen()) return;
  inputState.inputMode = kInputModeHiding;
  FBHideScreen();
  inputState.inputMode = 0;
}

}  // namespace

int32_t kbFd = -1;

void KbReset() {
  kbFd = -1;
  memset(&savedTermios, 0, sizeof savedTermios);
}

void KbOpen() {
  kbFd = 0;
  if (SysTcGetAttr(kbFd, &savedTermios) != 0) {
    kbFd = -1;
    return;
  }
  // Raw bytes, no echo, no signal keys, no translation either way, and reads that
  // return at once. The line's own settings (speed, receiver on) stay: zeroing them
  // would hang up a serial console and switch off its receiver.
  termios raw;
  memset(&raw, 0, sizeof raw);
  raw.c_cflag = savedTermios.c_cflag;
  cfsetispeed(&raw, cfgetispeed(&savedTermios));
  cfsetospeed(&raw, cfgetospeed(&savedTermios));
  SysTcSetAttr(kbFd, TCSANOW, &raw);
}

void KbPoll() {
  inputState.heldKey = RC_NONE;
  if (kbFd == -1) return;
  uint8_t bytes[kKbReadBytes];
  long count = SysRead(kbFd, bytes, sizeof bytes);
  if (count <= 0) return;
  for (long i = 0; i < count; i++) {
    uint8_t byte = bytes[i];
    if (byte == kEscape) {
      // A sequence cut by the end of the read cannot be finished.
      if (count - i < kEscapeLength) break;
      int32_t key = KbEscapeKey(bytes[i + 2]);
      if (key != 0) inputState.pendingKey = static_cast<uint16_t>(key);
      i += kEscapeLength - 1;
    } else if (byte == 'q') {
      RunHideEffect();
    } else if (byte == kCtrlC) {
      inputState.quitRequest = kQuitRequested;
    } else {
      int32_t key = ByteKey(byte);
      if (key != RC_NONE) inputState.pendingKey = static_cast<uint16_t>(key);
    }
  }
  inputState.heldKey = inputState.pendingKey;
}

int32_t KbEscapeKey(int32_t finalByte) {
  switch (finalByte) {
    case 'A':
      return RC_UP;
    case 'B':
      return RC_DOWN;
    case 'C':
      return RC_RIGHT;
    case 'D':
      return RC_LEFT;
    default:
      return 0;
  }
}

void KbRestore() {
  if (kbFd != -1) SysTcSetAttr(kbFd, TCSANOW, &savedTermios);
}
