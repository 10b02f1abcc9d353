// The drawing primitives against the plain memory operation that moves the same bytes.
// Each benchmark times the primitive and, in the same iteration, the plain operation on
// the same memory; the counter "x_plain" is the ratio of the two (goal for fills and
// copies: at most 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/compare.h"
#include "bench/screen.h"
#include "fb/draw.h"
#include "fb/framebuffer.h"

namespace {

// Compares, and counts the bytes the primitive moves.
template <typename Primitive, typename Plain>
void Compare(benchmark::State& state, size_t bytes, Primitive primitive, Plain plain) {
  CompareWithPlain(state, primitive, plain);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void FillRectVsMemset(benchmark::State& state) {
  Screen screen;
  int colour = 0;
  Compare(
      state, kScreenBytes, [&] { FBFillRect(0, 0, kWidth, kHeight, ++colour & 0xFF); },
      [&] {
        memset(screen.memory.data(), ++colour & 0xFF, kScreenBytes);
        benchmark::DoNotOptimize(screen.memory.data());
      });
}
BENCHMARK(FillRectVsMemset)->UseManualTime();

void PutImageVsMemcpy(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> image(kScreenBytes, 7);
  Compare(
      state, kScreenBytes, [&] { FBPutImage(0, 0, kWidth, kHeight, image.data()); },
      [&] {
        memcpy(screen.memory.data(), image.data(), kScreenBytes);
        benchmark::DoNotOptimize(screen.memory.data());
      });
}
BENCHMARK(PutImageVsMemcpy)->UseManualTime();

void SaveRectVsMemcpy(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> buffer(kScreenBytes);
  Compare(
      state, kScreenBytes, [&] { FBSaveRect(0, 0, kWidth, kHeight, buffer.data()); },
      [&] {
        memcpy(buffer.data(), screen.memory.data(), kScreenBytes);
        benchmark::DoNotOptimize(buffer.data());
      });
}
BENCHMARK(SaveRectVsMemcpy)->UseManualTime();

// The same bytes moved the way the primitives must move them, one row at a time: the
// part of the ratios above that the per-row rule itself costs.
void FillRectVsRowMemsets(benchmark::State& state) {
  Screen screen;
  int colour = 0;
  Compare(
      state, kScreenBytes, [&] { FBFillRect(0, 0, kWidth, kHeight, ++colour & 0xFF); },
      [&] {
        uint8_t value = static_cast<uint8_t>(++colour & 0xFF);
        for (int row = 0; row < kHeight; row++) {
          memset(screen.memory.data() + row * kWidth, value, kWidth);
        }
        benchmark::DoNotOptimize(screen.memory.data());
      });
}
BENCHMARK(FillRectVsRowMemsets)->UseManualTime();

void PutImageVsRowMemcpys(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> image(kScreenBytes, 7);
  Compare(
      state, kScreenBytes, [&] { FBPutImage(0, 0, kWidth, kHeight, image.data()); },
      [&] {
        for (int row = 0; row < kHeight; row++) {
          memcpy(screen.memory.data() + row * kWidth, image.data() + row * kWidth, kWidth);
        }
        benchmark::DoNotOptimize(screen.memory.data());
      });
}
BENCHMARK(PutImageVsRowMemcpys)->UseManualTime();

// The title banner's case: 25 x 250 at double size covers 50 x 500 pixels. The plain
// operation copies those 500 rows of 50 bytes.
void DoubleSpriteVsRowCopies(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> image(25 * 250);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(16 + i % 239);
  std::vector<uint8_t> block(50 * 500, 9);
  Compare(
      state, block.size(), [&] { FBDrawSprite(50, 30, 25, 250, image.data(), true); },
      [&] {
        for (int row = 0; row < 500; row++) {
          memcpy(screen.memory.data() + (30 + row) * kWidth + 50, block.data() + row * 50, 50);
        }
        benchmark::DoNotOptimize(screen.memory.data());
      });
}
BENCHMARK(DoubleSpriteVsRowCopies)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
