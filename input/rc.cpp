#include "input/rc.h"

#include <fcntl.h>

#include "fb/hide.h"
#include "input/keyboard.h"
#include "platform/platform.h"

namespace {

// The remote-control driver's own request: 0, with the integer 1 passed by value.
constexpr uint32_t kRcRequestSetup = 0;
// One read of this size empties what the driver holds.
constexpr int kRcReadBytes = 32;
constexpr int32_t kQuitRequested = 3;

int32_t rcFd = -1;
bool rcAdopted = false;
// RcClose keeps rcFd's value, so the descriptor alone cannot tell a closed remote.
bool rcOpen = false;

// Codes already waiting in the driver were meant for whoever ran before us.
void DrainRemote() {
  uint8_t discarded[kRcReadBytes];
  SysRead(rcFd, discarded, sizeof discarded);
}

}  // namespace

InputState inputState = {RC_NONE, RC_NONE, 0, 0};

void InputStateReset() {
  inputState = {RC_NONE, RC_NONE, 0, 0};
  rcFd = -1;
  rcAdopted = false;
  rcOpen = false;
  KbReset();
}

int32_t RcOpen(int32_t fd) {
  if (fd == -1) {
    rcAdopted = false;
    rcFd = SysOpen("/dev/dbox/rc0", O_RDONLY);
    // Without a remote every wait runs to its time-out, which boots the
    // defaults; that is not worth a message.
    if (rcFd < 0) {
      rcFd = -1;
      rcOpen = false;
      return kbFd;
    }
    SysSetFileFlags(rcFd, O_NONBLOCK);
    SysIoctlValue(rcFd, kRcRequestSetup, 1);
  } else {
    // The descriptor's driver was set up by the caller who opened it.
    rcAdopted = true;
    rcFd = fd;
    SysSetFileFlags(rcFd, O_NONBLOCK);
  }
  DrainRemote();
  rcOpen = true;
  return 0;
}

bool RcIsOpen() { return rcOpen; }

void RcPoll() {
  uint8_t bytes[kRcReadBytes];
  long count = 0;
  if (rcFd != -1) count = SysRead(rcFd, bytes, sizeof bytes);
  if (count < 2) {
    inputState.heldKey = RC_NONE;
    return;
  }
  // First byte high on either byte order; an odd count still ends in a code.
  uint32_t code = (static_cast<uint32_t>(bytes[count - 2]) << 8) | bytes[count - 1];
  int32_t key = RcTranslate(code);
  inputState.heldKey = static_cast<uint16_t>(key);
  if (key == RC_NONE) return;
  if (inputState.inputMode == kInputModeHiding) {
    inputState.pendingKey = static_cast<uint16_t>(key);
    return;
  }
  if (key == RC_HIDE) {
    inputState.inputMode = kInputModeHiding;
    FBHideScreen();
    inputState.inputMode = 0;
    return;
  }
  if (key == RC_QUIT) {
    inputState.quitRequest = kQuitRequested;
    return;
  }
  inputState.pendingKey = static_cast<uint16_t>(key);
}

void RcClose() {
  KbRestore();
  rcOpen = false;
  // An adopted descriptor belongs to whoever handed it in.
  if (rcFd != -1 && !rcAdopted) SysClose(rcFd);
}
