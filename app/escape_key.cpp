#include "app/escape_key.h"

#include "input/keys.h"
#include "input/rc.h"
#include "platform/platform.h"

namespace {

constexpr long kTickMicros = 10000;
constexpr int kWatchTicks = 30;
constexpr int kQuietTicks = 60;
// Longer than the gap between the repeats of a key held down.
constexpr int kLetGoTicks = 15;
constexpr int kMostReleaseTicks = 1000;

}  // namespace

bool EscapeKeySeen() {
  // The key that ended a wait just before (red ends the NFS search) belongs to
  // that wait while it stays held.
  uint16_t taken = RC_NONE;
  if (inputState.heldKey != RC_NONE && inputState.heldKey == inputState.pendingKey) {
    taken = inputState.heldKey;
  }
  int quiet = 0;
  inputState.pendingKey = RC_IDLE;
  for (int tick = 0; tick < kWatchTicks; tick++) {
    SysSleep(0, kTickMicros);
    RcPoll();
    // The hide effect leaves RC_NONE behind.
    if (inputState.pendingKey == RC_NONE) inputState.pendingKey = RC_IDLE;
    if (taken != RC_NONE) {
      quiet = inputState.heldKey == RC_NONE ? quiet + 1 : 0;
      if (quiet >= kLetGoTicks) {
        taken = RC_NONE;
      } else if (inputState.pendingKey == taken) {
        inputState.pendingKey = RC_IDLE;
      }
    }
    if (inputState.pendingKey != RC_IDLE) return true;
  }
  return false;
}

void LetEscapeKeyGo() {
  // A viewer holds the key until the menu shows; its repeats would move the
  // highlight, or boot the image they are trying to leave with OK.
  int quiet = 0;
  for (int tick = 0; tick < kMostReleaseTicks && quiet < kQuietTicks; tick++) {
    SysSleep(0, kTickMicros);
    RcPoll();
    quiet = inputState.heldKey == RC_NONE ? quiet + 1 : 0;
  }
}
