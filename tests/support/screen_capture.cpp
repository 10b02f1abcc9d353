/*
 * Sends the simulator's shots to memory and reads back what the simulated framebuffer last showed.
 * The shot writer installed here decides each shot's fate: KeepInMemory drops it, KeepEveryScreen
 * appends it with its virtual time to a file-wide list that CaptureEveryScreen empties.
 */
#include "tests/support/screen_capture.h"

#include "fb/framebuffer.h"
#include "fb/text.h"
#include "sim/framebuffer.h"

namespace {

// Reports success without writing anything.
bool KeepInMemory(const std::string&, const uint8_t*, int, int) { return true; }

std::vector<CapturedScreen> screens;

bool KeepEveryScreen(const std::string&, const uint8_t* rgba, int width, int height) {
  screens.push_back({SimNowMicros() / 1000, std::vector<uint8_t>(rgba, rgba + width * height * 4)});
  return true;
}

}  // namespace

void CaptureScreens(SimOptions* options, const std::string& root) {
  SimSetShotWriter(KeepInMemory);
  options->shotsDir = root + "/.shots";
}

uint8_t ShownIndex(int x, int y) {
  SimFramebuffer* fb = SimFramebufferDevice();
  if (fb == nullptr || fb->lastIndices.empty()) return 0;
  // Stepped by the screen width, not the device line length.
  return fb->lastIndices[static_cast<size_t>(y) * kSimScreenWidth + x];
}

int ShownScreens() {
  SimFramebuffer* fb = SimFramebufferDevice();
  return fb == nullptr ? 0 : fb->shots;
}

void CaptureEveryScreen(SimOptions* options, const std::string& root) {
  screens.clear();
  SimSetShotWriter(KeepEveryScreen);
  options->shotsDir = root + "/.shots";
}

const std::vector<CapturedScreen>& CapturedScreens() { return screens; }

std::vector<bool> TextInk(int x, int y, int height, const char* text) {
  // fbState is pointed at a private 720-wide buffer and restored afterwards, so the drawing never
  // touches the program's screen; any byte left nonzero counts as ink.
  FBState saved = fbState;
  std::vector<uint8_t> screen(static_cast<size_t>(kSimScreenWidth) * kSimScreenHeight, 0);
  fbState.pixels = screen.data();
  fbState.mapSize = static_cast<uint32_t>(screen.size());
  fbState.lineLength = kSimScreenWidth;
  fbState.mode.xres = kSimScreenWidth;
  fbState.mode.yres = kSimScreenHeight;
  fbState.state = kFBReady;
  FBDrawText(x, y, height, text, 1, 0);
  fbState = saved;
  std::vector<bool> ink(screen.size());
  for (size_t i = 0; i < screen.size(); i++) ink[i] = screen[i] != 0;
  return ink;
}
