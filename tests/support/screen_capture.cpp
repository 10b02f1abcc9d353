#include "tests/support/screen_capture.h"

#include "sim/framebuffer.h"

namespace {

bool KeepInMemory(const std::string&, const uint8_t*, int, int) { return true; }

}  // namespace

void CaptureScreens(SimOptions* options, const std::string& root) {
  SimSetShotWriter(KeepInMemory);
  options->shotsDir = root + "/.shots";
}

uint8_t ShownIndex(int x, int y) {
  SimFramebuffer* fb = SimFramebufferDevice();
  if (fb == nullptr || fb->lastIndices.empty()) return 0;
  return fb->lastIndices[static_cast<size_t>(y) * kSimScreenWidth + x];
}

int ShownScreens() {
  SimFramebuffer* fb = SimFramebufferDevice();
  return fb == nullptr ? 0 : fb->shots;
}
