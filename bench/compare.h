// Times an operation against the plain memory operation that does the same
// work: both run alternately in each iteration; the iteration time is the
// operation's, and the counter "x_plain" is the ratio of the two.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <typename Operation, typename Plain>
void CompareWithPlain(benchmark::State& state, Operation operation, Plain plain) {
  using Clock = std::chrono::steady_clock;
  double operationSeconds = 0;
  double plainSeconds = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    operation();
    benchmark::ClobberMemory();
    Clock::time_point t1 = Clock::now();
    plain();
    benchmark::ClobberMemory();
    Clock::time_point t2 = Clock::now();
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    operationSeconds += seconds;
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["x_plain"] = plainSeconds > 0 ? operationSeconds / plainSeconds : 0;
}
