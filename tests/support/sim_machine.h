// A test on a running simulated receiver: a fresh root, and the program's
// records at their start values whenever a machine starts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/entry.h"
#include "sim/sim.h"
#include "tests/support/sim_root.h"

class SimMachineTest : public ::testing::Test {
 protected:
  ~SimMachineTest() override {
    Stop();
    TarvoReset();
  }

  // Starts a fresh machine, stopping the one before; false when it would not start.
  bool Start(const SimOptions& options) {
    Stop();
    std::string error;
    started_ = SimStart(options, &error);
    EXPECT_TRUE(started_) << error;
    TarvoReset();
    return started_;
  }

  void Stop() {
    if (started_) SimFinish(0);
    started_ = false;
  }

  SimRoot root_;
  bool started_ = false;
};
