// A running simulated receiver for remote-control tests, with the timing of
// the polls the program makes on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"
#include "tests/support/sim_machine.h"

// Every device read costs the virtual clock this much; RcOpen's drain is one read.
inline constexpr int64_t kReadMicros = 10;
// One WaitKey step: the 10 ms sleep and the poll's read.
inline constexpr int64_t kStepMicros = 10000 + kReadMicros;

// Virtual time after step k of a poll loop started right after RcOpen(-1).
inline int64_t StepEndMicros(int64_t k) { return kReadMicros + k * kStepMicros; }

// The first step whose poll reads a press made at ms.
inline int64_t FirstStepSeeing(int64_t ms) {
  int64_t k = 1;
  while (StepEndMicros(k) < ms * 1000) k++;
  return k;
}

class RemoteMachine : public SimMachineTest {
 protected:
  SimOptions Options(const std::string& keys = "", SimRcMode mode = SimRcMode::kBuffered) const {
    SimOptions options = root_.Options();
    std::string error;
    if (!keys.empty()) {
      EXPECT_TRUE(SimParseKeys(keys, &options.keys, &error)) << error;
    }
    options.rcMode = mode;
    return options;
  }
};
