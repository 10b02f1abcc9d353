// The snapshot read back by libXpm, a reader we did not write: it must decode to the
// framebuffer's pixels and palette. Host only.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fb/framebuffer.h"
#include "fb/snapshot.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"

// Last: the X11 headers define macros (None, Bool) that clash with the test framework's names.
#include <X11/xpm.h>  // NOLINT(build/include_order)

namespace {

class XpmReaderTest : public FbMachine {
 protected:
  // Snapshots the screen, reads the file with libXpm and compares every pixel's colour.
  void ExpectRoundTrip(unsigned perPixel) {
    ASSERT_EQ(FBSnapshot(), 0);
    std::string path = root_.Host("/var/tmp/screen.xpm");
    XpmImage image;
    XpmInfo info;
    ASSERT_EQ(XpmReadFileToXpmImage(path.data(), &image, &info), XpmSuccess);
    EXPECT_EQ(image.width, 720u);
    EXPECT_EQ(image.height, 576u);
    EXPECT_EQ(image.cpp, perPixel);
    EXPECT_EQ(image.ncolors, static_cast<unsigned>(fbState.highestColor + 1));
    for (unsigned y = 0; y < image.height; y++) {
      for (unsigned x = 0; x < image.width; x++) {
        uint8_t index = fbState.pixels[y * fbState.lineLength + x];
        unsigned decoded = image.data[y * image.width + x];
        ASSERT_EQ(decoded, index) << "x " << x << " y " << y;
        char colour[8];
        snprintf(colour, sizeof colour, "#%02x%02x%02x", fbState.red[index] >> 8,
                 fbState.green[index] >> 8, fbState.blue[index] >> 8);
        ASSERT_STREQ(image.colorTable[decoded].c_color, colour);
      }
    }
    XpmFreeXpmImage(&image);
    XpmFreeXpmInfo(&info);
  }
};

TEST_F(XpmReaderTest, FourColoursOfATakenOverScreen) {
  root_.MakeDir("/var/tmp");
  StartReady();
  for (uint32_t y = 0; y < 576; y++) {
    for (uint32_t x = 0; x < 720; x++) fbState.pixels[y * kWideLine + x] = (x / 7 + y / 5) % 4;
  }
  ExpectRoundTrip(1);
}

TEST_F(XpmReaderTest, MenuPalette) {
  root_.MakeDir("/var/tmp");
  StartReady();
  FBSetColor(4, 0, 0, 200);
  FBSetColor(5, 0, 160, 0);
  for (int v = 16; v < 256; v++) FBSetColor(v, v, v, v);
  for (uint32_t y = 0; y < 576; y++) {
    for (uint32_t x = 0; x < 720; x++) fbState.pixels[y * kWideLine + x] = (x * 3 + y) & 0xFF;
  }
  ExpectRoundTrip(2);
}

}  // namespace
