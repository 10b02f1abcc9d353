// Any byte stream from the remote control's driver, in reads of any size,
// through the polls and the key wait: the key state only ever holds keys.
#include <cstdlib>
#include <vector>

#include "fb/framebuffer.h"
#include "fuzz/fuzz_machine.h"
#include "input/keys.h"
#include "input/rc.h"
#include "input/wait_key.h"
#include "sim/remote.h"

namespace {

// What a key source delivers: a named or passed-through key, or no key.
bool KeyOrNone(int32_t key) {
  return (key >= 0 && key <= 63) || key == RC_KEY83 || key == RC_KEY84 || key == RC_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  FuzzStartMachine(FuzzHidePresses());
  FBInit(720, 576, 8, -1);
  RcOpen(-1);
  while (input.Left() > 0) {
    uint8_t control = input.Byte();
    std::vector<uint8_t> bytes;
    for (int i = control % 40; i > 0 && input.Left() > 0; i--) bytes.push_back(input.Byte());
    SimRemoteInject(bytes);
    if (control & 0x80) {
      int32_t key = WaitKey(control & 7, (control & 0x40) ? 0 : RC_OK);
      if (!KeyOrNone(key) && key != RC_TIMEOUT) abort();
    } else {
      RcPoll();
    }
    if (!KeyOrNone(inputState.heldKey)) abort();
    if (!KeyOrNone(inputState.pendingKey) && inputState.pendingKey != RC_IDLE) abort();
  }
  RcClose();
  FBClose();
  if (SimRemoteOpenCount() != 0) abort();
  FuzzStopMachine();
  return 0;
}
