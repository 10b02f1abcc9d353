// A ready 720 x 576 screen in ordinary memory, laid out as the device lays it
// out, for the drawing benchmarks; the framebuffer record points at it while
// it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fb/framebuffer.h"

inline constexpr int kWidth = 720;
inline constexpr int kHeight = 576;
inline constexpr size_t kScreenBytes = static_cast<size_t>(kWidth) * kHeight;

struct Screen {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kScreenBytes, 1);
  Screen() {
    FBStateReset();
    fbState.pixels = memory.data();
    fbState.mapSize = static_cast<uint32_t>(kScreenBytes);
    fbState.lineLength = kWidth;
    fbState.mode.xres = kWidth;
    fbState.mode.yres = kHeight;
    fbState.state = kFBReady;
  }
  ~Screen() { FBStateReset(); }
};
