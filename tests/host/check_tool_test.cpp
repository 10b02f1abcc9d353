// tarvo-check as a user runs it on a PC: its exit statuses and streams, and
// --preview giving, pixel for pixel, the menu tarvo-sim shoots for a receiver
// with the same media, while the media stay as they were.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/json.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_root.h"
#include "tests/support/test_image.h"

namespace {

// Args is taken by value, so putting the program path in front as argv[0] leaves the caller's
// vector as it was; the program runs with work as its directory.
Outcome RunCheck(std::vector<std::string> args, const std::string& work) {
  args.insert(args.begin(), TARVO_CHECK);
  return RunProgram(args, work);
}

// RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path) {
  png_image image;
  // The simplified libpng API needs a zeroed png_image with only the version set before it begins
  // to read.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set after the header is read, so libpng converts any stored colour type to RGBA
  // and two files compare byte for byte.
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE gives width times height times four bytes for RGBA, with rows packed.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  // A wrong size only records a failure; the pixels are still returned, so the caller's comparison
  // also runs.
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 576u);
  return pixels;
}

// Every path below dir with its kind, size and time of change.
std::string Tree(const std::string& dir) {
  namespace fs = std::filesystem;
  std::ostringstream tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    // lstat describes a link itself and not its target, so a changed link target or any rewrite,
    // even one that keeps the size, shows up through the mode, size or nanosecond time.
    lstat(e.path().c_str(), &st);
    tree << e.path().string() << " " << st.st_mode << " " << st.st_size << " " << st.st_mtim.tv_sec
         << "." << st.st_mtim.tv_nsec << "\n";
  }
  return tree.str();
}

// The shot tarvo-sim took first once discovery had ended: the menu's first frame.
std::string MenuShot(const std::string& log) {
  std::istringstream lines(log);
  bool discovered = false;
  for (std::string line; std::getline(lines, line);) {
    // Text up to the first space is dropped. A line with no space gives npos plus one, which is
    // zero, so the whole line is taken as the event.
    std::string event = line.substr(line.find(' ') + 1);
    // Discovery counts as ended at the first "sh rm -f /tmp/rc*" event, and that stays true for
    // the rest of the log.
    discovered = discovered || event == "sh rm -f /tmp/rc*";
    // Only "shot " at the very start of the event matches. substr(5) drops those five characters
    // and leaves the shot's file name. With no such shot, the caller gets "".
    if (discovered && event.rfind("shot ", 0) == 0) return event.substr(5);
  }
  return "";
}

TEST(TarvoCheckTool, PreviewIsTheSimulatorsMenu) {
  struct Medium {
    const char* medium;
    const char* folder;  // the medium's folder in the receiver
    std::vector<std::string> names;
  };
  struct Case {
    const char* what;
    const char* model;
    const char* modelLine;
    const char* config;  // path, then its text
    const char* configText;
    std::vector<Medium> media;
    // The exit status expected from tarvo-check: 1 for the first case, whose broken-card has no
    // launcher, and 0 when every image can start.
    int status;
    bool withConfig = false;  // --config with the receiver's configuration
    // The exit status expected from tarvo-sim. The third case expects 255, the status the link
    // test below expects when an image is booted; the others expect 0.
    int simStatus = 0;
  };
  const std::vector<Case> cases = {
      {"a DM7020 with all four media, odd names, an image that cannot start and more rows than "
       "the screen shows",
       "dm7020",
       "type=DM7020\n",
       "/usr/bin/tarvo.cfg",
       "1.9\nFlashImage\nFlashImage\nyes\nyes\nimages\n10.0.0.1\n10.0.0.2\n",
       {{"cf", "/dev/ide/host1/bus0/target0/lun0/disc", {"broken-card", "card-a", "card_b"}},
        {"usb",
         "/dev/scsi/host0/bus0/target0/lun0/disc",
         {"Upper", "a-name-longer-than-27-chars-x", "stick\nline", ".hidden"}},
        {"hdd", "/dev/ide/host0/bus0/target0/lun0/disc", {"disk-1", "disk-2", "disk-3"}},
        {"nfs", "/net/10.0.0.1/images", {"share-1"}}},
       1},
      {"another model without NFS, its hard disk the second IDE target",
       "other",
       "type=\n",
       "/var/tuxbox/plugins/tarvo.cfg",
       "1.9\nFlashImage\nFlashImage\nyes\nyes\nno\nno\nno\n",
       {{"cf", "/dev/ide/host0/bus0/target0/lun0/disc", {"card"}},
        {"usb", "/dev/scsi/host0/bus0/target0/lun0/disc", {"stick"}},
        {"hdd", "/dev/ide/host0/bus0/target1/lun0/disc", {"disk"}}},
       0},
      {"with the receiver's configuration: the page of the image booted last",
       "dm7020",
       "type=DM7020\n",
       "/usr/bin/tarvo.cfg",
       "1.9\ndisk-3\ndisk-3\nyes\nyes\nimages\n10.0.0.1\n10.0.0.2\n",
       {{"cf", "/dev/ide/host1/bus0/target0/lun0/disc", {"card-a", "card_b", "card-c"}},
        {"usb", "/dev/scsi/host0/bus0/target0/lun0/disc", {"stick-1", "stick-2"}},
        {"hdd", "/dev/ide/host0/bus0/target0/lun0/disc", {"disk-1", "disk-2", "disk-3"}},
        {"nfs", "/net/10.0.0.1/images", {"share-1"}}},
       0,
       true,
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRoot root, work;
    // "type=DM7020" makes a DM7020. An empty type is what the "other" case uses.
    root.Write("/proc/bus/dreambox", c.modelLine);
    root.Write("/proc/sys/kernel/osrelease", "\n");
    root.Write(c.config, c.configText);
    for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd", "/tmp"}) root.MakeDir(dir);
    std::vector<std::string> args = {"--model", c.model, "--preview", work.Dir() + "/menu.png"};
    // tarvo-check then reads, through its host path, the very configuration file the simulator
    // reads inside root.
    if (c.withConfig) args.insert(args.end(), {"--config", root.Host(c.config)});
    for (const Medium& m : c.media) {
      // The menu greys an image that cannot start, and so must the preview.
      for (const std::string& name : m.names) {
        std::string folder = std::string(m.folder) + "/tarvo/" + name;
        // A name that starts with "broken" gets only an empty folder and no image, so both the
        // menu and the preview must grey it.
        if (name.rfind("broken", 0) == 0) {
          root.MakeDir(folder);
        } else {
          LayOutStartableImage(root, folder);
        }
      }
      // Each medium is passed as medium=host path, so tarvo-check looks at the same folder the
      // simulator sees at the receiver's device path.
      args.push_back(std::string(m.medium) + "=" + root.Host(m.folder));
    }

    // The simulator runs first, and its shots and log go to work, not root.
    Outcome sim = RunProgram({TARVO_SIM, "--root", root.Dir(), "--shots", work.Dir() + "/shots",
                              "--log", work.Dir() + "/log"},
                             work.Dir());
    // ASSERT ends the whole test at the first case whose simulator status differs, because with no
    // menu shot there is nothing to compare.
    ASSERT_EQ(sim.status, c.simStatus) << sim.err;
    std::string shot = MenuShot(work.Read("/log"));
    ASSERT_NE(shot, "");
    std::vector<uint8_t> menu = ReadPng(work.Host("/shots/" + shot));

    // The snapshot is taken after the simulator run, so only what tarvo-check does to root is
    // compared at the end.
    std::string before = Tree(root.Dir());
    Outcome check = RunCheck(args, work.Dir());
    EXPECT_EQ(check.status, c.status) << check.err << check.out;
    EXPECT_EQ(check.err, "");
    std::vector<uint8_t> preview = ReadPng(work.Host("/menu.png"));
    // Checked before the comparison, since two unreadable files would both give empty vectors and
    // compare equal.
    ASSERT_FALSE(menu.empty());
    EXPECT_TRUE(preview == menu) << "the preview differs from " << work.Host("/shots/" + shot);
    EXPECT_EQ(Tree(root.Dir()), before) << "tarvo-check only reads";
  }
}

TEST(TarvoCheckTool, ExitStatusesAndStreams) {
  SimRoot media, work;
  // The good medium holds one startable image. The mixed medium also has an empty folder that
  // cannot start, which is why the case with both expects status 1.
  LayOutStartableImage(media, "/good/tarvo/img");
  LayOutStartableImage(media, "/mixed/tarvo/img");
  media.MakeDir("/mixed/tarvo/empty");
  const std::string good = "usb=" + media.Host("/good");
  const std::string mixed = "hdd=" + media.Host("/mixed");
  // The missing directory makes writing the preview fail. That case expects status 2, yet the JSON
  // report has already begun on standard output.
  const std::string missing = work.Dir() + "/missing/menu.png";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // how standard output begins
    std::string err;  // how standard error begins
  };
  // With no --model, the model is "other" and the report says it came from the default.
  const std::string json = "{\"version\": 2, \"model\": \"other\", \"modelFrom\": \"default\"";
  const Case cases[] = {
      {{good},
       0,
       "Verdicts for a model other than the DM7020 (images start with /go), by default",
       ""},
      {{"--json", good, mixed}, 1, json, ""},
      {{"--frobnicate"}, 2, "", "tarvo-check: unknown option '--frobnicate'\nUsage: tarvo-check "},
      {{}, 2, "", "tarvo-check: name at least one medium, such as usb=/media/stick"},
      {{"--json", "--preview", missing, good},
       2,
       json,
       "tarvo-check: --preview: " + missing + ": "},
      {{"--help"},
       0,
       "Usage: tarvo-check [--model dm7020|other] [--config FILE] [--json] [--preview FILE.png]",
       ""},
      {{"--version"}, 0, "tarvo-check 1.9\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome run = RunCheck(c.args, work.Dir());
    EXPECT_EQ(run.status, c.status);
    // Only the start of each stream is compared. A stream shorter than the expected prefix stays
    // shorter after substr and fails.
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    // An empty expectation means the stream must be wholly empty, not merely begin with nothing.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    }
    // For an empty expected string, out[0] is the terminating null, so only cases whose output
    // should start with '{' are parsed.
    if (c.out[0] == '{') {
      Json report;
      std::string error;
      // The whole output must be valid JSON, not only the prefix checked above.
      EXPECT_TRUE(ParseJson(run.out, &report, &error)) << error;
    }
  }
}

// Links on the media lead where they lead on the receiver: a boot of each
// image on the simulated receiver, whose media are mounted at the receiver's
// mount points, and tarvo-check on the same media give the same verdicts,
// also for a link to a folder on this PC's own disk.
TEST(TarvoCheckTool, LinksOnTheMediaAgreeWithABoot) {
  // pc holds a folder outside the receiver's root, standing for this PC's own disk.
  SimRoot root, work, pc;
  const std::string hdd = root.Medium("/dev/ide/host0/bus0/target0/lun0/disc");
  const std::string usb = root.Medium("/dev/scsi/host0/bus0/target0/lun0/disc");
  root.Write("/proc/bus/dreambox", "type=DM7020\n");
  for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd", "/tmp"}) root.MakeDir(dir);
  LayOutStartableImage(root, hdd + "/tarvo/plain");
  LayOutStartableImage(root, hdd + "/store/img");
  LayOutStartableImage(root, usb + "/tarvo/u");
  LayOutStartableImage(pc, "/img");
  // Absolute receiver paths lead through /hdd, where the receiver mounts the hard disk, so rx-abs
  // starts while dangling, whose target was never made, does not.
  root.Link(hdd + "/tarvo/rx-abs", "/hdd/store/img");
  // A link to a host path has no such path on the receiver, so it is expected to fail even though
  // the image exists on the PC.
  root.Link(hdd + "/tarvo/pc-abs", pc.Host("/img"));
  // Two steps up from the hard disk's tarvo folder reach the receiver's root, then down to the USB
  // stick's image.
  root.Link(hdd + "/tarvo/to-usb", "../../mnt/usb/tarvo/u");
  // A link naming itself never resolves, so it is expected to be judged unstartable.
  root.Link(hdd + "/tarvo/loop", "loop");
  root.Link(hdd + "/tarvo/dangling", "/hdd/store/gone");
  root.Link(hdd + "/tarvo/up", "../store/img");
  const std::vector<std::pair<std::string, bool>> expected = {
      {"dangling", false}, {"loop", false},  {"pc-abs", false}, {"plain", true},
      {"rx-abs", true},    {"to-usb", true}, {"up", true}};

  Outcome check = RunProgram({TARVO_CHECK, "--json", "--model", "dm7020", "hdd=" + root.Host(hdd),
                              "usb=" + root.Host(usb)},
                             work.Dir());
  Json report;
  std::string error;
  ASSERT_TRUE(ParseJson(check.out, &report, &error)) << error << check.out;
  std::map<std::string, bool> judged;
  // Only hard disk entries are kept, keyed by name. The USB image u is reached here only through
  // to-usb.
  for (const Json& e : report["entries"].items) {
    if (e["medium"].text == "hdd") judged[e["name"].text] = e["startable"].boolean;
  }
  for (const auto& [name, starts] : expected) {
    SCOPED_TRACE(name);
    // The menu switched off: the recorded image boots at once.
    root.Write("/usr/bin/tarvo.cfg", "1.9\n" + name + "\n" + name + "\nno\nyes\nno\nno\nno\n");
    Outcome boot = RunProgram({TARVO_SIM, "--root", root.Dir()}, work.Dir());
    // 255 means the named image was booted; 0 means the flash firmware ran instead.
    EXPECT_EQ(boot.status, starts ? 255 : 0) << boot.err;
    // Each expected name must appear exactly once among tarvo-check's hard disk entries.
    ASSERT_EQ(judged.count(name), 1u);
    EXPECT_EQ(judged[name], starts);
  }
}

// As another user than root, what cannot be read here gets no verdict but a
// word that the receiver, running as root, may read it; as root the same media
// are judged whole.
TEST(TarvoCheckTool, AsAnotherUserWhatCannotBeReadIsNotJudged) {
  SimRoot media, work;
  LayOutStartableImage(media, "/m/tarvo/locked");
  LayOutStartableImage(media, "/m/tarvo/picture");
  // The boot logo is replaced by four bytes with mode 0. It is only a picture, so for other users
  // it costs a warning and not the verdict.
  WriteFile(media, "/m/tarvo/picture/boot/bootlogo.mvi", std::string("\0\0\1\xb3", 4), 0);
  LayOutStartableImage(media, "/m/tarvo/shell");
  // 0711 lets others run /bin/sh but not read it. An interpreter that cannot be read leaves the
  // image unjudged.
  ASSERT_EQ(chmod(media.Host("/m/tarvo/shell/bin/sh").c_str(), 0711), 0);
  LayOutStartableImage(media, "/closed/tarvo/img");
  // With the hdd medium's tarvo folder at mode 0, another user cannot list it at all.
  ASSERT_EQ(chmod(media.Host("/closed/tarvo").c_str(), 0), 0);
  ASSERT_EQ(chmod(media.Host("/m/tarvo/locked").c_str(), 0), 0);
  // This user may reach the media, and a copy of the program.
  ASSERT_EQ(chmod(media.Dir().c_str(), 0755), 0);
  ASSERT_EQ(chmod(work.Dir().c_str(), 0777), 0);
  const std::string program = work.Dir() + "/tarvo-check";
  // The program is copied into the world-open work folder so that user 65534 can reach and run it.
  ASSERT_EQ(system(("cp '" TARVO_CHECK "' '" + program + "'").c_str()), 0);
  const std::string asRoot = " here as this user; the receiver runs as root";
  const int nobody = 65534;

  // For -1 the expectations are those of a run that reads everything, /closed included; for 65534
  // they are those of an unprivileged user.
  for (int user : {-1, nobody}) {
    SCOPED_TRACE(user);
    Outcome run = RunProgram({program, "--json", "--model", "dm7020", "usb=" + media.Host("/m"),
                              "hdd=" + media.Host("/closed")},
                             work.Dir(), user);
    Json report;
    std::string error;
    ASSERT_TRUE(ParseJson(run.out, &report, &error)) << error << run.out << run.err;
    std::vector<std::string> verdicts;
    for (const Json& e : report["entries"].items) {
      std::string v = e["name"].text + " " +
                      (e["startable"].kind == Json::kNull ? "null"
                       : e["startable"].boolean           ? "true"
                                                          : "false");
      for (const Json& p : e["problems"].items) v += "; " + p.text;
      for (const Json& w : e["warnings"].items) v += "; warning: " + w.text;
      verdicts.push_back(v);
    }
    if (user < 0) {
      EXPECT_EQ(verdicts, (std::vector<std::string>{"locked true", "picture true", "shell true",
                                                    "img true"}));
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    // img on /closed has no entry here. Its medium's problem is reported in media and on standard
    // error instead.
    EXPECT_EQ(verdicts,
              (std::vector<std::string>{
                  "locked null; not judged: /sbin/init cannot be read" + asRoot,
                  "picture true; warning: picture /boot/bootlogo.mvi cannot be read" + asRoot,
                  "shell null; not judged: /sbin/init needs the interpreter /bin/sh, which cannot "
                  "be read" +
                      asRoot}));
    // Index 1 is hdd, the second medium on the command line.
    EXPECT_EQ(report["media"].items[1]["problem"].text, "tarvo cannot be read" + asRoot);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarvo-check: hdd=" + media.Host("/closed") + ": tarvo cannot be read" +
                           asRoot + "\n");
  }
}

}  // namespace
