// Every run ends in order, whatever fails: a device missing, a request or the
// screen mapping refused, a screen whose lines are too short, no memory, a
// read-only or full file system. Each cell runs a whole boot with a menu session
// and checks what it left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/remote.h"
#include "tests/support/receiver_layout.h"
#include "tests/support/script_sandbox.h"
#include "tests/support/sim_root.h"

namespace {

// Down from img-b to img-c, then OK.
const char kMenuSession[] = "500:down,1000:ok";

struct Cell {
  std::string what;
  std::function<void(SimOptions*)> fault;
};

void PrintTo(const Cell& cell, std::ostream* out) { *out << cell.what; }

// Each device request an undisturbed run sends, as the log names it; every one
// fails in a cell of its own, and FaultMatrixRequests keeps the list whole.
const std::pair<const char*, const char*> kRequests[] = {
    {"/dev/dbox/avs0", "0x1001"},
    {"/dev/dbox/rc0", "0x0"},
    {"/dev/dbox/saa0", "0x4"},
    {"/dev/dbox/saa0", "0x5"},
    {"/dev/dvb/card0/video0", "0x20006F16"},
    {"/dev/dvb/card0/video0", "0x20006F22"},
    {"/dev/dvb/card0/video0", "0x80046F19"},
    {"/dev/dvb/card0/video0", "0x80046F1A"},
    {"/dev/dvb/card0/video0", "0x80046F25"},
    {"/dev/fb/0", "0x4600"},
    {"/dev/fb/0", "0x4601"},
    {"/dev/fb/0", "0x4602"},
    {"/dev/fb/0", "0x4605"},
    {"/dev/video", "0x80046F02"},
};

// Every (device, request) the flow sends in an undisturbed run, as the log
// names them.
std::set<std::pair<std::string, std::string>> RequestsOfAFullRun() {
  SimRoot root;
  LayOutReceiver(root, "img-b");
  SimOptions options = root.Options();
  std::string error;
  EXPECT_TRUE(SimParseKeys(kMenuSession, &options.keys, &error)) << error;
  EXPECT_EQ(RunTarvo(options), 255);
  std::set<std::pair<std::string, std::string>> requests;
  for (const std::string& event : LogEvents()) {
    std::istringstream words(event);
    std::string kind, path, request;
    words >> kind >> path >> request;
    if (kind == "ioctl") requests.insert({path, request});
  }
  return requests;
}

std::vector<Cell> Cells() {
  std::vector<Cell> cells = {{"nothing fails", [](SimOptions*) {}}};
  for (const char* device : {"/proc/bus/dreambox", "/dev/dbox/saa0", "/dev/dbox/avs0",
                             "/dev/dvb/card0/video0", "/dev/video", "/dev/fb/0", "/dev/dbox/rc0"}) {
    cells.push_back({std::string(device) + " absent",
                     [device](SimOptions* o) { o->absent.push_back(device); }});
  }
  std::vector<std::pair<std::string, std::string>> requests(std::begin(kRequests),
                                                            std::end(kRequests));
  requests.push_back({"/dev/fb/0", "mmap"});
  for (const auto& request : requests) {
    cells.push_back({request.first + " " + request.second + " fails",
                     [request](SimOptions* o) { o->fail.push_back(request); }});
  }
  cells.push_back({"every allocation fails", [](SimOptions* o) { o->allocLimit = 0; }});
  // A screen whose rows would overlap is refused like any failed take-over; a
  // driver that reports no line length gets rows as wide as the screen.
  for (int64_t line : {0, 1, 49, 719}) {
    cells.push_back({"a line length of " + std::to_string(line),
                     [line](SimOptions* o) { o->fbLineLength = line; }});
  }
  // The chosen image cannot start: the pre-flight turns the hand-off down.
  cells.push_back({"img-c's launcher absent",
                   [](SimOptions* o) { o->absent.push_back("/mnt/usb/tarvo/img-c/sbin/init"); }});
  for (const char* dir : {"/tmp", "/var/tmp", "/usr/bin", "/mnt/cf", "/mnt/usb", "/hdd"}) {
    cells.push_back(
        {std::string(dir) + " read-only", [dir](SimOptions* o) { o->readonly.push_back(dir); }});
  }
  // Room for none, part or nearly all of the configuration (54 bytes) and the
  // script (about 200 bytes); /tmp also holds the listings and the model line.
  for (const auto& limit : std::vector<std::pair<const char*, int64_t>>{{"/usr/bin", 0},
                                                                        {"/usr/bin", 1},
                                                                        {"/usr/bin", 30},
                                                                        {"/usr/bin", 53},
                                                                        {"/tmp/tvo.new", 0},
                                                                        {"/tmp/tvo.new", 100},
                                                                        {"/tmp/tvo.new", 180},
                                                                        {"/tmp", 0},
                                                                        {"/tmp", 20},
                                                                        {"/tmp", 60}}) {
    cells.push_back({std::string(limit.first) + " full after " + std::to_string(limit.second),
                     [limit](SimOptions* o) { o->diskLimits.push_back(limit); }});
  }
  return cells;
}

// The cell's words as a test name: "/dev/fb/0 mmap fails" is dev_fb_0_mmap_fails.
std::string CellName(const testing::TestParamInfo<Cell>& info) {
  std::string name;
  for (char c : info.param.what) {
    bool word = isalnum(static_cast<unsigned char>(c));
    if (word) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

TEST(FaultMatrixRequests, EveryRequestOfAFullRunHasACell) {
  auto requests = RequestsOfAFullRun();
  EXPECT_GE(requests.size(), 5u) << "the flow talks to its devices";
  std::set<std::pair<std::string, std::string>> listed(std::begin(kRequests), std::end(kRequests));
  EXPECT_EQ(requests, listed) << "a request the flow no longer sends fails nothing";
}

class FaultMatrix : public testing::TestWithParam<Cell> {};

TEST_P(FaultMatrix, EveryRunEndsInOrder) {
  const Cell& cell = GetParam();
  SimRoot root;
  std::vector<LaidOutImage> images = LayOutReceiver(root, "img-b");
  const std::string oldConfig = root.Read(kDm7020Config);
  SimOptions options = root.Options();
  std::string error;
  ASSERT_TRUE(SimParseKeys(kMenuSession, &options.keys, &error)) << error;
  cell.fault(&options);

  int status = RunTarvo(options);
  ASSERT_TRUE(status == 0 || status == 255) << status;

  // The name the run booted: from the script it wrote, or the flash firmware.
  std::string booted = "FlashImage";
  if (status == 255) {
    std::string script = root.Read("/tmp/tvo");
    EXPECT_EQ(SyntaxProblems(script), "") << script;
    EXPECT_EQ(root.Mode("/tmp/tvo"), 0755u);
    // Without its model file the receiver is taken for another model,
    // which mounts the media elsewhere: any image in any medium's folder.
    bool complete = false;
    for (const LaidOutImage& image : images) {
      for (const char* folder : {"/mnt/cf/tarvo/", "/mnt/usb/tarvo/", "/hdd/tarvo/"}) {
        for (int model : {1, 0}) {
          if (script == ExpectedScript(model, {folder, image.name})) {
            complete = true;
            booted = image.name;
          }
        }
      }
    }
    EXPECT_TRUE(complete) << script;
  } else {
    EXPECT_FALSE(root.Exists("/tmp/tvo"));
  }
  // Each configuration is the old file or the one naming what booted. The
  // choice is saved before the script is written, so when the script could
  // not be, the flash firmware boots with the menu's choice recorded.
  std::vector<std::string> names = {booted};
  if (status == 0) names = {"FlashImage", "img-b", "img-c"};
  auto savedOneOf = [&names](const std::string& old, const std::string& saved) {
    for (const std::string& name : names) {
      if (saved == SavedConfig(old, name)) return true;
    }
    return false;
  };
  std::string dm7020 = root.Read(kDm7020Config);
  EXPECT_TRUE(dm7020 == oldConfig || savedOneOf(oldConfig, dm7020)) << dm7020;
  if (root.Exists(kOtherConfig)) {
    EXPECT_TRUE(savedOneOf("", root.Read(kOtherConfig))) << root.Read(kOtherConfig);
  }
  for (const char* leftover :
       {"/tmp/tvo.new", "/usr/bin/tarvo.cfg.new", "/var/tuxbox/plugins/tarvo.cfg.new"}) {
    EXPECT_FALSE(root.Exists(leftover)) << leftover;
  }
  EXPECT_EQ(SimRemoteOpened(), SimRemoteClosed());
  EXPECT_LE(SimRemoteOpened(), 1);
  EXPECT_EQ(SimBadCloses(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::ValuesIn(Cells()), CellName);

}  // namespace
