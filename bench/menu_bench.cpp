// The menu's drawing on the simulated receiver with 98 images that can start:
// the first frame, and one scroll step, each as time, as bytes of the screen it
// changes and as calls of the platform seam. A run is the menu until its first
// key is handled; the scroll step is the difference between a run whose first
// key scrolls and one whose first key does nothing. The pre-flight the menu
// runs for the rows it shows is measured on its own too: the first frame's
// five images, and the one a scroll step brings into view.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/boot_entries.h"
#include "app/config.h"
#include "app/entry.h"
#include "app/menu.h"
#include "app/preflight.h"
#include "app/start_script.h"
#include "fb/framebuffer.h"
#include "input/rc.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"
#include "tests/support/sim_root.h"
#include "tests/support/test_image.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 98;
constexpr int kDefault = 5;

// Every screen the menu shows while it waits, as palette indices.
std::vector<std::vector<uint8_t>> screens;

bool KeepScreen(const std::string&, const uint8_t*, int, int) {
  SimFramebuffer* fb = SimFramebufferDevice();
  screens.emplace_back(fb->Memory(), fb->Memory() + fb->memorySize);
  return true;
}

std::string Name(int i) { return "Image number " + std::to_string(i); }

// A receiver whose CF card holds the 98 images, each a script for its own /bin/sh.
const SimRoot& Receiver() {
  static std::unique_ptr<SimRoot> root;
  if (root == nullptr) {
    root = std::make_unique<SimRoot>();
    for (int i = 1; i <= kEntries; i++) LayOutStartableImage(*root, "/mnt/cf/tarvo/" + Name(i));
  }
  return *root;
}

// The screen taken over as discovery leaves it, the 98 entries, the sixth
// highlighted; keys as given.
void StartMenu(const std::string& keys, bool capture) {
  SimOptions options;
  options.root = Receiver().Dir();
  std::string error;
  SimParseKeys(keys, &options.keys, &error);
  if (capture) options.shotsDir = options.root + "/.shots";
  SimSetShotWriter(KeepScreen);
  SimStart(options, &error);
  TarvoReset();
  FBInit(720, 576, 8, -1);
  RcOpen(-1);
  ConfigLoad("");
  for (int i = 0; i <= kEntries; i++) snprintf(bootEntries.entries[i], 28, "%s", Name(i).c_str());
  bootEntries.lastIndex = kEntries;
  bootEntries.usbStart = bootEntries.hddStart = bootEntries.nfsStart = kEntries + 1;
  bootEntries.cfFound = true;
  bootEntries.defaultIndex = kDefault;
}

struct Cost {
  double seconds;
  int64_t calls;
};

Cost RunOnce(const std::string& keys) {
  StartMenu(keys, false);
  int64_t calls = SimSeamCalls();
  Clock::time_point t0 = Clock::now();
  benchmark::DoNotOptimize(RunMenu());
  Cost cost = {std::chrono::duration<double>(Clock::now() - t0).count(), SimSeamCalls() - calls};
  SimFinish(0);
  return cost;
}

// The pre-flight of entries first to last, as the menu runs it.
Cost CheckOnce(int first, int last) {
  StartMenu("", false);
  int64_t calls = SimSeamCalls();
  Clock::time_point t0 = Clock::now();
  for (int i = first; i <= last; i++) {
    char reason[kPreflightReasonSize];
    if (!EntryCanStart(i, reason, sizeof reason)) abort();
  }
  Cost cost = {std::chrono::duration<double>(Clock::now() - t0).count(), SimSeamCalls() - calls};
  SimFinish(0);
  return cost;
}

int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
  return n;
}

void MenuFirstFrame(benchmark::State& state) {
  Cost cost = {};
  for (auto _ : state) {
    cost = RunOnce("100:ok");
    state.SetIterationTime(cost.seconds);
  }
  // Besides the checks: a palette load, and a sleep and a remote poll per 10 ms tick.
  state.counters["seam_calls"] = static_cast<double>(cost.calls);
  screens.clear();
  StartMenu("100:ok", true);
  RunMenu();
  SimFinish(0);
  std::vector<uint8_t> black(screens.at(0).size(), 1);
  state.counters["bytes_changed"] = Changed(black, screens.at(0));
}
BENCHMARK(MenuFirstFrame)->UseManualTime();

void MenuScrollStep(benchmark::State& state) {
  int64_t calls = 0;
  for (auto _ : state) {
    Cost withScroll = RunOnce("100:down,300:ok");
    Cost without = RunOnce("100:red,300:ok");
    state.SetIterationTime(
        withScroll.seconds > without.seconds ? withScroll.seconds - without.seconds : 0);
    calls = withScroll.calls - without.calls;
  }
  state.counters["seam_calls"] = static_cast<double>(calls);
  screens.clear();
  StartMenu("100:down,300:ok", true);
  RunMenu();
  SimFinish(0);
  state.counters["bytes_changed"] = Changed(screens.at(0), screens.at(1));
}
BENCHMARK(MenuScrollStep)->UseManualTime();

// The rows of the first frame: the flash entry, which needs no check, and five images.
void MenuChecksOfTheFirstFrame(benchmark::State& state) {
  Cost cost = {};
  for (auto _ : state) {
    cost = CheckOnce(1, kDefault);
    state.SetIterationTime(cost.seconds);
  }
  state.counters["seam_calls"] = static_cast<double>(cost.calls);
}
BENCHMARK(MenuChecksOfTheFirstFrame)->UseManualTime();

void MenuCheckOfAScrollStep(benchmark::State& state) {
  Cost cost = {};
  for (auto _ : state) {
    cost = CheckOnce(kDefault + 1, kDefault + 1);
    state.SetIterationTime(cost.seconds);
  }
  state.counters["seam_calls"] = static_cast<double>(cost.calls);
}
BENCHMARK(MenuCheckOfAScrollStep)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
