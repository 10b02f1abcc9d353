#include "sim/tool/scenes.h"

#include <cstdio>
#include <vector>

#include "fb/draw.h"
#include "fb/draw_aux.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/rc.h"
#include "input/wait_key.h"
#include "platform/platform.h"
#include "resources/palette.h"
#include "widgets/keypad.h"
#include "widgets/pig.h"

namespace {

constexpr int32_t kBlue = 4;
constexpr int32_t kGreen = 5;
// One second of 10 ms ticks; the hide key works while it passes.
constexpr int32_t kSecond = 100;

// The screen and the remote as the boot flow has them during discovery.
void TakeOver() {
  RcOpen(-1);
  FBInit(720, 576, 8, -1);
  FBSetColor(kPaletteTransparent, 0, 0, 0);
}

// The last picture stays a second, so that a shot shows it; then everything goes back.
int GiveBack() {
  WaitKey(kSecond, RC_OK);
  if (fbState.state == kFBReady) FBClose();
  RcClose();
  return 0;
}

void Say(const char* format, int a, int b, int c, int d) {
  char line[96];
  snprintf(line, sizeof line, format, a, b, c, d);
  SysPrintOut(line);
}

}  // namespace

SimEntry SceneEntry(const std::string& name) {
  if (name == "keypad") return KeypadScene;
  if (name == "pig") return PigScene;
  if (name == "lines") return LinesScene;
  return nullptr;
}

const char* SceneNames() { return "keypad pig lines"; }

int KeypadScene(int, char**) {
  TakeOver();
  const char* text = KeypadEntry(100, 400, 20);
  SysPrintOut("text ");
  SysPrintOut(text);
  SysPrintOut("\n");
  return GiveBack();
}

int PigScene(int, char**) {
  TakeOver();
  FBDrawText(40, 500, 42, "Picture in graphics", kPaletteLightGrey, kPaletteTransparent);
  struct Step {
    int32_t x, y, width, height;
  };
  const Step steps[] = {{100, 60, 320, 180}, {300, 200, 320, 180}, {300, 200, 240, 135}};
  PigOpen(steps[0].x, steps[0].y, steps[0].width, steps[0].height);
  if (pigFd == -1) SysPrintOut("no window: /dev/dbox/pig0 does not open\n");
  for (const Step& s : steps) {
    PigMove(s.x, s.y, s.width, s.height);
    if (pigFd != -1) Say("window %d %d %d %d\n", s.x, s.y, s.width, s.height);
    WaitKey(kSecond, RC_OK);
  }
  PigClose();
  SysPrintOut("window closed\n");
  return GiveBack();
}

int LinesScene(int, char**) {
  TakeOver();
  FBSetColor(kBlue, 40, 50, 240);
  FBSetColor(kGreen, 40, 160, 60);
  FBSetCMap();

  // A fan of lines from one corner, and a green line through their other ends.
  for (int32_t i = 0; i <= 16; i++) {
    FBLine(40, 40, 40 + i * 20, 360 - i * 20, i % 2 == 0 ? kPaletteLightGrey : kPaletteRed);
  }
  FBLine(40, 360, 360, 40, kGreen);
  FBFrameRect(30, 30, 340, 340, kPaletteLightGrey);

  // Two 96 x 64 pictures, the window sliding from the first to the second; the mask
  // gives it round corners in blue and a green frame.
  constexpr int32_t w = 96;
  constexpr int32_t h = 64;
  std::vector<uint8_t> current(w * h), next(w * h), mask(w * h);
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      current[y * w + x] =
          static_cast<uint8_t>((x / 8 + y / 8) % 2 == 0 ? kPaletteLightGrey : kPaletteBlack);
      next[y * w + x] = static_cast<uint8_t>(y % 16 < 8 ? kPaletteRed : kBlue);
      bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      bool corner = (x < 4 || x >= w - 4) && (y < 4 || y >= h - 4);
      mask[y * w + x] = static_cast<uint8_t>(corner ? kBlue : edge ? 2 : 1);
    }
  }
  for (int32_t offset = 0; offset <= w; offset += 16) {
    FBDrawMaskedScroll(450, 60, w, h, offset, 0, kGreen, mask.data(), current.data(), next.data(),
                       nullptr);
    SysSleep(0, 200000);
  }
  for (int32_t offset = 0; offset <= h; offset += 16) {
    FBDrawMaskedScroll(450, 160, w, h, 0, offset, kGreen, mask.data(), next.data(), nullptr,
                       current.data());
    SysSleep(0, 200000);
  }

  // The fan's corner copied to the lower right, then blinked twice.
  FBMoveRect(30, 30, 400, 300, 160, 160);
  SysSleep(0, 500000);
  FBBlinkRect(400, 300, 161, 161, 2);
  return GiveBack();
}
