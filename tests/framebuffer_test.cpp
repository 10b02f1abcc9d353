#include "fb/framebuffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fb/draw.h"
#include "platform/platform.h"
#include "sim/framebuffer.h"
#include "sim/sim.h"
#include "tests/support/every_drawing.h"
#include "tests/support/fb_machine.h"

namespace {

std::vector<uint32_t> RequestNumbers(const SimFramebuffer* device) {
  std::vector<uint32_t> numbers;
  for (const SimRequest& r : device->requests) numbers.push_back(r.request);
  return numbers;
}

// Every byte of the device's memory equals value.
void ExpectMemoryAll(const SimFramebuffer* device, uint8_t value) {
  ASSERT_NE(device->Memory(), nullptr);
  for (uint32_t i = 0; i < device->memorySize; i++) {
    ASSERT_EQ(device->Memory()[i], value) << "byte " << i;
  }
}

std::string Report(const char* label, int error) {
  return std::string(label) + ": " + strerror(error) + "\n";
}

using FramebufferTest = FbMachine;

TEST_F(FramebufferTest, InitTakesOverTheScreen) {
  SimFramebuffer* device = StartReady();

  EXPECT_EQ(RequestNumbers(device),
            (std::vector<uint32_t>{0x4600, 0x4601, 0x4600, 0x4605, 0x4602}));
  for (const SimRequest& r : device->requests) EXPECT_EQ(r.kind, SimArgKind::kRecord);
  EXPECT_TRUE(device->Mapped());
  EXPECT_EQ(fbState.pixels, device->Memory());
  EXPECT_EQ(fbState.mapSize, kWideLine * 576);
  EXPECT_EQ(fbState.lineLength, kWideLine);
  EXPECT_EQ(fbState.bitsPerPixel, 8);
  EXPECT_EQ(fbState.highestColor, 3);
  EXPECT_EQ(fbState.state, kFBReady);
  ExpectMemoryAll(device, kBlackIndex);

  // The mode asked for keeps every field the device reported except size and depth.
  const fb_var_screeninfo& asked = device->lastModeSet;
  EXPECT_EQ(asked.xres, 720u);
  EXPECT_EQ(asked.xres_virtual, 720u);
  EXPECT_EQ(asked.yres, 576u);
  EXPECT_EQ(asked.yres_virtual, 576u);
  EXPECT_EQ(asked.bits_per_pixel, 8u);
  EXPECT_EQ(asked.pixclock, fbState.savedMode.pixclock);
  EXPECT_EQ(asked.left_margin, fbState.savedMode.left_margin);
  EXPECT_EQ(asked.hsync_len, fbState.savedMode.hsync_len);
  EXPECT_EQ(fbState.savedMode.yres_virtual, 2u * 576);  // the device's start mode
  EXPECT_EQ(memcmp(&fbState.mode, &device->mode, sizeof fbState.mode), 0);

  // The device got the whole palette: the four fixed colours, the rest unset.
  EXPECT_EQ(device->paletteLoads, 1);
  EXPECT_EQ(fbState.cmap.start, 0u);
  EXPECT_EQ(fbState.cmap.len, 256u);
  struct Entry {
    int index;
    uint16_t red, green, blue, transp;
  };
  for (const Entry& e :
       {Entry{0, 0x100, 0x100, 0x100, 0xFFFF}, Entry{1, 0, 0, 0, 0},
        Entry{2, 0xD200, 0xD200, 0xD200, 0}, Entry{3, 0xF000, 0x3200, 0x5000, 0},
        Entry{4, 0x6464, 0x6464, 0x6464, 0xFFFF}, Entry{255, 0x6464, 0x6464, 0x6464, 0xFFFF}}) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(device->red[e.index], e.red);
    EXPECT_EQ(device->green[e.index], e.green);
    EXPECT_EQ(device->blue[e.index], e.blue);
    EXPECT_EQ(device->transp[e.index], e.transp);
    EXPECT_EQ(fbState.red[e.index], e.red);
    EXPECT_EQ(fbState.transp[e.index], e.transp);
  }
}

TEST_F(FramebufferTest, SetColorFollowsThePaletteRules) {
  StartReady();

  FBSetColor(0, 10, 20, 30);  // index 0 stays transparent whatever its colour
  EXPECT_EQ(fbState.red[0], 10 << 8);
  EXPECT_EQ(fbState.blue[0], 30 << 8);
  EXPECT_EQ(fbState.transp[0], 0xFFFF);

  FBSetColor(9, 0, 0, 0);  // any other index becomes solid, black included
  EXPECT_EQ(fbState.transp[9], 0);
  EXPECT_EQ(fbState.red[9], 0);
  EXPECT_EQ(fbState.highestColor, 9);

  FBSetColor(7, 0x105, -1, 0x1FF);  // only the low 8 bits of a component count
  EXPECT_EQ(fbState.red[7], 0x0500);
  EXPECT_EQ(fbState.green[7], 0xFF00);
  EXPECT_EQ(fbState.blue[7], 0xFF00);
  EXPECT_EQ(fbState.highestColor, 9);  // never decreases

  FBSetColor(255, 1, 2, 3);
  EXPECT_EQ(fbState.highestColor, 255);

  // Indices outside the palette change nothing.
  uint16_t before[256];
  memcpy(before, fbState.red, sizeof before);
  FBSetColor(256, 9, 9, 9);
  FBSetColor(-1, 9, 9, 9);
  EXPECT_EQ(memcmp(before, fbState.red, sizeof before), 0);
  EXPECT_EQ(fbState.highestColor, 255);
}

TEST_F(FramebufferTest, SetCMapSendsTheArraysAndReportsARejection) {
  SimOptions options = Options();
  SimFramebuffer* device = StartReady(options);
  FBSetColor(20, 1, 2, 3);
  EXPECT_EQ(device->red[20], 0x6464);  // the device sees nothing before FBSetCMap
  FBSetCMap();
  EXPECT_EQ(device->red[20], 0x0100);
  EXPECT_EQ(device->transp[20], 0);

  options.fail.emplace_back("/dev/fb/0", "0x4605");
  testing::internal::CaptureStderr();
  device = StartReady(options);
  FBSetColor(20, 1, 2, 3);
  FBSetCMap();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Report("FBSetCMap", EINVAL) + Report("FBSetCMap", EINVAL));
  EXPECT_EQ(device->paletteLoads, 0);
  EXPECT_EQ(device->red[20], 0);
}

// One failure of the take-over, and what FBInit leaves behind.
struct InitFailure {
  const char* name;
  void (*options)(SimOptions*);
  void (*device)(SimFramebuffer*);
  int result;
  const char* label;  // reported with EINVAL, or null for no report
  uint32_t lastRequest;
  bool mapped;
};

void NoChange(SimOptions*) {}
void NoDeviceChange(SimFramebuffer*) {}

const InitFailure kInitFailures[] = {
    {"first mode read", [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "0x4600"); },
     NoDeviceChange, -1, "failed - FBIOGET_VSCREENINFO", 0x4600, false},
    {"mode set rejected, depth 8",
     [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "0x4601"); }, NoDeviceChange, 0,
     "FBSetMode", 0x4602, true},
    {"mode set rejected, depth 16",
     [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "0x4601"); },
     [](SimFramebuffer* d) { d->mode.bits_per_pixel = 16; }, -1, "FBSetMode", 0x4605, false},
    {"mode read-back", NoChange, [](SimFramebuffer* d) { d->failReadBack = true; }, 0,
     "failed - FBIOGET_VSCREENINFO", 0x4602, true},
    {"palette", [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "0x4605"); }, NoDeviceChange,
     0, "FBSetCMap", 0x4602, true},
    {"depth 16 after the mode set", [](SimOptions* o) { o->fbDepth = 16; }, NoDeviceChange, -1,
     nullptr, 0x4605, false},
    {"fixed information", [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "0x4602"); },
     NoDeviceChange, -1, "failed - FBIOGET_FSCREENINFO", 0x4602, false},
    {"mapping", [](SimOptions* o) { o->fail.emplace_back("/dev/fb/0", "mmap"); }, NoDeviceChange,
     -1, "failed - mmap", 0x4602, false},
};

TEST_F(FramebufferTest, EachInitFailureIsReportedWithItsLabel) {
  for (const InitFailure& f : kInitFailures) {
    SCOPED_TRACE(f.name);
    FBStateReset();
    SimOptions options = Options();
    f.options(&options);
    SimFramebuffer* device = Start(options);
    f.device(device);

    testing::internal::CaptureStderr();
    int result = FBInit(720, 576, 8, -1);
    std::string reported = testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, f.result);
    EXPECT_EQ(fbState.state, f.result == 0 ? kFBReady : kFBFailed);
    EXPECT_EQ(reported, f.label != nullptr ? Report(f.label, EINVAL) : "");
    ASSERT_FALSE(device->requests.empty());
    EXPECT_EQ(device->requests.back().request, f.lastRequest);
    EXPECT_EQ(device->Mapped(), f.mapped);
    EXPECT_EQ(fbState.pixels != nullptr, f.mapped);
    EXPECT_GE(fbState.fd, 3);  // the descriptor stays open whatever failed
    if (f.mapped) ExpectMemoryAll(device, kBlackIndex);
  }
}

TEST_F(FramebufferTest, OutcomesOfAFailedModeChange) {
  // Rejected: FBInit goes on with the mode the device keeps.
  SimOptions options = Options();
  options.fail.emplace_back("/dev/fb/0", "0x4601");
  testing::internal::CaptureStderr();
  StartReady(options);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fbState.mode.yres_virtual, 2u * 576);

  // Read back failing: FBInit goes on with the values it asked for.
  FBStateReset();
  Start()->failReadBack = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(FBInit(720, 576, 8, -1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fbState.mode.yres_virtual, 576u);
  EXPECT_EQ(fbState.mode.pixclock, fbState.savedMode.pixclock);

  // A device that reports another depth: -1, and the depth is recorded.
  FBStateReset();
  options = Options();
  options.fbDepth = 16;
  Start(options);
  EXPECT_EQ(FBInit(720, 576, 8, -1), -1);
  EXPECT_EQ(fbState.bitsPerPixel, 16);
}

TEST_F(FramebufferTest, AbsentDeviceAndGivenDescriptor) {
  SimOptions options = Options();
  options.absent.push_back("/dev/fb/0");
  SimFramebuffer* device = Start(options);
  testing::internal::CaptureStderr();
  EXPECT_EQ(FBInit(720, 576, 8, -1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Report("failed - open /dev/fb/0", ENOENT));
  EXPECT_EQ(fbState.fd, -1);
  EXPECT_TRUE(device->requests.empty());

  // A given descriptor is used as it is, without opening the device: one that is not
  // open makes the first request fail.
  FBStateReset();
  Start();
  testing::internal::CaptureStderr();
  EXPECT_EQ(FBInit(720, 576, 8, 42), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Report("failed - FBIOGET_VSCREENINFO", EBADF));
  EXPECT_EQ(fbState.fd, 42);
  EXPECT_EQ(SimLog().back(), "0 ioctl - 0x4600 *");

  FBStateReset();
  device = Start();
  int fd = SysOpen("/dev/fb/0", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FBInit(720, 576, 8, fd), 0);
  EXPECT_EQ(fbState.fd, fd);
  EXPECT_TRUE(device->Mapped());
}

TEST_F(FramebufferTest, CloseClearsTheScreenAndGivesTheModeBack) {
  SimFramebuffer* device = StartReady();
  FBFillRect(0, 0, 720, 576, 9);
  uint8_t* pixels = fbState.pixels;
  fb_var_screeninfo saved = fbState.savedMode;

  FBClose();

  ExpectMemoryAll(device, 0);
  EXPECT_FALSE(device->Mapped());
  EXPECT_EQ(device->requests.back().request, 0x4601u);
  EXPECT_EQ(memcmp(&device->lastModeSet, &saved, sizeof saved), 0);
  EXPECT_EQ(device->mode.yres_virtual, 2u * 576);
  // The record keeps its values and the descriptor stays open; only the state tells.
  EXPECT_EQ(fbState.state, kFBReleased);
  EXPECT_EQ(fbState.pixels, pixels);
  EXPECT_EQ(fbState.mapSize, kWideLine * 576);
  testing::internal::CaptureStderr();
  FBSetCMap();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A driver whose line length times height exceeds its memory, and one with memory to
// spare after the screen: the clears touch the mapped visible bytes and nothing else.
TEST_F(FramebufferTest, ScreenClearsStayInsideTheMappingAndTheScreen) {
  struct Case {
    uint32_t memory;
    uint32_t cleared;
  };
  for (const Case& c :
       {Case{700 * 576 + 5, 700 * 576 + 5}, Case{kWideLine * 580, kWideLine * 576}}) {
    SCOPED_TRACE(c.memory);
    FBStateReset();
    SimFramebuffer* device = Start();
    device->memorySize = c.memory;
    ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
    EXPECT_EQ(fbState.mapSize, c.memory);
    for (uint32_t i = 0; i < c.memory; i++) {
      ASSERT_EQ(device->Memory()[i], i < c.cleared ? kBlackIndex : kSimUntouchedByte) << i;
    }
    FBClose();
    for (uint32_t i = 0; i < c.memory; i++) {
      ASSERT_EQ(device->Memory()[i], i < c.cleared ? 0 : kSimUntouchedByte) << i;
    }
  }
}

// Every geometry a driver may report. A line shorter than the screen is wide would
// lay rows over each other: FBInit refuses it, as any failed take-over. A line length
// of 0 is a driver that leaves it to programs: rows as wide as the screen. Whatever it
// accepts, every drawing operation stays inside the memory, which the device holds in
// exactly memorySize bytes, so the sanitizers see a stray byte; memory short of line
// length x height is drawn as far as it reaches.
TEST_F(FramebufferTest, EveryGeometryIsRefusedOrDrawnInsideTheMemory) {
  struct Case {
    const char* what;
    uint32_t lineLength;
    uint32_t memory;
    uint32_t depth;
    uint32_t keptWidth;  // 0: the mode set is taken; else rejected, the device keeps this width
    int result;
  };
  const Case cases[] = {
      {"no line length", 0, 720 * 576, 8, 0, 0},
      {"no line length, memory for 100 rows", 0, 720 * 100, 8, 0, 0},
      {"no line length, depth 16", 0, 720 * 576, 16, 0, -1},
      {"no line length, device keeps 40 columns", 0, 40 * 576, 8, 40, 0},
      {"line of 1", 1, 576, 8, 0, -1},
      {"line of 49", 49, 49 * 576, 8, 0, -1},
      {"line one short of the width", 719, 719 * 576, 8, 0, -1},
      {"line as wide as the screen", 720, 720 * 576, 8, 0, 0},
      {"line wider than the screen", kWideLine, kWideLine * 576, 8, 0, 0},
      {"a long line, memory for 100 rows", 4096, 4096 * 100 + 5, 8, 0, 0},
      {"one byte of memory", 720, 1, 8, 0, 0},
      {"memory one byte short", 720, 720 * 576 - 1, 8, 0, 0},
      {"memory beyond the screen", 720, 720 * 600, 8, 0, 0},
      {"depth 16", 720, 720 * 576, 16, 0, -1},
      {"depth 1", kWideLine, kWideLine * 576, 1, 0, -1},
      // A device that keeps its own narrow mode: the menu's 720 columns wrap into the
      // next rows, and a doubled sprite row is copied onto a row that overlaps it.
      {"device keeps 40 columns", 40, 40 * 576, 8, 40, 0},
      {"device keeps 40 columns, line of 39", 39, 39 * 576, 8, 40, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FBStateReset();
    SimOptions options = Options();
    options.fbDepth = c.depth;
    if (c.keptWidth != 0) options.fail.emplace_back("/dev/fb/0", "0x4601");
    root_.MakeDir("/var/tmp");
    SimFramebuffer* device = Start(options);
    device->lineLength = c.lineLength;
    device->memorySize = c.memory;
    if (c.keptWidth != 0) device->mode.xres = device->mode.xres_virtual = c.keptWidth;

    testing::internal::CaptureStderr();
    EXPECT_EQ(FBInit(720, 576, 8, -1), c.result);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(device->Mapped(), c.result == 0);
    if (c.result != 0) {
      EXPECT_EQ(fbState.state, kFBFailed);
      continue;
    }
    uint32_t rowBytes = c.lineLength != 0 ? c.lineLength : c.keptWidth != 0 ? c.keptWidth : 720;
    EXPECT_EQ(fbState.lineLength, rowBytes);
    DrawWithEveryOperation();
    FBClose();
    uint64_t screen = static_cast<uint64_t>(rowBytes) * 576;
    for (uint32_t i = 0; i < c.memory; i++) {
      ASSERT_EQ(device->Memory()[i], i < screen ? 0 : kSimUntouchedByte) << "byte " << i;
    }
  }
}

TEST_F(FramebufferTest, OptionsShapeTheDevice) {
  struct Case {
    std::vector<std::string> args;
    uint32_t lineLength, memory, depth;
  };
  for (const Case& c : {
           Case{{}, 720, 720 * 576, 8},
           Case{{"--fb-line-length", "768"}, 768, 768 * 576, 8},
           Case{{"--fb-line-length", "768", "--fb-memory", "1000"}, 768, 768 * 576, 8},
           Case{{"--fb-line-length", "0"}, 0, 720 * 576, 8},
           Case{{"--fb-memory", "500000", "--fb-depth", "16"}, 720, 500000, 16},
       }) {
    std::vector<std::string> args = {"--root", root_.Dir()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SimOptions options;
    std::vector<std::string> programArgs;
    std::string error;
    ASSERT_TRUE(SimParseCommandLine(args, &options, &programArgs, &error)) << error;
    SimFramebuffer* device = Start(options);
    EXPECT_EQ(device->lineLength, c.lineLength);
    EXPECT_EQ(device->memorySize, c.memory);
    EXPECT_EQ(device->depthAfterSet, c.depth);
  }
  for (const char* bad : {"0", "-3", "33", "8x"}) {
    SimOptions options;
    std::vector<std::string> programArgs;
    std::string error;
    EXPECT_FALSE(SimParseCommandLine({"--root", root_.Dir(), "--fb-depth", bad}, &options,
                                     &programArgs, &error))
        << bad;
  }
}

// Shots reach a writer installed by the test, in place of tarvo-sim's PNG writer.
struct Shot {
  std::string path;
  std::vector<uint8_t> rgba;
};
std::vector<Shot> shotsTaken;

bool KeepShot(const std::string& path, const uint8_t* rgba, int width, int height) {
  shotsTaken.push_back({path, std::vector<uint8_t>(rgba, rgba + width * height * 4)});
  return true;
}

class ShotTest : public FbMachine {
 protected:
  ShotTest() {
    shotsTaken.clear();
    SimSetShotWriter(KeepShot);
  }
  ~ShotTest() override { SimSetShotWriter(nullptr); }

  SimOptions Options() const {
    SimOptions options = FbMachine::Options();
    options.shotsDir = root_.Dir() + "/shots";
    return options;
  }

  static std::vector<uint8_t> Rgba(const Shot& shot, int x, int y) {
    const uint8_t* p = &shot.rgba[(y * 720 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  static std::vector<std::string> ShotLog() {
    std::vector<std::string> lines;
    for (const std::string& line : SimLog()) {
      if (line.find(" shot ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ShotTest, ShotsShowWhatTheTvShowsWhenItChanges) {
  Start(Options());
  SysSleep(0, 1000);  // nothing set up yet: no shot
  ASSERT_EQ(FBInit(720, 576, 8, -1), 0);
  FBFillRect(0, 0, 2, 1, 3);
  FBSetColor(9, 10, 20, 30);
  FBSetCMap();
  FBPutPixel(2, 0, 9);
  FBPutPixel(3, 0, 0);
  SysSleep(0, 100000);

  ASSERT_EQ(shotsTaken.size(), 1u);
  EXPECT_EQ(shotsTaken[0].path, root_.Dir() + "/shots/0001-1ms.png");
  EXPECT_EQ(shotsTaken[0].rgba.size(), 720u * 576 * 4);
  using Px = std::vector<uint8_t>;
  EXPECT_EQ(Rgba(shotsTaken[0], 0, 0), (Px{240, 50, 80, 255}));
  EXPECT_EQ(Rgba(shotsTaken[0], 2, 0), (Px{10, 20, 30, 255}));
  EXPECT_EQ(Rgba(shotsTaken[0], 3, 0), (Px{1, 1, 1, 0}));
  EXPECT_EQ(Rgba(shotsTaken[0], 719, 575), (Px{0, 0, 0, 255}));

  // Unchanged, changed only off the visible screen, or changed only in the record's
  // palette: the TV shows the same, so no shot.
  SysSleep(0, 100000);
  fbState.pixels[720] = 9;
  fbState.pixels[kWideLine * 576 - 1] = 9;
  FBSetColor(1, 200, 0, 0);
  SysSleep(0, 100000);
  EXPECT_EQ(shotsTaken.size(), 1u);

  // The device's palette decides, partial transparency included.
  uint16_t red = 0xFF00, green = 0, blue = 0, transp = 0x8000;
  fb_cmap one = {9, 1, &red, &green, &blue, &transp};
  ASSERT_EQ(SysIoctlRecord(fbState.fd, 0x4605, &one), 0);
  SysSleep(1, 0);
  ASSERT_EQ(shotsTaken.size(), 2u);
  EXPECT_EQ(shotsTaken[1].path, root_.Dir() + "/shots/0002-301ms.png");
  EXPECT_EQ(Rgba(shotsTaken[1], 2, 0), (Px{255, 0, 0, 127}));

  EXPECT_EQ(ShotLog(),
            (std::vector<std::string>{"1 shot 0001-1ms.png", "301 shot 0002-301ms.png"}));
}

TEST_F(ShotTest, NoShotsWithoutTheOptionOrAWriter) {
  StartReady(FbMachine::Options());
  SysSleep(0, 1000);
  SimSetShotWriter(nullptr);
  StartReady(Options());
  SysSleep(0, 1000);
  EXPECT_TRUE(shotsTaken.empty());
  EXPECT_TRUE(ShotLog().empty());
}

}  // namespace
