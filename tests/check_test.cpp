// tarvo-check on the simulated receiver: media layouts through its JSON
// report, the model it takes, its exit statuses and table, and the receiver's
// own menu agreeing with it.
#include "app/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/boot_entries.h"
#include "tests/support/json.h"
#include "tests/support/sim_machine.h"
#include "tests/support/test_image.h"

namespace {

// One entry of the report. index 0: not listed.
struct Entry {
  // The three verdicts the report expresses through "startable": true, false or null.
  enum Start { kStarts, kCannotStart, kNotJudged };
  std::string medium;
  std::string name;
  int index;
  Start start;
  std::string picture;  // "": none
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  // Empty for a UTF-8 name. In the non-UTF-8 case, name carries a replacement sequence and nameHex
  // holds the original bytes in hex.
  std::string nameHex = "";  // for a name that is no UTF-8
  // The defaulted comparison covers every field, nameHex included, so an expected Entry built
  // without it matches only a report entry whose nameHex reads as "".
  bool operator==(const Entry&) const = default;
};

// Lets gtest print an Entry when a comparison fails. start[] must keep the enum's order, because
// e.start indexes it.
void PrintTo(const Entry& e, std::ostream* os) {
  const char* start[] = {"starts", "cannot start", "not judged"};
  *os << "{" << e.medium << " \"" << testing::PrintToString(e.name) << "\" " << e.index << " "
      << start[e.start] << " picture \"" << e.picture << "\"";
  for (const std::string& p : e.problems) *os << " problem \"" << p << "\"";
  for (const std::string& w : e.warnings) *os << " warning \"" << w << "\"";
  if (!e.nameHex.empty()) *os << " hex " << e.nameHex;
  *os << "}";
}

// Reads a JSON array of strings. An item of the wrong kind fails the test, but reading goes on so
// the comparison still shows the whole list.
std::vector<std::string> Texts(const Json& list) {
  EXPECT_EQ(list.kind, Json::kArray);
  std::vector<std::string> texts;
  for (const Json& item : list.items) {
    EXPECT_EQ(item.kind, Json::kString);
    texts.push_back(item.text);
  }
  return texts;
}

// The report's entries; every field must have its kind, "listed" must agree
// with "index", and the summary with the entries.
std::vector<Entry> Entries(const Json& report) {
  // Checks the report's shape while converting it, then recomputes each summary count from the
  // entries and compares.
  std::vector<Entry> entries;
  EXPECT_EQ(report["version"].number, 2);
  EXPECT_EQ(report["entries"].kind, Json::kArray);
  int listed = 0, withProblems = 0, withWarnings = 0, notJudged = 0;
  for (const Json& e : report["entries"].items) {
    bool hex = e["nameHex"].kind == Json::kString;
    // Eight members per entry, nine when nameHex is present.
    EXPECT_EQ(e.members.size(), hex ? 9u : 8u);
    EXPECT_EQ(e["listed"].kind, Json::kBool);
    bool isListed = e["listed"].boolean;
    // A listed entry carries a number index; an unlisted one carries null. Unlisted entries become
    // index 0 below, which the expected lists use.
    EXPECT_EQ(e["index"].kind, isListed ? Json::kNumber : Json::kNull);
    EXPECT_TRUE(e["startable"].kind == Json::kBool || e["startable"].kind == Json::kNull);
    EXPECT_TRUE(e["picture"].kind == Json::kString || e["picture"].kind == Json::kNull);
    // null maps to kNotJudged, true to kStarts, and false to kCannotStart.
    Entry::Start start = e["startable"].kind == Json::kNull ? Entry::kNotJudged
                         : e["startable"].boolean           ? Entry::kStarts
                                                            : Entry::kCannotStart;
    Entry entry = {e["medium"].text,
                   e["name"].text,
                   isListed ? static_cast<int>(e["index"].number) : 0,
                   start,
                   e["picture"].text,
                   Texts(e["problems"]),
                   Texts(e["warnings"]),
                   e["nameHex"].text};
    if (isListed) {
      EXPECT_GT(entry.index, 0);
    }
    if (start == Entry::kNotJudged) {
      EXPECT_FALSE(entry.problems.empty()) << "an entry not judged is a problem to look at";
    }
    // Counts by index > 0, which the check above ties to "listed" being true.
    listed += entry.index > 0;
    withProblems += !entry.problems.empty();
    withWarnings += !entry.warnings.empty();
    notJudged += start == Entry::kNotJudged;
    entries.push_back(entry);
  }
  const Json& summary = report["summary"];
  EXPECT_EQ(summary["entries"].number, static_cast<long long>(entries.size()));
  EXPECT_EQ(summary["listed"].number, listed);
  EXPECT_EQ(summary["withProblems"].number, withProblems);
  EXPECT_EQ(summary["withWarnings"].number, withWarnings);
  EXPECT_EQ(summary["notJudged"].number, notJudged);
  return entries;
}

// One medium of the report.
struct MediumReport {
  std::string medium;
  std::string path;
  bool read;
  std::string problem;  // "": none
  std::vector<std::string> notes;
  bool operator==(const MediumReport&) const = default;
};

void PrintTo(const MediumReport& m, std::ostream* os) {
  *os << "{" << m.medium << " " << m.path << (m.read ? " read" : " not read") << " \"" << m.problem
      << "\"";
  for (const std::string& n : m.notes) *os << " note \"" << n << "\"";
  *os << "}";
}

// Converts each medium of the report. Each must have exactly five members.
std::vector<MediumReport> Media(const Json& report) {
  std::vector<MediumReport> media;
  EXPECT_EQ(report["media"].kind, Json::kArray);
  for (const Json& m : report["media"].items) {
    EXPECT_EQ(m.members.size(), 5u);
    EXPECT_EQ(m["read"].kind, Json::kBool);
    // A medium that was read must have a null problem. For one that was not read, the expression
    // compares the kind with itself, so any kind passes.
    EXPECT_TRUE(m["problem"].kind == (m["read"].boolean ? Json::kNull : m["problem"].kind));
    media.push_back({m["medium"].text, m["path"].text, m["read"].boolean, m["problem"].text,
                     Texts(m["notes"])});
  }
  return media;
}

// A startable entry with no problems. picture "" means no picture plays.
Entry Starts(const std::string& medium, const std::string& name, int index,
             const std::string& picture = "", std::vector<std::string> warnings = {}) {
  return {medium, name, index, Entry::kStarts, picture, {}, warnings};
}

// Prefixes the reason exactly as the report does, so expected problems read "cannot start: ...".
Entry CannotStart(const std::string& medium, const std::string& name, int index,
                  const std::string& reason, std::vector<std::string> warnings = {}) {
  return {medium, name, index, Entry::kCannotStart, "", {"cannot start: " + reason}, warnings};
}

const char kMissingInit[] = "/sbin/init is missing inside the image";
const char kBootLogo[] = "/boot/bootlogo.mvi";
const char kBild[] = "/root/platform/kernel/bild";
// Built with an explicit length of 8 because the bytes include zeros, which would end a plain C
// string early. Pictures made from it draw no header warning, unlike the "GIF89a" and two-byte
// files in LayOutPictures.
const std::string kStill = std::string("\x00\x00\x01\xb3\x16\x01\x20\x13", 8) + "still frame";

struct CheckRun {
  int status;
  std::string out;
  std::string err;
};

// Creates the parent folder first, since mkfifo makes only the last path component.
void Fifo(const SimRoot& root, const std::string& path) {
  root.MakeDir(path.substr(0, path.rfind('/')));
  ASSERT_EQ(mkfifo(root.Host(path).c_str(), 0644), 0);
}

class CheckTest : public SimMachineTest {
 protected:
  // Runs against the fixture's own root_.
  CheckRun Check(std::vector<std::string> args) { return Check(root_, args); }
  CheckRun Check(const SimRoot& root, std::vector<std::string> args,
                 const CheckBuild& build = {"1.9", nullptr}) {
    return Check(root.Options(), args, build);
  }
  CheckRun Check(const SimOptions& options, std::vector<std::string> args,
                 const CheckBuild& build = {"1.9", nullptr}) {
    // Each Check starts a fresh simulated machine and stops it afterward, so one test can run the
    // tool several times with different roots or options.
    Start(options);
    // The program name goes in as argv[0], so args.size() after the insert is the argc the tool
    // expects.
    args.insert(args.begin(), "tarvo-check");
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the call. The array ends with a
    // null pointer, as argv does.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = TarvoCheckMain(static_cast<int>(args.size()), argv.data(), build);
    // Both streams are captured from before the call until after it, so everything the tool
    // printed is kept for the checks.
    CheckRun run = {status, testing::internal::GetCapturedStdout(),
                    testing::internal::GetCapturedStderr()};
    Stop();
    return run;
  }

  // The JSON report of a run, which must be one valid document.
  Json Report(const CheckRun& run) {
    // On a parse failure, the error and the whole output are printed so the broken document can be
    // seen.
    Json report;
    std::string error;
    EXPECT_TRUE(ParseJson(run.out, &report, &error)) << error << "\n" << run.out;
    return report;
  }
};

// Pictures of every kind, each in an image that starts on every model.
void LayOutPictures(const SimRoot& root) {
  const std::string tarvo = "/stick/tarvo/";
  // Eight images that start on either model, followed by the pictures. p-none has none. p-bootlogo
  // has both files, and its bild is not a picture. p-fifo and p-huge pair a bad logo with a good
  // bild. p-empty, p-odd and p-short have only an odd logo.
  for (const char* name :
       {"p-bild", "p-bootlogo", "p-empty", "p-fifo", "p-huge", "p-none", "p-odd", "p-short"}) {
    LayOutStartableImage(root, tarvo + name);
  }
  WriteFile(root, tarvo + "p-bild" + kBild, kStill, 0644);
  WriteFile(root, tarvo + "p-bootlogo" + kBootLogo, kStill, 0644);
  WriteFile(root, tarvo + "p-bootlogo" + kBild, "no picture", 0644);
  WriteFile(root, tarvo + "p-empty" + kBootLogo, "", 0644);
  Fifo(root, tarvo + "p-fifo" + kBootLogo);
  WriteFile(root, tarvo + "p-fifo" + kBild, kStill, 0644);
  WriteFile(root, tarvo + "p-huge" + kBootLogo, kStill, 0644);
  // Grows the logo to 4194305 bytes, one over the 4 MiB limit, without writing data.
  ASSERT_EQ(truncate(root.Host(tarvo + "p-huge" + kBootLogo).c_str(), (4 << 20) + 1), 0);
  WriteFile(root, tarvo + "p-huge" + kBild, kStill, 0644);
  WriteFile(root, tarvo + "p-odd" + kBootLogo, "GIF89a", 0644);
  WriteFile(root, tarvo + "p-short" + kBootLogo, std::string("\x00\x00", 2), 0644);
}

TEST_F(CheckTest, MediaLayouts) {
  // Appended after the picture's path to form the expected warning for a file lacking the header
  // bytes.
  const std::string notMpeg = " does not begin with an MPEG sequence header (00 00 01 B3)";
  const std::string dynamic = ElfProgram({32, true, "/lib/ld.so.1"});
  // 27 characters is the longest name still listed; the 28-character name is refused as "longer
  // than 27 characters".
  const std::string a27(27, 'a'), b28(28, 'b');
  const std::string fontCannot = "the menu's font cannot draw this name: its row stays empty";
  const std::string splitX =
      "a line of the name \"x\\x0a.\\x0a..\", which ls splits at its line feeds";
  const std::string splitY = "a line of the name \"y\\x0a\", which ls splits at its line feeds";
  const std::string dots = "not listed: \".\" and \"..\" are never image names";

  const std::string hidden =
      "not listed: a hidden name, beginning with \".\", which ls -1 leaves out";
  const std::string outside =
      " lies outside the receiver's media: the receiver looks for it in its own flash memory, not "
      "on this machine";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(const SimRoot&)> layOut;
    std::vector<Entry> expected;
    std::string err;  // a part of standard error; "": none at all
    // With status -1, the expected status is worked out in the loop from the expected entries.
    int status = -1;  // -1: 1 when an entry has a problem, else 0
  };
  // In the DM7020 case, a bad boot/bootlogo.mvi (FIFO or too large) leaves p-fifo and p-huge with
  // no picture even though their bild is good. On other models, only bild counts: p-empty then has
  // no picture and no warning, and p-fifo and p-huge play bild.
  const std::vector<Case> cases = {
      {"pictures on the DM7020: boot/bootlogo.mvi first, odd ones warned about",
       {"--model", "dm7020", "usb=/stick"},
       LayOutPictures,
       {Starts("usb", "p-bild", 1, kBild), Starts("usb", "p-bootlogo", 2, kBootLogo),
        Starts("usb", "p-empty", 3, kBootLogo, {"picture /boot/bootlogo.mvi is empty"}),
        Starts("usb", "p-fifo", 4, "",
               {"picture /boot/bootlogo.mvi is not a regular file: no picture plays"}),
        Starts("usb", "p-huge", 5, "",
               {"picture /boot/bootlogo.mvi is larger than 4 MiB: no picture plays"}),
        Starts("usb", "p-none", 6),
        Starts("usb", "p-odd", 7, kBootLogo, {"picture " + std::string(kBootLogo) + notMpeg}),
        Starts("usb", "p-short", 8, kBootLogo, {"picture " + std::string(kBootLogo) + notMpeg})},
       ""},
      {"pictures on other models: only root/platform/kernel/bild",
       {"--model", "other", "usb=/stick"},
       LayOutPictures,
       {Starts("usb", "p-bild", 1, kBild),
        Starts("usb", "p-bootlogo", 2, kBild, {"picture " + std::string(kBild) + notMpeg}),
        Starts("usb", "p-empty", 3), Starts("usb", "p-fifo", 4, kBild),
        Starts("usb", "p-huge", 5, kBild), Starts("usb", "p-none", 6), Starts("usb", "p-odd", 7),
        Starts("usb", "p-short", 8)},
       ""},
      {"the pre-flight's verdicts; an image that cannot start plays no picture",
       {"--model", "dm7020", "hdd=/disk"},
       [&](const SimRoot& root) {
         // A folder with bin but no /sbin/init, which gives the kMissingInit verdict.
         root.MakeDir("/disk/tarvo/no-launcher/bin");
         // An absolute link is followed inside the image, where /bin/busybox does not exist. Its
         // good boot logo is still not reported, because an image that cannot start plays no
         // picture.
         root.Link("/disk/tarvo/dangling/sbin/init", "/bin/busybox");
         WriteFile(root, "/disk/tarvo/dangling/boot/bootlogo.mvi", kStill, 0644);
         // init leads to init2, which leads back to /sbin/init inside the image: a loop.
         root.Link("/disk/tarvo/loop/sbin/init", "init2");
         root.Link("/disk/tarvo/loop/sbin/init2", "/sbin/init");
         // The same dynamic program as with-loader, but without the loader file it names.
         WriteFile(root, "/disk/tarvo/no-loader/sbin/init", dynamic, 0755);
         WriteFile(root, "/disk/tarvo/with-loader/sbin/init", dynamic, 0755);
         WriteFile(root, "/disk/tarvo/with-loader/lib/ld.so.1", ElfProgram(), 0755);
         WriteFile(root, "/disk/tarvo/for-a-pc/sbin/init", ElfProgram({64, false, "", 62}), 0755);
         WriteFile(root, "/disk/tarvo/object/sbin/init", ElfProgram({32, true, "", 20, 1}), 0755);
         // The three bytes before #! hide the line from the kernel. The image still starts, only
         // with a warning, because its /bin/sh exists.
         WriteFile(root, "/disk/tarvo/marked/sbin/init", "\xef\xbb\xbf#!/bin/sh\n", 0755);
         WriteFile(root, "/disk/tarvo/marked/bin/sh", ElfProgram(), 0755);
         // The carriage return becomes part of the interpreter's name, and no such file exists, so
         // this image cannot start.
         WriteFile(root, "/disk/tarvo/windows/sbin/init", "#!/bin/sh\r\n", 0755);
         WriteFile(root, "/disk/tarvo/windows/bin/sh", ElfProgram(), 0755);
       },
       {CannotStart("hdd", "dangling", 1, "/sbin/init -> /bin/busybox is missing inside the image"),
        CannotStart("hdd", "for-a-pc", 2,
                    "/sbin/init is built for x86-64, not for this receiver's 32-bit PowerPC"),
        CannotStart("hdd", "loop", 3, "/sbin/init leads through a loop of links"),
        Starts("hdd", "marked", 4, "",
               {"/sbin/init begins with a UTF-8 byte-order mark, so the kernel sees no #! line; "
                "chroot runs it with the image's /bin/sh"}),
        CannotStart("hdd", "no-launcher", 5, kMissingInit),
        CannotStart(
            "hdd", "no-loader", 6,
            "/sbin/init needs the program loader (PT_INTERP) /lib/ld.so.1, which is missing "
            "inside the image"),
        CannotStart("hdd", "object", 7, "/sbin/init is an object file (.o), not a program"),
        CannotStart("hdd", "windows", 8,
                    "/sbin/init has Windows line ends and needs the interpreter /bin/sh\\x0d, "
                    "which is missing inside the image"),
        Starts("hdd", "with-loader", 9)},
       ""},
      {"names as the listing rules take them, a file among the folders",
       {"--model", "dm7020", "usb=/stick"},
       [&](const SimRoot& root) {
         // The expected list follows the listing's order, where "." sorts before letters. Hidden,
         // overlong and control-byte names are unlisted, so the indices skip them.
         for (const std::string& name :
              {a27, b28, std::string("tab\there"), std::string("caf\xc3\xa9"),
               std::string("under_score"), std::string(".hidden"), std::string("q\"uote\\back")}) {
           LayOutStartableImage(root, "/stick/tarvo/" + name);
         }
         root.Write("/stick/tarvo/notes.txt", "a file\n");
         // The line feeds make the listing split this one folder into three lines: "x" is listed
         // but missing, and "." and ".." are never image names. All three carry splitX.
         root.MakeDir("/stick/tarvo/x\n.\n..");
         // The trailing line feed yields "y" and an empty line. Only "y" is listed.
         root.MakeDir("/stick/tarvo/y\n");
       },
       {{"usb", ".hidden", 0, Entry::kStarts, "", {hidden}, {}},
        Starts("usb", a27, 1),
        {"usb", b28, 0, Entry::kStarts, "", {"not listed: longer than 27 characters"}, {}},
        Starts("usb", "caf\xc3\xa9", 2, "", {fontCannot}),
        CannotStart("usb", "notes.txt", 3, "/stick/tarvo/notes.txt is not a folder"),
        Starts("usb", "q\"uote\\back", 4, "", {fontCannot}),
        {"usb", "tab\there", 0, Entry::kStarts, "", {"not listed: holds a control byte"}, {}},
        Starts("usb", "under_score", 5, "", {fontCannot}),
        CannotStart("usb", "x", 6, "/stick/tarvo/x is missing", {splitX}),
        {"usb", ".", 0, Entry::kCannotStart, "", {dots}, {splitX}},
        {"usb", "..", 0, Entry::kCannotStart, "", {dots}, {splitX}},
        CannotStart("usb", "y", 7, "/stick/tarvo/y is missing", {splitY}),
        {"usb", "", 0, Entry::kCannotStart, "", {"not listed: an empty line"}, {splitY}}},
       ""},
      {"media in the menu's order whatever their order on the command line",
       {"--model", "other", "nfs=/share", "hdd=/disk", "usb=/stick", "cf=/card"},
       [](const SimRoot& root) {
         // Each medium has one image, so the expected indices show the menu's order: cf, usb, hdd,
         // nfs.
         LayOutStartableImage(root, "/card/tarvo/zeta");
         LayOutStartableImage(root, "/stick/tarvo/alpha");
         LayOutStartableImage(root, "/disk/tarvo/mid");
         LayOutStartableImage(root, "/share/tarvo/beta");
       },
       {Starts("cf", "zeta", 1), Starts("usb", "alpha", 2), Starts("hdd", "mid", 3),
        Starts("nfs", "beta", 4)},
       ""},
      {"a named medium without a tarvo folder is a mistake: the others are reported",
       {"--model", "other", "usb=/stick", "hdd=/disk"},
       [](const SimRoot& root) {
         // "Tarvo" is not "tarvo": the usb medium is a mistake ending in status 2, while hdd is
         // still reported.
         root.MakeDir("/stick/Tarvo/img");
         LayOutStartableImage(root, "/disk/tarvo/img");
       },
       {Starts("hdd", "img", 1)},
       "tarvo-check: usb=/stick: no folder tarvo in it, so the receiver finds no image there\n",
       2},
      {"the tarvo folder itself given as the medium",
       {"--model", "other", "usb=/stick/tarvo"},
       [](const SimRoot& root) { LayOutStartableImage(root, "/stick/tarvo/img"); },
       {},
       "tarvo-check: usb=/stick/tarvo: no folder tarvo in it: give the folder that holds tarvo, "
       "not tarvo itself\n",
       2},
      // Links lead where they lead on the receiver, with the media mounted at
      // /mnt/cf, /mnt/usb, /hdd and /mnt/nfs, never into this machine's own files.
      {"links in a tarvo folder",
       {"--model", "dm7020", "usb=/stick", "hdd=/disk"},
       [](const SimRoot& root) {
         // On the receiver, /disk is mounted at /hdd. rx-abs therefore lands on /disk/store/img,
         // and to-usb climbs from /hdd/tarvo to the root and then enters the usb medium at
         // /mnt/usb.
         LayOutStartableImage(root, "/disk/store/img");
         root.Write("/disk/store/notes", "x\n");
         LayOutStartableImage(root, "/stick/tarvo/u");
         LayOutStartableImage(root, "/pc/img");
         root.Link("/disk/tarvo/rx-abs", "/hdd/store/img");
         root.Link("/disk/tarvo/pc-abs", "/pc/img");
         root.Link("/disk/tarvo/to-usb", "../../mnt/usb/tarvo/u");
         root.Link("/disk/tarvo/loop", "loop");
         root.Link("/disk/tarvo/dangling", "/hdd/store/gone");
         // No cf= is given, so the link's target cannot be judged. It is reported as a problem
         // with kNotJudged, not as cannot start.
         root.Link("/disk/tarvo/on-cf", "/mnt/cf/tarvo/img");
         root.Link("/disk/tarvo/to-a-file", "../store/notes");
       },
       {Starts("usb", "u", 1),
        CannotStart("hdd", "dangling", 2, "/disk/tarvo/dangling -> /hdd/store/gone is missing"),
        CannotStart("hdd", "loop", 3, "/disk/tarvo/loop leads through a loop of links"),
        {"hdd",
         "on-cf",
         4,
         Entry::kNotJudged,
         "",
         {"not judged: /disk/tarvo/on-cf -> /mnt/cf/tarvo/img lies on the CompactFlash card, "
          "which is not given here: add cf=DIR"},
         {}},
        CannotStart("hdd", "pc-abs", 5, "/disk/tarvo/pc-abs -> /pc/img" + outside),
        Starts("hdd", "rx-abs", 6),
        CannotStart("hdd", "to-a-file", 7,
                    "/disk/tarvo/to-a-file -> /hdd/store/notes is not a folder"),
        Starts("hdd", "to-usb", 8)},
       ""},
      {"a tarvo folder that is a link",
       {"--model", "dm7020", "usb=/stick", "hdd=/disk"},
       [](const SimRoot& root) {
         LayOutStartableImage(root, "/stick/images/img");
         // /mnt/usb/images is the stick's own images folder on the receiver, so usb is read. hdd's
         // tarvo leads off the media, so only usb entries appear and the status is 2.
         root.Link("/stick/tarvo", "/mnt/usb/images");
         LayOutStartableImage(root, "/pc/tarvo/img");
         root.Link("/disk/tarvo", "/pc/tarvo");
       },
       {Starts("usb", "img", 1)},
       "tarvo-check: hdd=/disk: tarvo -> /pc/tarvo" + outside + "\n",
       2},
      {"names that are no UTF-8 keep their bytes",
       {"--model", "dm7020", "usb=/stick"},
       [](const SimRoot& root) {
         // A valid UTF-8 name keeps its bytes. caf\xe9 is not UTF-8 and sorts first, since 'c'
         // comes before the byte 0xc3.
         LayOutStartableImage(root, "/stick/tarvo/\xc3\x84rger");
         LayOutStartableImage(root, "/stick/tarvo/caf\xe9");
       },
       {{"usb", "caf\xef\xbf\xbd", 1, Entry::kStarts, "", {}, {fontCannot}, "636166e9"},
        Starts("usb", "\xc3\x84rger", 2, "", {fontCannot})},
       ""},
      {"launchers chroot runs with the image's /bin/sh, and one a folder too deep",
       {"--model", "other", "usb=/stick"},
       [](const SimRoot& root) {
         // On a non-DM7020 model, /go launches the image. A script without #! still starts through
         // the image's /bin/sh.
         WriteFile(root, "/stick/tarvo/text/go", "echo started\n", 0755);
         WriteFile(root, "/stick/tarvo/text/bin/sh", ElfProgram(), 0755);
         WriteFile(root, "/stick/tarvo/crlf/go", "#!/bin/sh -e\r\necho\r\n", 0755);
         WriteFile(root, "/stick/tarvo/crlf/bin/sh", ElfProgram(), 0755);
         // An image nested one folder down: /go exists only in deep/deep, and the verdict names
         // that.
         LayOutStartableImage(root, "/stick/tarvo/deep/deep");
       },
       {Starts("usb", "crlf", 1, "",
               {"/go has Windows line ends: its #! line gives /bin/sh the argument "
                "\"-e\\x0d\", and a shell stops at once on that (illegal option)"}),
        CannotStart("usb", "deep", 2,
                    "/go is missing inside the image; the image seems to be one folder too "
                    "deep: deep/go is there"),
        Starts("usb", "text", 3, "",
               {"/go has no #! line; chroot runs it with the image's /bin/sh"})},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh root per case, laid out by the case itself.
    SimRoot root;
    c.layOut(root);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--json");
    CheckRun run = Check(root, args);
    std::vector<Entry> entries = Entries(Report(run));
    EXPECT_EQ(entries, c.expected);
    bool problems = false;
    // If any expected entry has a problem, the expected status is 1; otherwise it is 0.
    for (const Entry& e : c.expected) problems = problems || !e.problems.empty();
    EXPECT_EQ(run.status, c.status >= 0 ? c.status : problems ? 1 : 0);
    // An empty err means standard error must be completely empty; otherwise the text need only
    // appear within it.
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
}

// 60 + 60 + 5 = 125 empty folders. cf takes indices 1 to 60 and usb takes 61 to 98, so usb's last
// 22 folders and all 5 on hdd go unlisted.
TEST_F(CheckTest, At98ImagesOverSeveralMediaTheRestIsNotListed) {
  std::vector<Entry> expected;
  int listed = 0;
  for (const auto& [medium, dir, count] :
       {std::tuple{"cf", "/card", 60}, std::tuple{"usb", "/stick", 60},
        std::tuple{"hdd", "/disk", 5}}) {
    for (int i = 0; i < count; i++) {
      // Names are zero-padded to two digits so that sorting by name matches numeric order, for
      // example "c09" before "c10".
      std::string name = medium[0] + std::string(i < 10 ? "0" : "") + std::to_string(i);
      root_.MakeDir(dir + ("/tarvo/" + name));
      // listed advances only up to 98. Each later entry gets index 0 and an extra leading problem.
      Entry e = CannotStart(medium, name, listed < 98 ? ++listed : 0, kMissingInit);
      if (e.index == 0) e.problems.insert(e.problems.begin(), "not listed: past the 98th image");
      expected.push_back(e);
    }
  }
  // The media are named out of menu order; the report still lists them cf, usb, hdd.
  CheckRun run = Check({"--json", "--model", "dm7020", "hdd=/disk", "usb=/stick", "cf=/card"});
  EXPECT_EQ(Entries(Report(run)), expected);
  EXPECT_EQ(run.status, 1);
}

// The model file is read as the receiver reads it; --model overrides it. The
// report says which it took, and when it was not given and images look made
// for the other model, how to ask for that one.
TEST_F(CheckTest, TheModelComesFromTheModelFileUnlessGiven) {
  struct Case {
    const char* modelLine;  // null: no model file
    std::vector<std::string> args;
    const char* model;
    const char* from;
  };
  // Only the first 19 characters are searched: "0123456789abc" plus "DM7020" is exactly 19 and
  // counts, while in the 25-character line DM7020 starts at character 20. An empty or unknown file
  // gives "other" from the model file; no file gives the default.
  const Case cases[] = {
      {"type=DM7020\n", {}, "dm7020", "model file"},
      {"type=other-box\n", {}, "other", "model file"},
      {nullptr, {}, "other", "default"},
      {"", {}, "other", "model file"},
      // Only the first 19 characters count.
      {"0123456789abcdefghiDM7020\n", {}, "other", "model file"},
      {"0123456789abcDM7020\n", {}, "dm7020", "model file"},
      {"type=DM7020\n", {"--model", "other"}, "other", "option"},
      {"type=other-box\n", {"--model=dm7020"}, "dm7020", "option"},
  };
  const std::string hint =
      "1 image has /sbin/init and no /go, as DM7020 images do: for a DM7020, run again with "
      "--model dm7020";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelLine != nullptr ? c.modelLine : "no model file");
    SimRoot root;
    if (c.modelLine != nullptr) root.Write("/proc/bus/dreambox", c.modelLine);
    // Starts only where /sbin/init is the launcher.
    WriteFile(root, "/stick/tarvo/img/sbin/init", ElfProgram(), 0755);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--json", "usb=/stick"});
    Json report = Report(Check(root, args));
    EXPECT_EQ(report["model"].text, c.model);
    EXPECT_EQ(report["modelFrom"].text, c.from);
    bool dm7020 = std::string(c.model) == "dm7020";
    EXPECT_EQ(Entries(report),
              std::vector<Entry>{
                  dm7020 ? Starts("usb", "img", 1)
                         : CannotStart("usb", "img", 1, "/go is missing inside the image")});
    // The hint appears only when the model was not chosen by option and the DM7020 was not taken.
    bool hinted = !dm7020 && std::string(c.from) != "option";
    EXPECT_EQ(Texts(report["notes"]),
              hinted ? std::vector<std::string>{hint} : std::vector<std::string>{});
  }
  // The reverse, in the table's last line.
  SimRoot root;
  // Images with /go and no /sbin/init on a receiver whose model file says DM7020, to show the note
  // in the table's opposite direction.
  WriteFile(root, "/stick/tarvo/a/go", ElfProgram(), 0755);
  WriteFile(root, "/stick/tarvo/b/go", ElfProgram(), 0755);
  root.Write("/proc/bus/dreambox", "type=DM7020\n");
  CheckRun run = Check(root, {"usb=/stick"});
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "Verdicts for the DM7020 (images start with /sbin/init), as /proc/bus/dreambox says");
  EXPECT_NE(run.out.find("\nNote: 2 images have /go and no /sbin/init, as images for other "
                         "models do: for another model than the DM7020, run again with --model "
                         "other\n"),
            std::string::npos)
      << run.out;
}

TEST_F(CheckTest, ExitStatusesAndUsage) {
  LayOutStartableImage(root_, "/stick/tarvo/img");
  // An empty folder that cannot start; adding hdd=/disk turns status 0 into 1.
  root_.MakeDir("/disk/tarvo/empty-folder");
  root_.Link("/loop/tarvo", "tarvo");
  const std::string usage =
      "Usage: tarvo-check [--model dm7020|other] [--config FILE] [--json] [--preview FILE.png]\n"
      "                   [MEDIUM=DIR ...]";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the first line of standard error
  };
  // Status 0 means every entry starts, 1 means an entry has a problem, and 2 means a usage error.
  // "--" ends the options, so "usb=/stick" after it is still read as a medium.
  const Case cases[] = {
      {{"usb=/stick"}, 0, ""},
      {{"--", "usb=/stick"}, 0, ""},
      {{"usb=/stick", "hdd=/disk"}, 1, ""},
      {{"--bogus"}, 2, "tarvo-check: unknown option '--bogus'"},
      {{"-"}, 2, "tarvo-check: unknown option '-'"},
      {{"tape=/stick"},
       2,
       "tarvo-check: unknown medium in 'tape=/stick': accepts cf, usb, hdd or nfs"},
      {{"/stick"}, 2, "tarvo-check: '/stick' is no MEDIUM=DIR"},
      {{"usb=/stick", "usb=/stick"}, 2, "tarvo-check: medium 'usb' named twice"},
      {{"usb="}, 2, "tarvo-check: 'usb=' names no folder"},
      {{"usb=/missing"}, 2, "tarvo-check: 'usb=/missing': no such folder"},
      {{"usb=/stick/tarvo/img/sbin/init"},
       2,
       "tarvo-check: 'usb=/stick/tarvo/img/sbin/init': not a folder"},
      {{"usb=/" + std::string(513, 'd')},
       2,
       "tarvo-check: the folder of 'usb' is longer than 512 bytes"},
      {{"--model", "dm7021"}, 2, "tarvo-check: --model 'dm7021': accepts dm7020 or other"},
      {{"--model"}, 2, "tarvo-check: option '--model' needs a value"},
      {{"--config", "/no.cfg", "usb=/stick"}, 2, "tarvo-check: --config '/no.cfg': no such file"},
      {{"--config"}, 2, "tarvo-check: option '--config' needs a value"},
      {{"--preview", "menu.png"},
       2,
       "tarvo-check: --preview: this build draws no preview; the PC build of tarvo-check does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CheckRun run = Check(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
    // On a usage error, nothing goes to standard output and the usage text follows the first error
    // line on standard error.
    if (c.status == 2) {
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("\n" + usage + "\n"), std::string::npos) << run.err;
    }
  }
  // --help wins over --json and over a bad option after it, printing usage to standard output with
  // status 0.
  for (const char* help : {"--help", "-h"}) {
    CheckRun run = Check({"--json", help, "--bogus"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, usage.size() + 1), usage + "\n");
    EXPECT_EQ(run.err, "");
  }
  // A PC's build: media must be named, and a preview is a PNG file.
  const CheckBuild pc = {
      "1.9", [](int, const CheckedMedium*, int, const BootSettings*, const char*) { return true; },
      true};
  const Case pcCases[] = {
      {{"--json"},
       2,
       "tarvo-check: name at least one medium, such as usb=/media/stick: this machine has no "
       "receiver's media at /mnt/cf, /mnt/usb, /hdd or /mnt/nfs"},
      {{"--preview", "usb=/stick"},
       2,
       "tarvo-check: --preview 'usb=/stick': the preview's file name must end in .png"},
      {{"--preview", "menu.PNG", "usb=/stick"}, 0, ""},
  };
  for (const Case& c : pcCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CheckRun run = Check(root_, c.args, pc);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
  }
  // --version prints the build's version string.
  CheckRun version = Check({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tarvo-check 1.9\n");
}

// Without MEDIUM arguments: the receiver's own mount points, those that are there.
TEST_F(CheckTest, WithoutMediaTheReceiversMountPoints) {
  // Without media named, the receiver's own mount points are used. /mnt/cf does not exist and is
  // left out; /mnt/nfs has no tarvo folder and is reported unread, with no problem and nothing on
  // standard error.
  root_.Write("/proc/bus/dreambox", "type=DM7020\n");
  LayOutStartableImage(root_, "/mnt/usb/tarvo/usb-image");
  root_.MakeDir("/hdd/tarvo/hdd-folder");
  root_.MakeDir("/mnt/nfs");
  // The link resolves on the receiver's paths, so the hdd folder appears both through usb and
  // directly on hdd.
  root_.Link("/mnt/usb/tarvo/linked", "/hdd/tarvo/hdd-folder");
  CheckRun run = Check({"--json"});
  Json report = Report(run);
  EXPECT_EQ(Entries(report),
            (std::vector<Entry>{CannotStart("usb", "linked", 1, kMissingInit),
                                Starts("usb", "usb-image", 2),
                                CannotStart("hdd", "hdd-folder", 3, kMissingInit)}));
  EXPECT_EQ(Media(report), (std::vector<MediumReport>{{"usb", "/mnt/usb", true, "", {}},
                                                      {"hdd", "/hdd", true, "", {}},
                                                      {"nfs", "/mnt/nfs", false, "", {}}}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "") << "missing mount points or tarvo folders are no news on a receiver";
}

// Every medium that can be read is reported; the one that cannot is marked,
// and the run ends with 2.
TEST_F(CheckTest, AMediumThatCannotBeReadHidesNoOther) {
  LayOutStartableImage(root_, "/stick/tarvo/img");
  // The tarvo folder links to itself, so the hdd medium cannot be read at all.
  root_.Link("/loop/tarvo", "tarvo");
  for (bool json : {true, false}) {
    SCOPED_TRACE(json ? "json" : "table");
    std::vector<std::string> args = {"--model", "dm7020", "hdd=/loop", "usb=/stick"};
    if (json) args.push_back("--json");
    CheckRun run = Check(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarvo-check: hdd=/loop: tarvo leads through a loop of links\n");
    if (json) {
      Json report = Report(run);
      EXPECT_EQ(Entries(report), std::vector<Entry>{Starts("usb", "img", 1)});
      EXPECT_EQ(Media(report),
                (std::vector<MediumReport>{
                    {"usb", "/stick", true, "", {}},
                    {"hdd", "/loop", false, "tarvo leads through a loop of links", {}}}));
    } else {
      // The unread medium appears in the table's media lines with its problem, just before the
      // column header.
      EXPECT_NE(run.out.find("\nMedium usb: /stick\nMedium hdd: /loop: tarvo leads through a loop "
                             "of links\nMEDIUM"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find("\nusb     1     img   yes"), std::string::npos) << run.out;
    }
  }
}

// The receiver mounts a FAT medium with every file executable, whatever a PC's
// mount shows: execute bits do not count there, and the report says so.
TEST_F(CheckTest, OnFatEveryFileIsExecutable) {
  // Mode 0644 everywhere: only a FAT mount lets this image start.
  WriteFile(root_, "/fat/tarvo/img/sbin/init", "#!/bin/sh\n", 0644);
  WriteFile(root_, "/fat/tarvo/img/bin/sh", ElfProgram(), 0644);
  const std::string fatNote =
      "a FAT file system: the receiver's mount makes every file on it executable, so execute "
      "bits are not judged";
  for (bool fat : {true, false}) {
    SCOPED_TRACE(fat ? "FAT" : "not FAT");
    SimOptions options = root_.Options();
    // Marks /fat as a FAT file system on the simulated machine, which yields the note on the
    // medium and lifts the permission verdict.
    if (fat) options.fat.push_back("/fat");
    CheckRun run = Check(options, {"--json", "--model", "dm7020", "usb=/fat"});
    Json report = Report(run);
    EXPECT_EQ(Entries(report),
              std::vector<Entry>{
                  fat ? Starts("usb", "img", 1)
                      : CannotStart("usb", "img", 1, "/sbin/init has no execute permission")});
    EXPECT_EQ(Media(report), (std::vector<MediumReport>{{"usb", "/fat", true, "",
                                                         fat ? std::vector<std::string>{fatNote}
                                                             : std::vector<std::string>{}}}));
  }
}

TEST_F(CheckTest, TheTableAlignsItsColumnsAndSumsUp) {
  LayOutStartableImage(root_, "/stick/tarvo/a");
  WriteFile(root_, "/stick/tarvo/a/root/platform/kernel/bild", "odd", 0644);
  LayOutStartableImage(root_, "/stick/tarvo/a-much-longer\tname");
  root_.MakeDir("/stick/tarvo/broken");
  LayOutStartableImage(root_, "/stick/tarvo/" + std::string(40, 'n'));
  CheckRun run = Check({"--model", "other", "usb=/stick"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> lines;
  // Splits on line feeds. Any text after the last line feed would be dropped, and the table ends
  // with one.
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.out.substr(at, end - at));
  }
  const std::string n40(40, 'n');
  // The NAME column is 42 wide: the longest name, 40 n's, plus two spaces. The tab is shown as
  // \x09, so that name is 21 characters followed by 21 spaces. PICTURE is 28 wide: the
  // 26-character path plus two spaces.
  const std::vector<std::string> expected = {
      "Verdicts for a model other than the DM7020 (images start with /go), as given with --model",
      "Medium usb: /stick",
      "MEDIUM  MENU  NAME                                      START  PICTURE                     "
      "NOTES",
      "usb     1     a                                         yes    /root/platform/kernel/bild  "
      "warning: picture /root/platform/kernel/bild does not begin with an MPEG sequence header "
      "(00 00 01 B3)",
      "usb     -     a-much-longer\\x09name                     yes    -                           "
      "not listed: holds a control byte",
      "usb     2     broken                                    no     -                           "
      "cannot start: /go is missing inside the image",
      "usb     -     " + n40 +
          "  yes    -                           not listed: longer than 27 "
          "characters",
      "4 entries, 2 listed, 3 with problems, 1 with warnings"};
  EXPECT_EQ(lines, expected);
}

// For the same media, the menu discovery fills on the simulated receiver lists
// exactly the report's listed entries, in the same order and on the same media.
TEST_F(CheckTest, TheReceiversMenuListsWhatTheReportLists) {
  // The receiver's media lie at these device paths on the simulated machine. The tool is pointed
  // at the same folders directly.
  const char* const cf = "/dev/ide/host1/bus0/target0/lun0/disc";
  const char* const usb = "/dev/scsi/host0/bus0/target0/lun0/disc";
  const char* const hdd = "/dev/ide/host0/bus0/target0/lun0/disc";
  const char* const nfs = "/net/10.0.0.1/images";
  root_.Write("/proc/bus/dreambox", "type=DM7020\n");
  root_.Write("/usr/bin/tarvo.cfg",
              "1.9\nFlashImage\nFlashImage\nyes\nyes\nimages\n10.0.0.1\n10.0.0.2\n");
  // The mount points the simulated receiver needs for discovery to run.
  for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd", "/tmp"}) root_.MakeDir(dir);
  const std::vector<std::string> odd = {std::string(27, 'k'),
                                        std::string(28, 'l'),
                                        "tab\tname",
                                        "caf\xc3\xa9",
                                        "x\n.\n..",
                                        "y\n\nz",
                                        ".hidden",
                                        "under_score",
                                        "with space",
                                        "-dash",
                                        "Upper",
                                        "lower",
                                        "Z"};
  for (const std::string& name : odd) root_.MakeDir(std::string(usb) + "/tarvo/" + name);
  root_.Write(std::string(usb) + "/tarvo/a-file", "");
  // cf's 50 folders come first in the menu, then usb's. The 50 on hdd push the total past 98, so
  // lastIndex stops at 98.
  for (int i = 0; i < 50; i++) {
    root_.MakeDir(std::string(cf) + "/tarvo/card-" + std::to_string(i));
    root_.MakeDir(std::string(hdd) + "/tarvo/disk-" + std::to_string(i));
  }
  root_.MakeDir(std::string(nfs) + "/tarvo/share-1");

  // The time-out boots the flash firmware; the table stays as discovery filled it.
  ASSERT_EQ(RunTarvo(root_.Options()), 0);
  std::vector<std::pair<std::string, std::string>> menu;
  const char* const media[] = {"flash", "cf", "usb", "hdd", "nfs"};
  // media[] follows BootSourceOf's values, with flash at 0. Entries 1 through lastIndex are the
  // menu rows.
  for (int i = 1; i <= bootEntries.lastIndex; i++) {
    menu.emplace_back(media[static_cast<int>(BootSourceOf(i))], bootEntries.entries[i]);
  }
  ASSERT_EQ(bootEntries.lastIndex, 98);

  // The media are named in reverse order. The report still orders them the way the menu does.
  CheckRun run = Check({"--json", std::string("nfs=") + nfs, std::string("hdd=") + hdd,
                        std::string("usb=") + usb, std::string("cf=") + cf});
  std::vector<std::pair<std::string, std::string>> report;
  for (const Entry& e : Entries(Report(run))) {
    if (e.index == 0) continue;
    // Listed entries must be numbered 1, 2, 3 and so on with no gaps, matching the menu's rows.
    EXPECT_EQ(e.index, static_cast<int>(report.size()) + 1);
    report.emplace_back(e.medium, e.name);
  }
  EXPECT_EQ(report, menu);
}

// --config: what the receiver does with its configuration on these media,
// and what in the file changes that unseen.
TEST_F(CheckTest, TheConfigurationSaysWhatTheReceiverWillDo) {
  // Nine images on usb, the last one broken, and one on nfs. The report has 10 entries, and on-nfs
  // is the 10th and is listed only when NFS is on.
  for (int i = 0; i < 8; i++) LayOutStartableImage(root_, "/stick/tarvo/img-" + std::to_string(i));
  root_.MakeDir("/stick/tarvo/img-8-broken");
  LayOutStartableImage(root_, "/share/tarvo/on-nfs");
  auto config = [](const std::string& lines) { return "1.9\n" + lines; };
  struct Case {
    const char* what;
    std::string file;
    // What the report's configuration says: highlighted index, what boots, at
    // once, pictures, NFS server, and the warnings' names.
    int highlighted;
    const char* boots;
    bool atOnce;
    bool pictures;
    const char* nfsServer;  // "": none
    std::vector<std::string> warnings;
  };
  // The highlighted index is the image's place in the menu: img-7 is 8th and img-8-broken is 9th.
  // Only an exact "yes" or "no" counts, so "No" and "no " each draw a warning. Windows line ends
  // and another version fall back to the defaults.
  const std::vector<Case> cases = {
      {"the image booted last, beyond the first page",
       config("img-7\nimg-7\nyes\nyes\nno\nno\nno\n"),
       8,
       "highlighted",
       false,
       true,
       "",
       {}},
      {"the menu and pictures switched off",
       config("img-2\nimg-2\nno\nno\nno\nno\nno\n"),
       3,
       "highlighted",
       true,
       false,
       "",
       {}},
      {"Windows line ends: the defaults",
       "1.9\r\nimg-2\r\nimg-2\r\nno\r\nyes\r\nno\r\nno\r\nno\r\n",
       0,
       "flash",
       false,
       true,
       "",
       {"carriage-returns"}},
      {"another version: the defaults",
       "1.8\nimg-2\nimg-2\nno\nyes\nno\nno\nno\n",
       0,
       "flash",
       false,
       true,
       "",
       {"version"}},
      {"No is not no",
       config("img-2\nimg-2\nNo\nno \nno\nno\nno\n"),
       3,
       "highlighted",
       false,
       true,
       "",
       {"not-yes-or-no", "not-yes-or-no"}},
      {"a name longer than its field",
       config(std::string(40, 'x') + "\nx\nyes\nyes\nno\nno\nno\n"),
       0,
       "flash",
       false,
       true,
       "",
       {"cut", "image-not-listed"}},
      {"an image on none of the media",
       config("gone\ngone\nyes\nyes\nno\nno\nno\n"),
       0,
       "flash",
       false,
       true,
       "",
       {"image-not-on-media"}},
      // The menu, switched off, comes up on it rather than boot it unseen.
      {"an image that cannot start",
       config("img-8-broken\nx\nno\nyes\nno\nno\nno\n"),
       9,
       "flash",
       false,
       true,
       "",
       {"image-cannot-start"}},
      {"NFS",
       config("on-nfs\nx\nyes\nyes\nimages\n10.0.0.1\n10.0.0.2\n"),
       10,
       "highlighted",
       false,
       true,
       "10.0.0.1",
       {}},
      {"NFS switched off: its images are not listed",
       config("on-nfs\nx\nyes\nyes\nno\n10.0.0.1\n10.0.0.2\n"),
       0,
       "flash",
       false,
       true,
       "",
       {"image-not-on-media"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten for each case, and each Check starts a fresh machine, so one case's file never
    // carries over to the next.
    root_.Write("/copy/tarvo.cfg", c.file);
    CheckRun run = Check(
        {"--json", "--model", "dm7020", "--config", "/copy/tarvo.cfg", "usb=/stick", "nfs=/share"});
    Json report = Report(run);
    const Json& config = report["config"];
    EXPECT_EQ(config["path"].text, "/copy/tarvo.cfg");
    EXPECT_EQ(config["highlighted"]["index"].number, c.highlighted);
    EXPECT_EQ(config["boots"].text, c.boots);
    EXPECT_EQ(config["bootsAtOnce"].boolean, c.atOnce);
    EXPECT_EQ(config["pictures"].boolean, c.pictures);
    EXPECT_EQ(config["nfs"]["server"].text, c.nfsServer);
    std::vector<std::string> names;
    for (const Json& w : config["warnings"].items) {
      names.push_back(w["name"].text);
      EXPECT_NE(w["text"].text, "");
    }
    EXPECT_EQ(names, c.warnings);
    std::vector<Entry> entries = Entries(report);
    // ASSERT ensures entries.back() below is the tenth entry, on-nfs.
    ASSERT_EQ(entries.size(), 10u);
    bool nfs = std::string(c.nfsServer) != "";
    EXPECT_EQ(entries.back().index, nfs ? 10 : 0);
    if (!nfs) {
      EXPECT_EQ(entries.back().problems,
                std::vector<std::string>{"not listed: the configuration switches NFS off"});
    }
  }

  // The table's words for one of them.
  root_.Write("/copy/tarvo.cfg", config("img-8-broken\nx\nno\nyes\nno\nno\nno\n"));
  // With the menu off and the image booted last broken, the table explains that the menu is still
  // shown and the flash firmware boots without a key.
  CheckRun run = Check({"--model", "dm7020", "--config", "/copy/tarvo.cfg", "usb=/stick"});
  EXPECT_NE(run.out.find("\nConfiguration /copy/tarvo.cfg:\n"
                         "  menu: switched off, but shown for the image booted last, entry 9, "
                         "img-8-broken on usb, which boots after 6 seconds without a key; it "
                         "cannot start, so the flash firmware boots\n"
                         "  boot pictures: played (not on kernel 2.4.20, nor after green)\n"
                         "  NFS: none\n"
                         "  warning: the image booted last, \"img-8-broken\", cannot start: "
                         "/sbin/init is missing inside the image; without a key the flash "
                         "firmware boots instead\n"),
            std::string::npos)
      << run.out;

  // On the receiver, without media named, its own configuration counts.
  root_.Write("/proc/bus/dreambox", "type=DM7020\n");
  // With no media named, the receiver's own file and mount points are used. img-1 is the only
  // image under /mnt/usb, so it is index 1.
  root_.Write("/usr/bin/tarvo.cfg", config("img-1\nimg-1\nyes\nyes\nno\nno\nno\n"));
  LayOutStartableImage(root_, "/mnt/usb/tarvo/img-1");
  Json own = Report(Check({"--json"}));
  EXPECT_EQ(own["config"]["path"].text, "/usr/bin/tarvo.cfg");
  EXPECT_EQ(own["config"]["highlighted"]["index"].number, 1);
  // Once media are named, the receiver's own file is ignored and no config object appears.
  EXPECT_EQ(Report(Check({"--json", "usb=/stick"}))["config"].kind, Json::kNull)
      << "media named: only --config counts";
}

// What the report says boots is what a boot of the same receiver boots when
// no key is pressed.
TEST_F(CheckTest, TheConfigurationPredictsWhatBoots) {
  const char* const usb = "/dev/scsi/host0/bus0/target0/lun0/disc";
  root_.Write("/proc/bus/dreambox", "type=DM7020\n");
  for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd", "/tmp"}) root_.MakeDir(dir);
  for (int i = 0; i < 8; i++) {
    LayOutStartableImage(root_, std::string(usb) + "/tarvo/img-" + std::to_string(i));
  }
  root_.MakeDir(std::string(usb) + "/tarvo/broken");
  // Each file ends in a different outcome: an image after the menu, one at once, Windows line
  // ends, a broken image, and a missing one.
  const std::vector<std::string> files = {
      "1.9\nimg-6\nimg-6\nyes\nyes\nno\nno\nno\n", "1.9\nimg-3\nimg-3\nno\nno\nno\nno\nno\n",
      "1.9\r\nimg-3\r\nimg-3\r\nno\r\nyes\r\nno\r\nno\r\nno\r\n",
      "1.9\nbroken\nx\nno\nyes\nno\nno\nno\n", "1.9\ngone\nx\nyes\nyes\nno\nno\nno\n"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    root_.Write("/usr/bin/tarvo.cfg", file);
    Json report =
        Report(Check({"--json", "--config", "/usr/bin/tarvo.cfg", std::string("usb=") + usb}));
    const Json& config = report["config"];
    // "" means the flash firmware boots; otherwise the highlighted image's name is expected to
    // boot.
    std::string boots = config["boots"].text == "flash" ? "" : config["highlighted"]["name"].text;

    testing::internal::CaptureStderr();
    int status = RunTarvo(root_.Options());
    testing::internal::GetCapturedStderr();
    std::string booted;
    // Status 255 means an image was booted through the script the run leaves in /tmp/tvo. Its
    // chroot line names the image folder.
    if (status == 255) {
      std::string script = root_.Read("/tmp/tvo");
      size_t at = script.find("chroot /mnt/usb/tarvo/");
      ASSERT_NE(at, std::string::npos) << script;
      at += strlen("chroot /mnt/usb/tarvo/");
      // The image's name runs up to the next space after the chroot path.
      booted = script.substr(at, script.find(' ', at) - at);
      // Emptied so the next case cannot find this case's chroot line.
      root_.Write("/tmp/tvo", "");
    }
    EXPECT_EQ(booted, boots);
    EXPECT_EQ(status, boots.empty() ? 0 : 255);
  }
}

}  // namespace
