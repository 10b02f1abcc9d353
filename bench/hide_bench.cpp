// The screen-hide dissolve and the XPM snapshot against the plain operations that move
// the same bytes. Each benchmark times both in the same iteration; "x_plain" is the
// ratio of the two (and "x_one_write" for the snapshot against a single fwrite).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/screen.h"
#include "fb/framebuffer.h"
#include "fb/hide.h"
#include "fb/snapshot.h"
#include "resources/dissolve_order.h"
#include "sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The plain stores: the same 414 720 offsets in the same order.
void PlainDissolve(uint8_t* memory, const uint8_t* copy) {
  // Each pass takes one offset v and writes pixel (v / 8, v % 8) of every 8 x 8 cell. For example,
  // v = 19 gives dx 2 and dy 3.
  for (int pass = 0; pass < kDissolvePasses; pass++) {
    int v = DissolveOrder[pass];
    int dx = v / 8, dy = v % 8;
    for (int y0 = 0; y0 < kHeight; y0 += 8) {
      uint8_t* row = memory + (y0 + dy) * kWidth + dx;
      const uint8_t* from = copy + (y0 + dy) * kWidth + dx;
      // A null copy stores 0 at every offset; otherwise each offset gets the byte at the same
      // offset of copy.
      for (int x0 = 0; x0 < kWidth; x0 += 8) row[x0] = copy != nullptr ? from[x0] : 0;
    }
  }
}

// Only the dissolve's time becomes the iteration time. The plain stores are timed just to feed the
// ratio.
void DissolveAwayVsPlainStores(benchmark::State& state) {
  Screen screen;
  double dissolve = 0, plain = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    FBDissolveAway();
    benchmark::ClobberMemory();
    double seconds = Since(t0);
    state.SetIterationTime(seconds);
    dissolve += seconds;
    Clock::time_point t1 = Clock::now();
    PlainDissolve(screen.memory.data(), nullptr);
    benchmark::DoNotOptimize(screen.memory.data());
    benchmark::ClobberMemory();
    plain += Since(t1);
  }
  // The ratio is taken over the totals of all iterations, not averaged per iteration.
  state.counters["x_plain"] = dissolve / plain;
  // Each iteration counts one item per store: 720 x 576 = 414 720.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 414720);
}
BENCHMARK(DissolveAwayVsPlainStores)->UseManualTime();

void DissolveBackVsPlainCopies(benchmark::State& state) {
  Screen screen;
  // The copy is filled with 9, so the screen the back dissolve restores differs from its black
  // start.
  std::vector<uint8_t> copy(kScreenBytes, 9);
  double dissolve = 0, plain = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    FBDissolveBack(copy.data());
    benchmark::ClobberMemory();
    double seconds = Since(t0);
    state.SetIterationTime(seconds);
    dissolve += seconds;
    Clock::time_point t1 = Clock::now();
    PlainDissolve(screen.memory.data(), copy.data());
    benchmark::DoNotOptimize(screen.memory.data());
    benchmark::ClobberMemory();
    plain += Since(t1);
  }
  state.counters["x_plain"] = dissolve / plain;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 414720);
}
BENCHMARK(DissolveBackVsPlainCopies)->UseManualTime();

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The menu's case: 256 colours, two characters per pixel. The plain writes put the same
// bytes in the same file: once with a flush after each pixel row, once with one fwrite.
void SnapshotVsPlainWrites(benchmark::State& state) {
  char pattern[] = "/tmp/tarvo-bench-XXXXXX";
  // mkdtemp fills in the XXXXXX inside pattern and returns that storage, which is copied into
  // root.
  std::string root = mkdtemp(pattern);
  // The snapshot is read back from root/var/tmp/screen.xpm, so these folders are made first.
  mkdir((root + "/var").c_str(), 0755);
  mkdir((root + "/var/tmp").c_str(), 0755);
  SimOptions options;
  options.root = root;
  std::string error;
  if (!SimStart(options, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Screen screen;
  // Gives palette indices 4 to 255 a grey of their own value; indices below 4 stay as they are.
  for (int v = 4; v < 256; v++) FBSetColor(v, v, v, v);
  for (size_t i = 0; i < kScreenBytes; i++)
    screen.memory[i] = static_cast<uint8_t>(i * 7 + i / 720);
  std::string path = root + "/var/tmp/screen.xpm";
  // One snapshot taken up front gives the exact bytes the plain writes reproduce.
  FBSnapshot();
  const std::string file = ReadFile(path);
  // For 720 columns this is 3 + 1440 + 1 = 1444 bytes per row.
  constexpr size_t kRowText = 3 + 2 * kWidth + 1;  // ,\n" codes "
  // head is everything before the 576 row texts; the last 4 bytes are the closing text after them.
  const size_t head = file.size() - kHeight * kRowText - 4;

  double snapshot = 0, rows = 0, once = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    if (FBSnapshot() != 0) state.SkipWithError("snapshot failed");
    double seconds = Since(t0);
    state.SetIterationTime(seconds);
    snapshot += seconds;

    // The first plain writer writes head, then flushes after every row, then writes the tail: a
    // writer that flushes once per pixel row.
    Clock::time_point t1 = Clock::now();
    FILE* out = fopen(path.c_str(), "w");
    fwrite(file.data(), 1, head, out);
    for (int y = 0; y < kHeight; y++) {
      fwrite(file.data() + head + y * kRowText, 1, kRowText, out);
      fflush(out);
    }
    fwrite(file.data() + file.size() - 4, 1, 4, out);
    fflush(out);
    fclose(out);
    rows += Since(t1);

    // The second plain writer writes the whole file with a single fwrite, the least a snapshot's
    // bytes can cost.
    Clock::time_point t2 = Clock::now();
    out = fopen(path.c_str(), "w");
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
    once += Since(t2);
  }
  state.counters["x_plain"] = snapshot / rows;
  state.counters["x_one_write"] = snapshot / once;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  // The simulator is finished before its root folder is removed.
  SimFinish(0);
  std::string command = "rm -rf '" + root + "'";
  if (system(command.c_str()) != 0) state.SkipWithError("cleaning up");
}
BENCHMARK(SnapshotVsPlainWrites)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
