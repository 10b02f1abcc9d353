// The XPM snapshot of the simulated screen, read back line by line.
#include "fb/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fb/framebuffer.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"
#include "tests/support/fb_machine.h"

namespace {

// FBSnapshot writes this path inside the simulated root, and the tests read it back from there.
constexpr const char* kFile = "/var/tmp/screen.xpm";

// Splits on '\n' without a trailing empty element, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The code the file uses for a palette index, by the rule for its character count.
std::string Code(int value, int perPixel) {
  // With one character, the code is 'A' plus the index, cut to a byte, so 200 gives 265 & 0xFF =
  // 9. With two, the index is written as two base-26 letters from 'A', so 255 gives 'J' (255 / 26
  // = 9) then 'V' (255 % 26 = 21).
  if (perPixel == 1) return std::string(1, static_cast<char>((65 + value) & 0xFF));
  return {static_cast<char>(65 + value / 26), static_cast<char>(65 + value % 26)};
}

std::string Hex(int red, int green, int blue) {
  char text[8];
  // Six hex digits and the NUL fit the eight-byte buffer.
  snprintf(text, sizeof text, "%02x%02x%02x", red, green, blue);
  return text;
}

class SnapshotTest : public FbMachine {
 protected:
  // A ready screen whose /var/tmp exists.
  SimFramebuffer* StartWithVarTmp(const SimOptions& options) {
    root_.MakeDir("/var/tmp");
    return StartReady(options);
  }
  SimFramebuffer* StartWithVarTmp() { return StartWithVarTmp(Options()); }

  std::vector<std::string> Snap() {
    EXPECT_EQ(FBSnapshot(), 0);
    return Lines(root_.Read(kFile));
  }

  // Checks the lines around the pixel rows; returns the first row's line index.
  static size_t ExpectFrame(const std::vector<std::string>& lines, int width, int height,
                            int colours, int perPixel) {
    EXPECT_EQ(lines.at(0), "/* XPM */");
    EXPECT_EQ(lines.at(1), "static char *screen[] = {");
    EXPECT_EQ(lines.at(2), "\"  " + std::to_string(width) + "    " + std::to_string(height) +
                               "   " + std::to_string(colours) + "    " + std::to_string(perPixel) +
                               "\",");
    EXPECT_EQ(lines.size(), 3u + colours + height);
    if (height == 0) {
      EXPECT_EQ(lines.back().substr(lines.back().size() - 3), " };");
    } else {
      EXPECT_EQ(lines.back().substr(lines.back().size() - 4), "\" };");
    }
    return 3 + colours;
  }
};

TEST_F(SnapshotTest, FourColoursOfATakenOverScreen) {
  StartWithVarTmp();
  // The comma operator runs Snap only to write the file, then keeps the whole text, newlines
  // included.
  std::string text = (Snap(), root_.Read(kFile));
  std::string row = "\"" + std::string(720, 'B') + "\"";
  // A freshly initialised screen defines indices 0 to 3, and every pixel holds index 1, which is
  // 'B'.
  std::string expected =
      "/* XPM */\nstatic char *screen[] = {\n\"  720    576   4    1\",\n"
      "\"A c #010101\",\n\"B c #000000\",\n\"C c #d2d2d2\",\n\"D c #f03250\"";
  // Rows are joined by ",\n". The last row takes " };\n" instead of a comma.
  for (int y = 0; y < 576; y++) expected += ",\n" + row;
  expected += " };\n";
  EXPECT_EQ(text, expected);
}

// The menu's palette: every index set, two characters per pixel.
TEST_F(SnapshotTest, FullPaletteTakesTwoCharactersPerPixel) {
  StartWithVarTmp();
  // Setting index 255 makes 256 colours, so each code takes two characters. v = 255 gives (255, 0,
  // 127), which is checked below.
  for (int v = 4; v < 256; v++) FBSetColor(v, v, 255 - v, v / 2);
  for (uint32_t y = 0; y < 576; y++) {
    // The index is (x + y) & 0xFF, and rows are addressed with stride kWideLine, not the width
    // 720.
    for (uint32_t x = 0; x < 720; x++) fbState.pixels[y * kWideLine + x] = (x + y) & 0xFF;
  }
  std::vector<std::string> lines = Snap();
  size_t first = ExpectFrame(lines, 720, 576, 256, 2);
  EXPECT_EQ(lines[3], "\"AA c #010101\",");
  // Index 25 is "AZ" and 26 is "BA", which checks the carry into the first letter.
  EXPECT_EQ(lines[3 + 25].substr(0, 3), "\"AZ");
  EXPECT_EQ(lines[3 + 26].substr(0, 3), "\"BA");
  EXPECT_EQ(lines[3 + 255], "\"JV c #" + Hex(255, 0, 127) + "\",");
  for (int y = 0; y < 576; y++) {
    const std::string& line = lines[first + y];
    ASSERT_EQ(line.substr(0, 1), "\"");
    std::string codes = line.substr(1, 1440);
    // A row is a quote, 1440 code characters (720 × 2), then a quote at position 1441.
    ASSERT_EQ(line[1441], '"') << "row " << y;
    for (int x = 0; x < 720; x += 97) ASSERT_EQ(codes.substr(2 * x, 2), Code((x + y) & 0xFF, 2));
  }
}

TEST_F(SnapshotTest, CharactersPerPixelFollowTheHighestColour) {
  struct Case {
    int32_t highest;
    int perPixel;
  };
  // 100 still takes one character per pixel and 101 takes two. The colour count is highest + 1.
  for (const Case& c : {Case{0, 1}, Case{100, 1}, Case{101, 2}}) {
    SCOPED_TRACE(c.highest);
    StartWithVarTmp();
    fbState.highestColor = c.highest;
    fbState.pixels[0] = 99;  // above highestColor 0: a code no colour defines
    std::vector<std::string> lines = Snap();
    size_t first = ExpectFrame(lines, 720, 576, c.highest + 1, c.perPixel);
    // Indices above 3 were never set: the unset components, 100 each.
    std::string last = "\"" + Code(c.highest, c.perPixel) + " c #" +
                       (c.highest == 0 ? Hex(1, 1, 1) : Hex(100, 100, 100)) + "\",";
    EXPECT_EQ(lines[first - 1], last);
    // Pixel 0 holds 99 and pixel 1 keeps index 1. The code for 99 is written even when no colour
    // line defines it.
    EXPECT_EQ(lines[first].substr(1, 2 * c.perPixel), Code(99, c.perPixel) + Code(1, c.perPixel));
  }
}

TEST_F(SnapshotTest, HighValuesInOneCharacterWrapToTheLowByte) {
  StartWithVarTmp();
  fbState.pixels[0] = 200;  // 65 + 200 = 265: byte 9
  fbState.pixels[1] = 191;  // 65 + 191 = 256: byte 0
  std::string text = (Snap(), root_.Read(kFile));
  // The row starts four characters after the ",\n\"" that follows the last colour, f03250.
  size_t row = text.find("\",\n\"", text.find("f03250")) + 4;
  // 200 wraps to byte 9, a tab, and 191 wraps to byte 0. Both are written raw.
  EXPECT_EQ(text[row], '\t');
  EXPECT_EQ(text[row + 1], '\0');
}

// Rows start every line length; memory shorter than the rows reads as index 0.
TEST_F(SnapshotTest, RowsFollowTheLineLengthAndStayInTheMapping) {
  SimOptions options = Options();
  root_.MakeDir("/var/tmp");
  SimFramebuffer* device = Start(options);
  // Two full lines plus 100 bytes, so only the first 100 pixels of row 2 are mapped.
  device->memorySize = kWideLine * 2 + 100;  // exactly mapped: a read past it is caught
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
  // Pixels 720 to kWideLine - 1 lie past the width, so neither row 0 nor row 1 may show them.
  for (uint32_t x = 720; x < kWideLine; x++) fbState.pixels[x] = 2;  // off the screen
  fbState.pixels[kWideLine] = 3;                                     // (0, 1)
  std::vector<std::string> lines = Snap();
  size_t first = ExpectFrame(lines, 720, 576, 4, 1);
  EXPECT_EQ(lines[first], "\"" + std::string(720, 'B') + "\",");
  EXPECT_EQ(lines[first + 1], "\"D" + std::string(719, 'B') + "\",");
  // Row 2 starts at 2 × kWideLine: its first 100 pixels come from memory and the other 620 are
  // 'A'.
  EXPECT_EQ(lines[first + 2], "\"" + std::string(100, 'B') + std::string(620, 'A') + "\",");
  EXPECT_EQ(lines[first + 3], "\"" + std::string(720, 'A') + "\",");
}

TEST_F(SnapshotTest, ZeroHeightEndsAfterTheColours) {
  StartWithVarTmp();
  // With height 0 the header says 0 rows, and the last colour line closes the array.
  fbState.mode.yres = 0;
  std::vector<std::string> lines = Snap();
  ExpectFrame(lines, 720, 0, 4, 1);
  EXPECT_EQ(lines.back(), "\"D c #f03250\" };");
}

TEST_F(SnapshotTest, SecondSnapshotReplacesTheFirst) {
  StartWithVarTmp();
  // A 2 MB leftover is far longer than a one-row snapshot. Any bytes of it left behind would add
  // lines and fail the line count.
  root_.Write(kFile, std::string(2000000, 'x'));
  Snap();
  fbState.mode.yres = 1;
  std::vector<std::string> lines = Snap();
  ExpectFrame(lines, 720, 1, 4, 1);
}

// No ready screen: nothing to read, and no file is made.
TEST_F(SnapshotTest, ScreenThatIsNotReadyGivesNoFile) {
  // how 0 never calls FBInit, how 1 closes the screen again, and how 2 makes the mapping fail.
  // Captured stderr keeps FBInit's output out of the test log.
  for (int how = 0; how < 3; how++) {
    SCOPED_TRACE(how);
    root_.MakeDir("/var/tmp");
    SimOptions options = Options();
    if (how == 2) options.fail.emplace_back("/dev/fb/0", "mmap");
    Start(options);
    testing::internal::CaptureStderr();
    if (how > 0) FBInit(720, 576, 8, -1);
    testing::internal::GetCapturedStderr();
    if (how == 1) FBClose();
    EXPECT_EQ(FBSnapshot(), -1);
    EXPECT_FALSE(root_.Exists(kFile));
  }
}

// A full disk cuts the file where the room ends; the result says so, and what was
// written stays. Room for exactly the file is no failure.
TEST_F(SnapshotTest, FullDiskIsAFailure) {
  StartWithVarTmp();
  Snap();
  const std::string whole = root_.Read(kFile);
  struct Case {
    int64_t room;
    int32_t result;
  };
  // Rooms of 10 and 5000 cut inside the file, and whole - 1 drops only the last byte; these return
  // -1. Room for the whole file returns 0. Each case expects the prefix of the full snapshot of
  // that length.
  for (const Case& c :
       {Case{10, -1}, Case{5000, -1}, Case{static_cast<int64_t>(whole.size()) - 1, -1},
        Case{static_cast<int64_t>(whole.size()), 0}}) {
    SCOPED_TRACE(c.room);
    // Each case starts without the file.
    ASSERT_EQ(unlink(root_.Host(kFile).c_str()), 0);
    SimOptions options = Options();
    options.diskLimits.emplace_back("/var/tmp", c.room);
    StartWithVarTmp(options);
    EXPECT_EQ(FBSnapshot(), c.result);
    EXPECT_EQ(root_.Read(kFile), whole.substr(0, static_cast<size_t>(c.room)));
  }
}

TEST_F(SnapshotTest, FileThatCannotBeCreated) {
  SimOptions options = Options();
  // A read-only /var/tmp stops the file from being created.
  options.readonly.push_back("/var/tmp");
  StartWithVarTmp(options);
  EXPECT_EQ(FBSnapshot(), -1);
  EXPECT_FALSE(root_.Exists(kFile));

  // No /var/tmp at all.
  ASSERT_EQ(rmdir(root_.Host("/var/tmp").c_str()), 0);
  // Starts again with /var/tmp gone; the snapshot again returns -1.
  Start(Options());
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
  EXPECT_EQ(FBSnapshot(), -1);
}

}  // namespace
