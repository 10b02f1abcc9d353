// Draws the font specimen for the docs: every glyph at the menu's text heights
// 68, 42 and 28 in colour 2 on black, beside the title banner at double size,
// on the simulated framebuffer with the menu's palette.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "resources/font.h"
#include "resources/images.h"
#include "resources/palette.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"
#include "sim/tool/png_writer.h"

namespace {

// Glyphs start at kLeft and wrap to a new line before they would pass kRight.
constexpr int kLeft = 130;
constexpr int kRight = 712;

// Sets colours 4 and 5 and the grey ramp, in which index i is grey level i for 16 to 255.
void SetMenuPalette() {
  FBSetColor(4, 40, 50, 240);
  FBSetColor(5, 40, 90, 40);
  for (int i = 16; i < 256; i++) FBSetColor(i, i, i, i);
  FBSetCMap();
}

// Text is clipped at the right edge but still measured, so drawing beyond it
// measures without drawing.
int Measure(const char* text, int height) {
  // 720 is the width FBInit is given in main, so every pixel of this text falls beyond the screen.
  return FBDrawText(720, 0, height, text, kPaletteLightGrey, kPaletteTransparent);
}

int DrawAllGlyphs(int top, int height) {
  int x = kLeft;
  // Only codes 32 to 127 that have an entry in FontIndex are drawn, since 0 means no glyph.
  for (int code = 32; code < 128; code++) {
    if (FontIndex[code] == 0) continue;
    char text[2] = {static_cast<char>(code), 0};
    int width = Measure(text, height);
    // A glyph that would pass kRight starts a new line, height plus a sixth lower: 49 rows down at
    // height 42.
    if (x + width > kRight) {
      x = kLeft;
      top += height + height / 6;
    }
    x += FBDrawText(x, top, height, text, kPaletteLightGrey, kPaletteTransparent);
  }
  // The next size starts a third of the height below this block's last line: 14 rows for height
  // 42, 22 for 68.
  return top + height + height / 3;
}

}  // namespace

namespace {

const char kUsage[] = "Usage: specimen OUT.png\n";

void PrintHelp() {
  printf(
      "%s"
      "Draw the font specimen for the docs into OUT.png: every glyph of the outline font\n"
      "at the menu's text heights 68, 42 and 28, beside the title banner at double size,\n"
      "on the simulated framebuffer with the menu's palette.\n"
      "\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Exit status: 0 when OUT.png was written, 1 when it could not be, 2 on a usage error.\n",
      kUsage);
}

int UsageError(const std::string& problem) {
  fprintf(stderr, "specimen: %s\n%sTry 'specimen --help' for more information.\n", problem.c_str(),
          kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // All options are checked before the operands, so --help or --version anywhere wins. Any other
  // argument that starts with '-', except a lone '-', is a usage error.
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      printf("specimen (tarvo) %s\n", TARVO_VERSION);
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-') return UsageError("unrecognized option '" + arg + "'");
  }
  if (argc < 2) return UsageError("missing operand");
  if (argc > 2) return UsageError("extra operand '" + std::string(argv[2]) + "'");
  // The simulator runs in a new temporary directory, which is removed at the end.
  char root[] = "/tmp/tarvo-specimen-XXXXXX";
  if (mkdtemp(root) == nullptr) return 1;
  SimOptions options;
  options.root = root;
  std::string error;
  if (!SimStart(options, &error)) {
    fprintf(stderr, "specimen: %s\n", error.c_str());
    return 1;
  }
  // The status stays 1 if the framebuffer does not initialise, so no PNG means failure.
  int status = 1;
  if (FBInit(720, 576, 8, -1) == 0) {
    SetMenuPalette();
    FBDrawSprite(50, 30, kTitleBannerWidth, kTitleBannerHeight, TitleBannerImage, true);
    int top = 24;
    // Each size starts where the previous one ended, beginning at row 24.
    for (int height : {68, 42, 28}) top = DrawAllGlyphs(top, height);
    std::vector<uint8_t> frame = SimFramebufferDevice()->Frame();
    // The whole simulated screen is written, not only the area drawn on.
    status = WritePng(argv[1], frame.data(), kSimScreenWidth, kSimScreenHeight) ? 0 : 1;
  }
  SimFinish(status);
  // The directory is removed after SimFinish; a failed removal turns the status into 1 even when
  // the PNG was written.
  std::string clean = std::string("rm -rf ") + root;
  if (system(clean.c_str()) != 0) status = 1;
  return status;
}
