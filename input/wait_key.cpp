#include "input/wait_key.h"

#include "input/rc.h"
#include "platform/platform.h"

namespace {

constexpr long kTickMicros = 10000;

}  // namespace

int32_t WaitKey(int32_t ticks, int32_t awaitedKey) {
  inputState.pendingKey = RC_IDLE;
  int32_t count = 0;
  for (;;) {
    count++;
    SysSleep(0, kTickMicros);
    RcPoll();
    if (awaitedKey != 0 && inputState.pendingKey != awaitedKey) inputState.pendingKey = RC_IDLE;
    // The last step only lets a key through to pendingKey, never as the result.
    if (count > ticks) return RC_TIMEOUT;
    if (inputState.pendingKey != RC_IDLE) return inputState.pendingKey;
  }
}
