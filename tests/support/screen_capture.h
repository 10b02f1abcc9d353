// What the simulated TV showed at the program's last sleep: shots taken in
// memory only, so a test can look at a screen the program has since cleared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

// Turns shots on in options (into a folder below root that is never written).
void CaptureScreens(SimOptions* options, const std::string& root);

// The palette index at (x, y) of the last shot; 0 before any.
uint8_t ShownIndex(int x, int y);
// Shots taken in this run.
int ShownScreens();

// Every shot of a run, kept in memory: the virtual time it was taken at and
// its 720 x 576 pixels as the TV shows them, RGBA.
struct CapturedScreen {
  int64_t ms;
  std::vector<uint8_t> rgba;
  // 0xRRGGBB, or -1 where the TV picture shows through.
  int32_t Colour(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * 720 + x) * 4];
    return p[3] == 0 ? -1 : p[0] << 16 | p[1] << 8 | p[2];
  }
};
// Turns shots on as CaptureScreens does, and keeps them all for CapturedScreens.
void CaptureEveryScreen(SimOptions* options, const std::string& root);
// The shots of the last run started with CaptureEveryScreen, in order.
const std::vector<CapturedScreen>& CapturedScreens();

// Where FBDrawText puts ink for text at (x, y) and height, on a blank screen of
// its own (the program's screen is left alone): 720 x 576 flags, row by row.
std::vector<bool> TextInk(int x, int y, int height, const char* text);
