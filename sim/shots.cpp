// Screenshots: what the TV shows, written whenever the program sleeps and the
// picture has changed since the last shot.
#include "sim/shots.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "sim/framebuffer.h"
#include "sim/machine.h"

namespace {

constexpr int kPaletteSize = 256;

SimShotWriter shotWriter = nullptr;

}  // namespace

void SimSetShotWriter(SimShotWriter writer) { shotWriter = writer; }

void SimShotOnSleep() {
  const std::string& dir = Machine().options.shotsDir;
  SimFramebuffer* fb = SimFramebufferDevice();
  if (dir.empty() || shotWriter == nullptr || fb == nullptr || !fb->SetUp()) return;
  if (Machine().shotsFailed) return;

  // The palette indices and the palette decide the picture; comparing them first
  // spares building a frame at every sleep of a polling loop.
  std::vector<uint8_t> indices(static_cast<size_t>(kSimScreenWidth) * kSimScreenHeight);
  for (int y = 0; y < kSimScreenHeight; y++) {
    uint8_t* row = &indices[static_cast<size_t>(y) * kSimScreenWidth];
    uint64_t start = static_cast<uint64_t>(y) * fb->RowBytes();
    if (start + kSimScreenWidth <= fb->memorySize) {
      memcpy(row, fb->Memory() + start, kSimScreenWidth);
    } else {
      for (int x = 0; x < kSimScreenWidth; x++) row[x] = fb->Index(x, y);
    }
  }
  std::vector<uint16_t> palette;
  for (const uint16_t* words : {fb->red, fb->green, fb->blue, fb->transp}) {
    palette.insert(palette.end(), words, words + kPaletteSize);
  }
  if (indices == fb->lastIndices && palette == fb->lastPalette) return;
  std::vector<uint8_t> frame = fb->Frame();
  if (frame == fb->lastShot) {
    fb->lastIndices = std::move(indices);
    fb->lastPalette = std::move(palette);
    return;
  }

  char name[64];
  snprintf(name, sizeof name, "%04d-%" PRId64 "ms.png", fb->shots + 1, SimNowMicros() / 1000);
  if (!shotWriter(dir + "/" + name, frame.data(), kSimScreenWidth, kSimScreenHeight)) {
    // The writer said why; trying again at every sleep would only repeat it.
    Machine().shotsFailed = true;
    return;
  }
  fb->lastIndices = std::move(indices);
  fb->lastPalette = std::move(palette);
  fb->lastShot = std::move(frame);
  fb->shots++;
  SimLogEvent(std::string("shot ") + name);
}
