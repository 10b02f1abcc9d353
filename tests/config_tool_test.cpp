// tarvo-config on the simulated receiver: command lines against files, the
// file after each (byte for byte), the exit status and what it said.
#include "app/config_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/json.h"
#include "tests/support/sim_machine.h"

namespace {

const char kPath[] = "/var/tuxbox/plugins/tarvo.cfg";
const char kDm7020Path[] = "/usr/bin/tarvo.cfg";

// Status and both captured streams of one tool run, so a case can search standard output and error
// together or apart.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class ConfigToolTest : public SimMachineTest {
 protected:
  // Starts the simulated machine, puts the program name in front as argv[0] and calls
  // TarvoConfigMain with standard output and error captured. The machine is stopped only after
  // both captures have been collected.
  ToolRun Run(std::vector<std::string> args, SimOptions options) {
    Start(options);
    args.insert(args.begin(), "tarvo-config");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which is not changed again before the call, so
    // argv stays valid while the tool runs. The null after the last pointer ends argv as C
    // requires.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // "1.9" is the version the tool reports: --version must print "tarvo-config 1.9", and the tool
    // refuses a file whose first line is not 1.9.
    int status = TarvoConfigMain(static_cast<int>(args.size()), argv.data(), "1.9");
    ToolRun run = {status, testing::internal::GetCapturedStdout(),
                   testing::internal::GetCapturedStderr()};
    Stop();
    return run;
  }
  // Runs with the simulated root's own options; the other overload takes options such as disk
  // limits or read-only paths.
  ToolRun Run(std::vector<std::string> args) { return Run(args, root_.Options()); }

  // The file, or nullopt when there is none.
  std::optional<std::string> File(const std::string& path = kPath) {
    // Gives nullopt for a missing file so that a case can tell "no file" from an empty one.
    if (!root_.Exists(path)) return std::nullopt;
    return root_.Read(path);
  }

  // Sets up a file before a run. Whatever lies at the path is unlinked first, and an error from
  // unlink is ignored, so a missing file is fine. A nullopt content leaves no file at all. The
  // plugins folder is always made, even when the path is the DM7020 one.
  void Lay(const std::optional<std::string>& content, const std::string& path = kPath) {
    root_.MakeDir("/var/tuxbox/plugins");
    unlink(root_.Host(path).c_str());
    if (content) root_.Write(path, *content);
  }
};

const std::string kClean = "1.9\nhome-2025\nhome-2025\nyes\nyes\nno\nno\nno\n";
// Lines a tool could be tempted to tidy: a third line of its own, a blank in
// the export, a line 5 of "No", lines after the eighth, no line feed at the end.
const std::string kOdd =
    "1.9\nhome-2025\nsecond line kept\nyes\nNo\n exp with blank\nsrv\n10.0.0.9\nline nine\nten";
// Every line ends in "\r\n". Show says tarvo ignores such a file, set refuses it with status 1,
// and repair strips the carriage returns.
const std::string kCrlf = "1.9\r\nhome-2025\r\nhome-2025\r\nno\r\nyes\r\nimages\r\nsrv\r\nbox\r\n";

// Each case lays its file, runs one command line, then checks the status, the whole file and a
// piece of the tool's words.
TEST_F(ConfigToolTest, CommandLinesAgainstFiles) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::vector<std::string> args;
    int status;
    std::optional<std::string> after;  // the file afterwards
    std::string said;                  // in standard output or error
  };
  // 27 characters is the longest image name set accepts; 28 is refused in the next test.
  const std::string name27(27, 'n');
  const std::vector<Case> cases = {
      {"show on a clean file",
       kClean,
       {"--file", kPath, "show"},
       0,
       kClean,
       "  menu=shown\n  picture=shown\n  image=home-2025\n  nfs=off\n  address=no\n"},
      {"show names the carriage returns and the way out",
       kCrlf,
       {"--file", kPath, "show"},
       0,
       kCrlf,
       "warning: carriage returns at the line ends: tarvo ignores the whole file"},
      {"show warns of No read as on",
       kOdd,
       {"--file", kPath, "show"},
       0,
       kOdd,
       "warning: line 5 is neither yes nor no: tarvo reads it as yes and shows the boot picture"},
      {"show of no file: the defaults",
       std::nullopt,
       {"--file", kPath, "show"},
       0,
       std::nullopt,
       "warning: no file: tarvo uses the defaults"},
      {"set keeps every other byte",
       kOdd,
       {"--file", kPath, "set", "menu=hidden"},
       0,
       "1.9\nhome-2025\nsecond line kept\nno\nNo\n exp with blank\nsrv\n10.0.0.9\nline nine\nten",
       "line 4: \"yes\" -> \"no\""},
      {"set writes every key of one call",
       kClean,
       {"--file", kPath, "set", "picture=hidden", "image=" + name27, "nfs=nas.local:/media/tarvo",
        "address=192.168.0.30"},
       0,
       "1.9\n" + name27 + "\n" + name27 + "\nyes\nno\nmedia/tarvo\nnas.local\n192.168.0.30\n",
       "nfs=nas.local:/media/tarvo"},
      {"nfs=off writes no to the export and keeps the server",
       kOdd,
       {"--file", kPath, "set", "nfs=off"},
       0,
       "1.9\nhome-2025\nsecond line kept\nyes\nNo\nno\nsrv\n10.0.0.9\nline nine\nten",
       "nfs=off"},
      {"an export may begin with -",
       kClean,
       {"--file", kPath, "set", "nfs=10.0.0.1:/-x"},
       0,
       "1.9\nhome-2025\nhome-2025\nyes\nyes\n-x\n10.0.0.1\nno\n",
       ""},
      {"set of what the file says already writes nothing",
       kOdd,
       {"--file", kPath, "set", "menu=shown"},
       0,
       kOdd,
       "nothing to change"},
      {"set completes a short file as tarvo reads it",
       "1.9\nimg\nimg\nno\n",
       {"--file", kPath, "set", "menu=shown"},
       0,
       "1.9\nimg\nimg\nyes\nno\n\n\n\n",
       "line 5: added \"no\""},
      {"set creates a missing file from the defaults",
       std::nullopt,
       {"--file", kPath, "set", "menu=hidden"},
       0,
       "1.9\nFlashImage\nFlashImage\nno\nyes\nno\nno\nno\n",
       "a new file, from the defaults"},
      {"set refuses carriage returns and points to repair",
       kCrlf,
       {"--file", kPath, "set", "menu=hidden"},
       1,
       kCrlf,
       "'tarvo-config --file /var/tuxbox/plugins/tarvo.cfg repair' removes them: nothing changed"},
      {"set refuses a file tarvo ignores",
       "1.8\nimg\n",
       {"--file", kPath, "set", "menu=hidden"},
       1,
       "1.8\nimg\n",
       "the first line of /var/tuxbox/plugins/tarvo.cfg is not 1.9"},
      {"set refuses NFS that an address beginning with - would keep off",
       "1.9\nimg\nimg\nyes\nyes\nno\nno\n-x\n",
       {"--file", kPath, "set", "nfs=10.0.0.1:/e"},
       1,
       "1.9\nimg\nimg\nyes\nyes\nno\nno\n-x\n",
       "give address=A.B.C.D too"},
      {"repair removes the carriage returns and says what it changed",
       "1.9\r\nhome-2025\r\nx\r\nNO\r\nno\r\nimages\r\nsrv\r\nbox\r\nnine\r\n",
       {"--file", kPath, "repair"},
       0,
       "1.9\nhome-2025\nx\nyes\nno\nimages\nsrv\nbox\n",
       "repaired\n  carriage returns removed at the ends of 9 lines\n  line 4: \"NO\" -> \"yes\"\n "
       " "
       "the lines after line 8 removed\n"},
      {"repair cuts values to their fields",
       "1.9\n" + std::string(40, 'i') + "\nx\nyes\nyes\nno\n" + std::string(25, '1') + "\nno\n",
       {"--file", kPath, "repair"},
       0,
       "1.9\n" + std::string(31, 'i') + "\nx\nyes\nyes\nno\n" + std::string(19, '1') + "\nno\n",
       ""},
      {"repair writes the defaults of a file tarvo ignores",
       "1.8\nimg\nimg\nno\nno\ne\ns\nb\n",
       {"--file", kPath, "repair"},
       0,
       "1.9\nFlashImage\ndummy\nyes\nyes\nno\nno\nno\n",
       "tarvo ignored the file: written are the defaults it used"},
      {"repair of a clean file changes nothing",
       kOdd.substr(0, 0) + kClean,
       {"--file", kPath, "repair"},
       0,
       kClean,
       "nothing to repair"},
      {"repair of no file writes none",
       std::nullopt,
       {"--file", kPath, "repair"},
       0,
       std::nullopt,
       "no file, nothing to repair"},
  };
  // Lay runs in every pass, so no case sees the file an earlier case left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c.before);
    // The expected file is compared byte for byte, nullopt included. An empty said string matches
    // anything, since find of "" returns 0. The ".new" check shows that no file beside the target
    // survives a run.
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(File(), c.after);
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(root_.Exists(std::string(kPath) + ".new"));
  }
}

// For every refused value the file must stay kOdd byte for byte, even though a good key is given
// in the same call.
TEST_F(ConfigToolTest, EveryRefusedValueChangesNothing) {
  const std::vector<std::string> refused = {
      "menu=on",
      "picture=",
      "image=" + std::string(28, 'n'),
      "image=tab\there",
      "image=esc\x1b",
      "image=",
      "image=..",
      "image=a/b",
      "nfs=10.0.0.1",
      "nfs=10.0.0.1:export",
      "nfs=-o:/x",
      "nfs=:/x",
      "nfs=300.1.1.1:/x",
      "nfs=a_b:/x",
      "nfs=" + std::string(20, 's') + ":/x",
      "nfs=10.0.0.1:/no",
      "nfs=10.0.0.1:/" + std::string(128, 'e'),
      "nfs=10.0.0.1:/a\tb",
      "address=-1.2.3.4",
      "address=1.2.3",
      "address=1.2.3.4.5",
      "address=01.2.3.4",
      "address=1.2.3.256",
      "address=-box",
      "address=box-",
      "address=a..b",
      "address=" + std::string(20, 'a'),
      "address=",
  };
  for (const std::string& value : refused) {
    SCOPED_TRACE(value);
    Lay(kOdd);
    // A good key beside it is not written either.
    ToolRun run = Run({"--file", kPath, "set",
                       value.rfind("menu", 0) == 0 ? "picture=hidden" : "menu=hidden", value});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File(), kOdd);
    EXPECT_NE(run.err.find("tarvo-config: " + value.substr(0, value.find('=') + 1)),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing changed"), std::string::npos);
  }
  // Their neighbours that are good.
  for (const std::string& value : std::vector<std::string>{
           "address=10.0.0.255", "address=0.0.0.0", "address=box-7.local", "address=dm7020",
           "nfs=nas:/", "image=FlashImage", "image=" + std::string(27, 'n')}) {
    // Each of these sits just inside a limit that a refused value above crosses. For example, 27
    // n's against 28, a last octet of 255 against 256, and "nas:/" with an empty export.
    SCOPED_TRACE(value);
    // A clean file each time, so only the one key under test decides the status.
    Lay(kClean);
    EXPECT_EQ(Run({"--file", kPath, "set", value}).status, 0);
  }
}

// Every malformed command line exits with 2, prints nothing on standard output, shows the usage on
// standard error and leaves the file as it was.
TEST_F(ConfigToolTest, BadUsageIsTwoAndTouchesNothing) {
  // The lines cover a missing command, an unknown command, a set without keys, a key without '=',
  // an unknown key, one key twice, an argument after show, an unknown --model value, a --file
  // without value, an empty --file= and an unknown option.
  const std::vector<std::vector<std::string>> lines = {
      {"--file", kPath},
      {"--file", kPath, "list"},
      {"--file", kPath, "set"},
      {"--file", kPath, "set", "menu"},
      {"--file", kPath, "set", "colour=red"},
      {"--file", kPath, "set", "menu=hidden", "menu=shown"},
      {"--file", kPath, "show", "menu"},
      {"--file", kPath, "--model", "dm7000", "show"},
      {"--file"},
      {"--file=", "show"},
      {"--verbose", "show"},
  };
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(testing::PrintToString(args));
    Lay(kClean);
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: tarvo-config"), std::string::npos);
    EXPECT_EQ(File(), kClean);
  }
  // Help is no error: status 0, with the usage on standard output.
  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tarvo-config ", 0), 0u);
  EXPECT_NE(help.out.find("nfs=SERVER:/EXPORT"), std::string::npos);
  EXPECT_EQ(Run({"--version"}).out, "tarvo-config 1.9\n");
}

// Without --file, the tool picks its file from the model in /proc/bus/dreambox. A DM7020 gets
// kDm7020Path and any other model kPath; --model overrides the file. No model file and no --model
// is a usage error.
TEST_F(ConfigToolTest, ByDefaultTheFileOfTheModelTheReceiverNames) {
  struct Case {
    const char* what;
    const char* modelLine;  // null: no model file
    std::vector<std::string> args;
    const char* written;  // null: usage error
  };
  const Case cases[] = {
      {"a DM7020", "DM7020 rev 1\n", {"set", "menu=hidden"}, kDm7020Path},
      {"another model", "DM500\n", {"set", "menu=hidden"}, kPath},
      {"--model beats the model file",
       "DM500\n",
       {"--model", "dm7020", "set", "menu=hidden"},
       kDm7020Path},
      {"no model file and no option", nullptr, {"set", "menu=hidden"}, nullptr},
      {"no model file, --model other", nullptr, {"--model=other", "set", "menu=hidden"}, kPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files start clean, so the check below can see which one was written.
    Lay(kClean, kPath);
    Lay(kClean, kDm7020Path);
    // The model file of the previous case is removed first, so a case without one really has none.
    unlink(root_.Host("/proc/bus/dreambox").c_str());
    if (c.modelLine != nullptr) root_.Write("/proc/bus/dreambox", c.modelLine);
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, c.written != nullptr ? 0 : 2) << run.err;
    for (const char* path : {kPath, kDm7020Path}) {
      bool changed = c.written != nullptr && strcmp(path, c.written) == 0;
      EXPECT_EQ(File(path), changed ? "1.9\nhome-2025\nhome-2025\nno\nyes\nno\nno\nno\n" : kClean)
          << path;
    }
  }
}

// Three writes that fail. A disk limit too small for the new content, a read-only file for repair,
// and a directory where the file should be. Each gives status 1 and leaves what was there.
TEST_F(ConfigToolTest, AFailedWriteLeavesTheWholeOldFile) {
  // Every key or none: the write that runs out of room leaves the old file.
  Lay(kOdd);
  SimOptions options = root_.Options();
  options.diskLimits.push_back({"/var/tuxbox/plugins", 20});
  ToolRun run = Run({"--file", kPath, "set", "menu=hidden", "nfs=nas:/media/tarvo/images",
                     "address=192.168.100.200"},
                    options);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot be written: nothing changed"), std::string::npos) << run.err;
  EXPECT_EQ(File(), kOdd);
  EXPECT_FALSE(root_.Exists(std::string(kPath) + ".new"));

  // Fresh options, so the disk limit of the first part does not carry over.
  options = root_.Options();
  options.readonly.push_back(kPath);
  Lay(kCrlf);
  EXPECT_EQ(Run({"--file", kPath, "repair"}, options).status, 1);
  EXPECT_EQ(File(), kCrlf);

  // A file that is there and does not read.
  Lay(std::nullopt);
  // The path exists but cannot be read as a file. Set must still refuse with status 1 rather than
  // take it for a missing file and build one from the defaults.
  root_.MakeDir(kPath);
  run = Run({"--file", kPath, "set", "menu=hidden"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("nothing changed"), std::string::npos);
  // The directory is removed again so the root holds no directory at the file's path.
  rmdir(root_.Host(kPath).c_str());
}

// kPath is a symbolic link to a file with mode 0640. Set must write through the link, keep the
// mode, and leave the link a link, as lstat shows.
TEST_F(ConfigToolTest, SetFollowsLinksAndKeepsTheMode) {
  root_.Write("/var/config/tarvo.cfg", kClean);
  ASSERT_EQ(chmod(root_.Host("/var/config/tarvo.cfg").c_str(), 0640), 0);
  root_.Link(kPath, "/var/config/tarvo.cfg");
  EXPECT_EQ(Run({"--file", kPath, "set", "image=backup-june"}).status, 0);
  EXPECT_EQ(root_.Read("/var/config/tarvo.cfg"),
            "1.9\nbackup-june\nbackup-june\nyes\nyes\nno\nno\nno\n");
  EXPECT_EQ(root_.Mode("/var/config/tarvo.cfg"), 0640u);
  struct stat st;
  ASSERT_EQ(lstat(root_.Host(kPath).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ConfigToolTest, JsonForScripts) {
  Lay("1.9\nhome-2025\nx\nNo\nno\nimages\nnas\n10.0.0.2\n");
  ToolRun run = Run({"--json", "--file", kPath, "show"});
  ASSERT_EQ(run.status, 0);
  Json doc;
  std::string error;
  ASSERT_TRUE(ParseJson(run.out, &doc, &error)) << error << run.out;
  EXPECT_EQ(doc["file"].text, kPath);
  EXPECT_FALSE(doc["defaults"].boolean);
  const Json& s = doc["settings"];
  EXPECT_EQ(s["menu"].text, "shown");
  EXPECT_EQ(s["picture"].text, "hidden");
  EXPECT_EQ(s["image"].text, "home-2025");
  EXPECT_EQ(s["nfs"].text, "nas:/images");
  EXPECT_EQ(s["nfsServer"].text, "nas");
  EXPECT_EQ(s["nfsExport"].text, "images");
  EXPECT_EQ(s["address"].text, "10.0.0.2");
  ASSERT_EQ(doc["warnings"].items.size(), 1u);
  EXPECT_EQ(doc["warnings"].items[0]["name"].text, "not-yes-or-no");
  EXPECT_EQ(doc["warnings"].items[0]["line"].number, 4);
  EXPECT_EQ(doc["warnings"].items[0]["text"].text,
            "line 4 is neither yes nor no: tarvo reads it as yes and shows the menu");

  // Show wrote nothing, so the file still holds "No". Setting menu=hidden turns it into "no", and
  // once it does the warning is gone.
  run = Run({"--json", "--file", kPath, "set", "menu=hidden"});
  ASSERT_EQ(run.status, 0);
  ASSERT_TRUE(ParseJson(run.out, &doc, &error)) << error << run.out;
  EXPECT_TRUE(doc["changed"].boolean);
  ASSERT_EQ(doc["changes"].items.size(), 1u);
  EXPECT_EQ(doc["changes"].items[0].text, "line 4: \"No\" -> \"no\"");
  EXPECT_EQ(doc["settings"]["menu"].text, "hidden");
  EXPECT_TRUE(doc["warnings"].items.empty());

  // Names as a program can use them: UTF-8 as its characters, any other bytes
  // exact in a field beside, as tarvo-check writes them.
  struct Case {
    std::string image;
    std::string text;
    // The kind expected for imageHex: null when the name is valid UTF-8.
    Json::Kind hexKind;
    std::string hex;
  };
  // Valid UTF-8 passes through as is, with imageHex null. A lone 0xC4 before 'r' is not valid
  // UTF-8: the text shows U+FFFD in its place, and imageHex holds the hex of all five bytes.
  const Case cases[] = {
      {"\xc3\x84rger-Image", "\xc3\x84rger-Image", Json::kNull, ""},
      {"\xc4rger", "\xef\xbf\xbdrger", Json::kString, "c472676572"},
  };
  for (const Case& c : cases) {
    // The hex is empty for the first case.
    SCOPED_TRACE(c.hex);
    Lay("1.9\n" + c.image + "\nx\nyes\nyes\nno\nno\nno\n");
    run = Run({"--json", "--file", kPath, "show"});
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(ParseJson(run.out, &doc, &error)) << error << run.out;
    EXPECT_EQ(doc["settings"]["image"].text, c.text);
    EXPECT_EQ(doc["settings"]["imageHex"].kind, c.hexKind);
    EXPECT_EQ(doc["settings"]["imageHex"].text, c.hex);
  }
}

}  // namespace
