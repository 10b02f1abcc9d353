/*
 * Keeps the snapshot hook tarvo-sim installs and calls it at most once per run: at the first sleep
 * from snapshotAtMs on while the program holds the framebuffer mapped, logging the hook's result.
 */
#include "sim/snapshot.h"

#include <string>

#include "sim/framebuffer.h"
#include "sim/machine.h"

namespace {

SimSnapshotHook snapshotHook = nullptr;

}  // namespace

void SimSetSnapshotHook(SimSnapshotHook hook) { snapshotHook = hook; }

void SimSnapshotOnSleep() {
  SimMachine& m = Machine();
  int64_t at = m.options.snapshotAtMs;
  // snapshotAtMs is in milliseconds and the clock in microseconds: 2500 ms is reached at
  // 2,500,000.
  if (at < 0 || m.snapshotTaken || snapshotHook == nullptr || m.clockMicros < at * 1000) return;
  // Taken over: mapped by the program and not given back.
  SimFramebuffer* fb = SimFramebufferDevice();
  if (fb == nullptr || !fb->Mapped()) return;
  // Marked before the hook runs, so a sleep inside the hook returns early here.
  m.snapshotTaken = true;
  SimLogEvent("snapshot " + std::to_string(snapshotHook()));
}
