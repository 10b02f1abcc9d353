// The menu's drawing on the simulated receiver: the first frame, and one scroll
// step, each as time and as bytes of the screen it changes. A run is the menu
// until its first key is handled; the scroll step is the difference between a
// run whose first key scrolls and one whose first key ends the menu.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/boot_entries.h"
#include "app/config.h"
#include "app/entry.h"
#include "app/menu.h"
#include "fb/framebuffer.h"
#include "input/rc.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 20;

// Every screen the menu shows while it waits, as palette indices.
std::vector<std::vector<uint8_t>> screens;

bool KeepScreen(const std::string&, const uint8_t*, int, int) {
  SimFramebuffer* fb = SimFramebufferDevice();
  screens.emplace_back(fb->Memory(), fb->Memory() + fb->memorySize);
  return true;
}

// A receiver with the screen taken over as discovery leaves it, 20 entries,
// the fifth row highlighted; keys as given.
void StartMenu(const std::string& keys, bool capture) {
  static char root[] = "/tmp/tarvo-bench-XXXXXX";
  static bool made = mkdtemp(root) != nullptr;
  SimOptions options;
  options.root = made ? root : "/tmp";
  std::string error;
  SimParseKeys(keys, &options.keys, &error);
  if (capture) options.shotsDir = options.root + "/.shots";
  SimSetShotWriter(KeepScreen);
  SimStart(options, &error);
  TarvoReset();
  FBInit(720, 576, 8, -1);
  RcOpen(-1);
  ConfigLoad("");
  for (int i = 0; i <= kEntries; i++) snprintf(bootEntries.entries[i], 28, "Image number %d", i);
  bootEntries.lastIndex = kEntries;
  bootEntries.usbStart = bootEntries.hddStart = bootEntries.nfsStart = kEntries + 1;
  bootEntries.defaultIndex = 5;
}

double TimeMenu(const std::string& keys) {
  StartMenu(keys, false);
  Clock::time_point t0 = Clock::now();
  benchmark::DoNotOptimize(RunMenu());
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  SimFinish(0);
  return seconds;
}

int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
  return n;
}

void MenuFirstFrame(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(TimeMenu("100:ok"));
  screens.clear();
  StartMenu("100:ok", true);
  RunMenu();
  SimFinish(0);
  std::vector<uint8_t> black(screens.at(0).size(), 1);
  state.counters["bytes_changed"] = Changed(black, screens.at(0));
}
BENCHMARK(MenuFirstFrame)->UseManualTime();

void MenuScrollStep(benchmark::State& state) {
  for (auto _ : state) {
    double withScroll = TimeMenu("100:down,300:ok");
    double without = TimeMenu("100:ok");
    state.SetIterationTime(withScroll > without ? withScroll - without : 0);
  }
  screens.clear();
  StartMenu("100:down,300:ok", true);
  RunMenu();
  SimFinish(0);
  state.counters["bytes_changed"] = Changed(screens.at(0), screens.at(1));
}
BENCHMARK(MenuScrollStep)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
