// Block moves against row-by-row memmove of the same block, and a long line against
// the pixels it sets. "x_plain" is the ratio of the operation's time to the plain one's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/compare.h"
#include "bench/screen.h"
#include "fb/draw.h"
#include "fb/draw_aux.h"
#include "fb/framebuffer.h"

namespace {

constexpr int kBlockWidth = 400;
constexpr int kBlockHeight = 300;


// Rows of the block moved by memmove, in the order that is right for the direction.
void PlainMove(Screen& screen, int srcX, int srcY, int dstX, int dstY) {
  uint8_t* m = screen.memory.data();
  if (dstY > srcY) {
    for (int i = kBlockHeight - 1; i >= 0; i--) {
      memmove(m + (dstY + i) * kWidth + dstX, m + (srcY + i) * kWidth + srcX, kBlockWidth);
    }
  } else {
    for (int i = 0; i < kBlockHeight; i++) {
      memmove(m + (dstY + i) * kWidth + dstX, m + (srcY + i) * kWidth + srcX, kBlockWidth);
    }
  }
}

// Up and left: copied in place, one block per row.
void MoveRectUp(benchmark::State& state) {
  Screen screen;
  CompareWithPlain(
      state, [] { FBMoveRect(20, 30, 10, 20, kBlockWidth, kBlockHeight); },
      [&] { PlainMove(screen, 20, 30, 10, 20); });
}
BENCHMARK(MoveRectUp)->UseManualTime();

// Down and right: through the temporary buffer, every byte copied twice.
void MoveRectDown(benchmark::State& state) {
  Screen screen;
  CompareWithPlain(
      state, [] { FBMoveRect(10, 20, 20, 30, kBlockWidth, kBlockHeight); },
      [&] { PlainMove(screen, 10, 20, 20, 30); });
}
BENCHMARK(MoveRectDown)->UseManualTime();

// The screen's diagonal, 576 pixels, against setting the same pixels directly.
void LineDiagonal(benchmark::State& state) {
  Screen screen;
  CompareWithPlain(
      state, [] { FBLine(0, 0, 575, 575, 2); },
      [&] {
        for (int i = 0; i < 576; i++) screen.memory[static_cast<size_t>(i) * kWidth + i] = 3;
      });
}
BENCHMARK(LineDiagonal)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
