// The remote control: the process-wide key state and the polls that fill it.
#pragma once

#include <cstdint>

#include "input/keys.h"

// Written by the remote-control and terminal polls; read and reset by
// WaitKey, the screen-hide effect and the keypad dialog.
struct InputState {
  uint16_t heldKey;     // key of the latest poll, RC_NONE when it found none
  uint16_t pendingKey;  // key event waiting for a consumer
  int32_t quitRequest;  // 3 after the quit key or Ctrl-C; never cleared
  uint16_t inputMode;   // kInputModeHiding while the hide effect runs
};

// Polls made from inside the screen-hide effect store every key, the hide and
// quit keys included, instead of acting on it.
inline constexpr uint16_t kInputModeHiding = 2;

extern InputState inputState;

// Start values of inputState, the remote control closed and terminal input off.
void InputStateReset();

// fd -1 opens "/dev/dbox/rc0" itself; another value adopts that descriptor
// (it then gets no driver request and stays open after RcClose). 0 when a
// descriptor is in place; when the device does not open, kbFd.
int32_t RcOpen(int32_t fd);
// One non-blocking read; only its last code counts. The hide key runs the
// screen-hide effect right here, the quit key raises quitRequest.
void RcPoll();
// True from an RcOpen that put a descriptor in place until RcClose.
bool RcIsOpen();
// The RcKey for a 16-bit remote code. No side effects.
int32_t RcTranslate(uint32_t code);
// Restores the terminal and closes the remote control unless it was adopted.
// No poll may follow.
void RcClose();
