// A simulated receiver for framebuffer tests: lines wider than the screen, so that
// every operation has to step by the line length, and memory of exactly line length x
// 576 bytes, so that AddressSanitizer catches a write past it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fb/framebuffer.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"
#include "tests/support/sim_machine.h"

inline constexpr uint32_t kWideLine = 768;
inline constexpr uint8_t kBlackIndex = 1;

class FbMachine : public SimMachineTest {
 protected:
  SimOptions Options() const {
    SimOptions options = root_.Options();
    options.fbLineLength = kWideLine;
    return options;
  }

  // A fresh machine; its framebuffer device, not yet opened.
  SimFramebuffer* Start(const SimOptions& options) {
    SimMachineTest::Start(options);
    return SimFramebufferDevice();
  }
  SimFramebuffer* Start() { return Start(Options()); }

  // A fresh machine with the screen taken over as the application does it.
  SimFramebuffer* StartReady(const SimOptions& options) {
    SimFramebuffer* device = Start(options);
    EXPECT_EQ(FBInit(720, 576, 8, -1), 0);
    return device;
  }
  SimFramebuffer* StartReady() { return StartReady(Options()); }
};
