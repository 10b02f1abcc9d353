// The remote control: key codes, key state and waiting for a key.
#pragma once

#include <cstdint>

struct InputState {
  uint16_t heldKey;
  uint16_t pendingKey;
  int32_t quitRequest;
  uint16_t inputMode;
};

extern InputState inputState;

void InputStateReset();

// fd -1 opens the remote control itself; another value adopts that descriptor.
int RcOpen(int fd);
void RcClose();
