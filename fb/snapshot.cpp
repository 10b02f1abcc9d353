#include "fb/snapshot.h"

#include <cstring>

#include "fb/framebuffer.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

constexpr int kPaletteSize = 256;
// Up to this highest index a pixel is one character.
constexpr int32_t kOneCharacterColours = 100;
constexpr uint8_t kFirstCode = 65;  // 'A'
constexpr int kCodeBase = 26;
// Bytes gathered before a write: a 720-pixel row of two-character codes fits whole.
constexpr int kChunk = 2048;

struct Writer {
  SysFile* file;
  bool failed;
};

void Put(Writer* w, const void* bytes, size_t count) {
  if (SysFwrite(bytes, count, w->file) != 0) w->failed = true;
}

void PutString(Writer* w, const char* text) { Put(w, text, strlen(text)); }

void PutText(Writer* w, const char* text, int length) {
  if (length < 0) {
    w->failed = true;
    return;
  }
  Put(w, text, static_cast<size_t>(length));
}

}  // namespace

int32_t FBSnapshot() {
  const FBState& s = fbState;
  // After FBClose the memory is gone, whatever pixels still says.
  if (!FBIsReady()) return -1;
  SysFile* file = SysFopen("/var/tmp/screen.xpm", "w");
  if (file == nullptr) return -1;
  Writer w = {file, false};

  int32_t colours = s.highestColor + 1;
  int perPixel = s.highestColor <= kOneCharacterColours ? 1 : 2;
  // The code of every byte value, also of those above highestColor that no colour defines.
  uint8_t codes[kPaletteSize][2];
  for (int v = 0; v < kPaletteSize; v++) {
    if (perPixel == 1) {
      codes[v][0] = static_cast<uint8_t>(kFirstCode + v);
    } else {
      codes[v][0] = static_cast<uint8_t>(kFirstCode + v / kCodeBase);
      codes[v][1] = static_cast<uint8_t>(kFirstCode + v % kCodeBase);
    }
  }

  char text[64];
  PutString(&w, "/* XPM */\nstatic char *screen[] = {\n");
  PutText(&w, text,
          FormatText(text, sizeof text, "\"  %d    %d   %d    %d\"", static_cast<int>(s.mode.xres),
                     static_cast<int>(s.mode.yres), colours, perPixel));
  for (int32_t v = 0; v < colours && v < kPaletteSize; v++) {
    Put(&w, ",\n\"", 3);
    Put(&w, codes[v], static_cast<size_t>(perPixel));
    PutText(&w, text,
            FormatText(text, sizeof text, " c #%02x%02x%02x\"", s.red[v] >> 8, s.green[v] >> 8,
                       s.blue[v] >> 8));
  }

  // Rows follow the line length; bytes past the mapping read as index 0.
  uint8_t chunk[kChunk];
  uint64_t width = s.mode.xres;
  for (uint64_t y = 0; y < s.mode.yres; y++) {
    chunk[0] = ',';
    chunk[1] = '\n';
    chunk[2] = '"';
    size_t used = 3;
    uint64_t start = y * s.lineLength;
    uint64_t mapped = start < s.mapSize ? s.mapSize - start : 0;
    const uint8_t* row = s.pixels + (start < s.mapSize ? start : 0);
    for (uint64_t x = 0; x < width; x++) {
      uint8_t value = x < mapped ? row[x] : 0;
      chunk[used++] = codes[value][0];
      if (perPixel == 2) chunk[used++] = codes[value][1];
      if (used > kChunk - 2) {
        Put(&w, chunk, used);
        used = 0;
      }
    }
    chunk[used++] = '"';
    Put(&w, chunk, used);
    // A failure later on costs at most the row being written.
    if (SysFflush(file) != 0) w.failed = true;
  }

  PutString(&w, " };\n");
  if (SysFflush(file) != 0) w.failed = true;
  if (SysFclose(file) != 0) w.failed = true;
  return w.failed ? -1 : 0;
}
