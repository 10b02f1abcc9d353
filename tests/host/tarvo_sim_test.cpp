// tarvo-sim as a user runs it: command lines, their exit status and what they
// say; a mistake runs nothing; runs that never end stop at the time limit; and
// --help tells what docs/simulator.md tells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_root.h"

namespace {

// Runs tarvo-sim with args, each "{root}" and "{work}" replaced by those folders.
Outcome RunSim(std::vector<std::string> args, const std::string& root, const std::string& work) {
  // The placeholders are replaced inside each argument, not only when an argument is exactly one,
  // so "--root={root}" and "{work}/log" both expand. args arrives as a copy, so the caller's list
  // keeps its placeholders for its trace line.
  for (std::string& arg : args) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{root}", root},
                                      std::pair<std::string, std::string>{"{work}", work}}) {
      // After each replacement the search starts again from the front of the argument and stops
      // once no occurrence is left.
      for (size_t at = arg.find(name); at != std::string::npos; at = arg.find(name)) {
        arg.replace(at, name.size(), value);
      }
    }
  }
  // The simulator's own path goes first, ahead of the expanded options, as RunProgram expects a
  // full command line.
  args.insert(args.begin(), TARVO_SIM);
  return RunProgram(args, work);
}

// The "/." ending copies the example receiver's contents, hidden entries included, into the
// existing folder instead of nesting a folder inside it.
void CopyExample(const std::string& to) {
  std::string command = "cp -a '" TARVO_SOURCE_DIR "/examples/receiver/.' '" + to + "'";
  ASSERT_EQ(system(command.c_str()), 0) << command;
}

// ls -A prints hidden entries too, so a leftover marker such as "/.power-cut" makes the folder
// count as not empty; system returns 0 only when the shell test succeeds.
bool Empty(const std::string& dir) {
  std::string command = "[ -z \"$(ls -A '" + dir + "')\" ]";
  return system(command.c_str()) == 0;
}

std::string LogTail(const std::string& log, int lines) {
  std::vector<std::string> all;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string tail;
  for (size_t i = all.size() > static_cast<size_t>(lines) ? all.size() - lines : 0; i < all.size();
       i++) {
    tail += all[i] + "\n";
  }
  return tail;
}

// Every mistake: exit 2, one line naming the option and value with what it
// accepts, then the usage; nothing runs, so the root stays empty.
TEST(TarvoSim, MistakesAreRefusedWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    // A fragment that must appear in the first line of standard error.
    const char* says;
  };
  const Case cases[] = {
      {{"--root", "{root}", "--keys", "500:mute"}, "--keys '500:mute': unknown key mute;"},
      {{"--root", "{root}", "--keys", "500:DOWN"}, "unknown key DOWN; accepts"},
      {{"--root", "{root}", "--keys", "500:down,600:rc_ok"}, "--keys '600:rc_ok'"},
      {{"--root", "{root}", "--keys", "99999999999999999999:ok"}, "time 99999999999999999999"},
      {{"--root", "{root}", "--keys", "5:ok*0"}, "hold 0 is not 1 to"},
      {{"--root", "{root}", "--keys", "5:0x10000"}, "code 0x10000 is not 0x0000 to 0xffff"},
      {{"--root", "{root}", "--fail", "/dev/fb/0:4601"}, "--fail '/dev/fb/0:4601': no request"},
      {{"--root", "{root}", "--fail", "/dev/fb/0:0x4601x"}, "no request 0x4601x"},
      {{"--root", "{root}", "--fail", "/dev/fb/0:0x100000000"}, "no request 0x100000000"},
      {{"--root", "{root}", "--fail", "dev/fb/0:0x4601"}, "no device dev/fb/0"},
      {{"--root", "{root}", "--fail", "/usr/bin/tarvo.cfg:mmap"}, "no device /usr/bin/tarvo.cfg"},
      {{"--root", "{root}", "--fail", "/dev/fb/0"}, "no colon"},
      {{"--root", "{root}", "--absent", "dev/fb/0"}, "--absent 'dev/fb/0': not absolute"},
      {{"--root", "{root}", "--readonly", "usr/bin"}, "--readonly 'usr/bin': not absolute"},
      {{"--root", "{root}", "--disk-limit", "tmp:5"}, "--disk-limit 'tmp:5': accepts PATH:BYTES"},
      {{"--root", "{root}", "--disk-limit", "/tmp"}, "--disk-limit '/tmp'"},
      {{"--root", "{root}", "--disk-limit", "/tmp:-3"}, "BYTES -3 is not"},
      {{"--root", "{root}", "--disk-limit", "/tmp:99999999999999999999"}, "BYTES 9999"},
      {{"--root", "{root}", "--snapshot-at", "9223372036854776"},
       "--snapshot-at '9223372036854776': out of range; accepts ms from 0 to 1000000000000"},
      {{"--root", "{root}", "--snapshot-at", "99999999999999999999"}, "out of range"},
      {{"--root", "{root}", "--snapshot-at", "-5"}, "not a whole number"},
      {{"--root", "{root}", "--time-limit", "1000000000001"}, "--time-limit '1000000000001'"},
      {{"--root", "{root}", "--time-limit", "1h"}, "not a whole number"},
      {{"--root", "{root}", "--power-cut", "0"}, "--power-cut '0': out of range; accepts a call"},
      {{"--root", "{root}", "--nfs-delay", "3s"}, "--nfs-delay '3s'"},
      {{"--root", "{root}", "--alloc-limit", "many"}, "--alloc-limit 'many'"},
      {{"--root", "{root}", "--fb-depth", "33"}, "accepts bits from 1 to 32"},
      {{"--root", "{root}", "--fb-line-length", "65537"},
       "--fb-line-length '65537': out of range; accepts bytes from 0 to 65536"},
      {{"--root", "{root}", "--rc-mode", "sticky"}, "accepts buffered or held"},
      {{"--root", "{root}", "--scene", "nope"}, "--scene 'nope': unknown scene"},
      {{"--root", "/"}, "--root '/': this machine's own /"},
      {{"--root", "{root}/../../.."}, "this machine's own /"},
      {{"--root", "{root}/missing"}, "not a folder"},
      {{"--log", "{work}/log"}, "--root DIR is required"},
      {{"--root", "{root}", "-h"}, "unknown option '-h'"},
      {{"--root", "{root}", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--root", "{root}", "-v"}, "unknown option '-v'"},
      {{"--root", "{root}", "tarvo", "-v"}, "unexpected argument 'tarvo': program arguments go"},
      {{"--root", "{root}", "--root", "{root}"}, "given twice"},
      {{"--root", "{root}", "--log"}, "--log needs a value: FILE"},
      {{"--root", "{root}", "--log", "--keys", "500:ok"}, "--log needs a value"},
      {{"--root", "{root}", "--log="}, "--log '': empty"},
      {{"--root", "{root}", "--help=x"}, "--help 'x': takes no value"},
      {{"--root", "{root}", "--log", "{work}/no/such/log"}, "--log '"},
      {{"--root", "{root}", "--shots", "{work}/file/shots"}, "cannot make the folder"},
  };
  // A plain file at "/file" gives the "--shots {work}/file/shots" case a folder that cannot be
  // made beneath it.
  SimRoot work;
  work.Write("/file", "");
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    // A fresh, empty root for each case, so Empty can show that the refused command line wrote
    // nothing.
    SimRoot root;
    Outcome run = RunSim(c.args, root.Dir(), work.Dir());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tarvo-sim: ", 0), 0u) << run.err;
    // The first line must hold the case's fragment and the second must be the usage line exactly.
    size_t end = run.err.find('\n');
    EXPECT_NE(run.err.substr(0, end).find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(end + 1, run.err.find('\n', end + 1) - end - 1), SimUsage());
    EXPECT_TRUE(Empty(root.Dir())) << "a refused command line ran";
  }
}

// Runs that end by themselves, and what they print.
TEST(TarvoSim, RunsAndWhatTheyPrint) {
  struct Case {
    std::vector<std::string> args;
    bool example;  // the root is a copy of examples/receiver; otherwise an empty folder
    int status;
    // An empty fragment is found in any output, so it places no demand on that stream.
    const char* out;  // a fragment of standard output
    const char* err;  // a fragment of standard error
  };
  // The second case shows that a bad value is refused with status 2 even when --help follows it.
  // With "--", "-v" goes to the program, which prints its version. An empty root exits 0 and says
  // it holds no receiver. A --power-cut past the run's last state change lets the run finish with
  // 255 and reports how few changes there were.
  const Case cases[] = {
      {{"--help"}, false, 0, "Usage: tarvo-sim --root DIR", ""},
      {{"--root", "{root}", "--time-limit", "x", "--help"}, false, 2, "", "--time-limit 'x'"},
      {{"--version"}, false, 0, "tarvo-sim " TARVO_VERSION "\n", ""},
      {{"--root={root}", "--", "-v"}, false, 0, TARVO_VERSION "\n", ""},
      {{"--root={root}", "--keys=500:down", "--log={work}/log", "--", "tarvo"}, true, 255, "", ""},
      {{"--root", "{root}", "--keys", "500:help,900:plus,1300:key16,1700:ok"}, true, 255, "", ""},
      {{"--root", "{root}"}, false, 0, "", "holds no receiver"},
      {{"--root", "{root}", "--count-state-changes"}, true, 255, "state-changes ", ""},
      {{"--root", "{root}", "--power-cut", "100000"},
       true,
       255,
       "",
       "--power-cut 100000: the run made only "},
      {{"--root", "{root}", "--shots", "{work}/a/b/shots", "--keys", "500:ok"}, true, 255, "", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    SimRoot root, work;
    if (c.example) CopyExample(root.Dir());
    Outcome run = RunSim(c.args, root.Dir(), work.Dir());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // Whatever a run ends with, no "/.power-cut" marker may stay behind in the root.
    EXPECT_FALSE(root.Exists("/.power-cut")) << "nothing left behind";
  }
}

TEST(TarvoSim, OptionsTakeEffect) {
  SimRoot root, work;
  CopyExample(root.Dir());
  // Options are given both as "--name=value" and as two words, so both forms are exercised.
  Outcome run = RunSim({"--root={root}", "--shots={work}/a/b/shots", "--log", "{work}/log",
                        "--keys", "500:ok", "--count-state-changes"},
                       root.Dir(), work.Dir());
  EXPECT_EQ(run.status, 255) << run.err;
  // The "a/b" parents do not exist beforehand, and the first shot is named by its number and its
  // time in milliseconds.
  EXPECT_TRUE(work.Exists("/a/b/shots/0001-0ms.png")) << "the folder and its parents are made";
  std::string log = SimRoot::ReadHost(work.Dir() + "/log");
  EXPECT_NE(log.find(" press ok 0x5c30\n"), std::string::npos);
  // The state changes a --power-cut can stop at: the last one cuts, one more never does.
  size_t at = run.out.find("state-changes ");
  ASSERT_NE(at, std::string::npos) << run.out;
  // 14 is the length of "state-changes ", so atoll reads the digits after it. For output
  // "state-changes 812", count becomes "812".
  const std::string count = std::to_string(atoll(run.out.c_str() + at + 14));
  // Cutting at the counted call still cuts and exits with kSimPowerCutStatus. One call later there
  // is nothing left to cut, so the run ends normally with 255.
  for (const auto& [n, status] : {std::pair<std::string, int>{count, kSimPowerCutStatus},
                                  {std::to_string(atoll(count.c_str()) + 1), 255}}) {
    // Each cut run gets its own copy, because a run changes the root it is given.
    SimRoot copy;
    CopyExample(copy.Dir());
    EXPECT_EQ(
        RunSim({"--root", "{root}", "--keys", "500:ok", "--power-cut", n}, copy.Dir(), work.Dir())
            .status,
        status)
        << n;
    EXPECT_FALSE(copy.Exists("/.power-cut"));
  }
}

// The hide key waits for the next hide key, as on the receiver, and the keypad
// for its keys: without them the run stops at the limit and says what it waited for.
TEST(TarvoSim, RunsThatNeverEndStopAtTheTimeLimit) {
  struct Case {
    std::vector<std::string> args;
    const char* limit;
    // A fragment of the single error line: the last device or key event before the limit.
    const char* waiting;
  };
  const Case cases[] = {
      {{"--keys", "500:hide"}, "20000", "500 read /dev/dbox/rc0 2 5c28"},
      {{"--scene", "keypad"}, "5000", "ioctl /dev/fb/0"},
      {{"--scene", "keypad", "--keys", "500:2"}, "5000", "500 read /dev/dbox/rc0 2 5c02"},
      {{"--scene", "pig", "--keys", "500:hide"}, "5000", "500 ioctl /dev/dbox/pig0 0x1 0"},
      {{"--scene", "lines", "--keys", "500:hide"}, "5000", "read /dev/dbox/rc0 2 5c28"},
      {{"--rc-mode", "held", "--keys", "500:hide*3000"}, "2000", "read /dev/dbox/rc0 2 5c28"},
  };
  for (const Case& c : cases) {
    // c.args[1] is the first option's value, such as "500:hide" or "keypad", and serves as the
    // case's label.
    SCOPED_TRACE(c.args[1]);
    SimRoot root, work;
    CopyExample(root.Dir());
    // The time limit and log come first and the case's own options after them, so every case logs
    // to the same place.
    std::vector<std::string> args = {"--root",     "{root}",       "--log",
                                     "{work}/log", "--time-limit", c.limit};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = RunSim(args, root.Dir(), work.Dir());
    EXPECT_EQ(run.status, kSimTimeLimitStatus);
    // The log's last two lines must show the limit being reached and exit 124, both stamped with
    // the limit's own millisecond time.
    EXPECT_EQ(LogTail(SimRoot::ReadHost(work.Dir() + "/log"), 2),
              std::string(c.limit) + " time-limit\n" + c.limit + " exit 124\n");
    // One line: the limit, the device the program polls, its last device or key event.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("time limit of " + std::string(c.limit) + " ms reached"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("waiting for input from /dev/dbox/rc0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.waiting), std::string::npos) << run.err;
  }
}

// Read from the source tree, so the test checks the documentation file that is kept with the code.
std::string ReadDocs() { return SimRoot::ReadHost(TARVO_SOURCE_DIR "/docs/simulator.md"); }

// The key names: the table, --help and docs/simulator.md tell the same.
TEST(TarvoSim, HelpAndDocsShowTheKeyTable) {
  SimRoot root;
  Outcome help = RunSim({"--help"}, root.Dir(), root.Dir());
  ASSERT_EQ(help.status, 0);
  std::string docs = ReadDocs();
  const std::string header = "| key | code | menu | keypad |\n|---|---|---|---|\n";
  // The table starts right after its header and ends at the first blank line. The +1 keeps the
  // last row's line feed so that it matches the rows built below, each of which ends in one.
  size_t start = docs.find(header);
  ASSERT_NE(start, std::string::npos) << "docs/simulator.md has no key table";
  start += header.size();
  std::string table = docs.substr(start, docs.find("\n\n", start) + 1 - start);
  std::string want;
  // SimKeyNames drives both checks. The expected markdown rows are built in its order, and each
  // key's name, code, menu and keypad words must also appear in --help.
  for (const SimKeyName& key : SimKeyNames()) {
    char code[8];
    // The code is written as four lowercase hex digits, for example 0x5c30 for ok.
    snprintf(code, sizeof code, "0x%04x", key.code);
    want += std::string("| `") + key.name + "` | `" + code + "` | " + key.menu + " | " +
            key.keypad + " |\n";
    // --help wraps long lines, so compare its words.
    std::string flat;
    // Both --help and the expected entry are collapsed to single spaces between words, so line
    // wrapping and indentation cannot cause a mismatch.
    std::istringstream words(help.out);
    for (std::string word; words >> word;) flat += word + " ";
    std::string entry = std::string(key.name) + " " + code + " menu: " + key.menu + " keypad: ";
    std::string spaced;
    std::istringstream entryWords(entry + key.keypad);
    for (std::string word; entryWords >> word;) spaced += word + " ";
    EXPECT_NE(flat.find(spaced), std::string::npos) << key.name;
  }
  // The table is compared whole, so a row out of order, missing or extra fails, not only a wrong
  // value.
  EXPECT_EQ(table, want);
}

// Every option --help lists is in docs/simulator.md's option table.
TEST(TarvoSim, DocsListEveryOption) {
  SimRoot root;
  Outcome help = RunSim({"--help"}, root.Dir(), root.Dir());
  std::string docs = ReadDocs();
  size_t from = docs.find("## Options");
  ASSERT_NE(from, std::string::npos);
  // Only the Options section is searched, from its heading up to the next "## " heading, so a
  // mention elsewhere in the docs does not count.
  docs = docs.substr(from, docs.find("\n## ", from + 1) - from);
  std::istringstream lines(help.out);
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    // Option lines in --help start with two spaces and "--". The name runs to the next space, so "
    // --root DIR" yields "--root".
    if (line.rfind("  --", 0) != 0) continue;
    std::string name = line.substr(2, line.find(' ', 2) - 2);
    options++;
    // The leading backtick requires the option to appear as code, not just in running text.
    EXPECT_NE(docs.find("`" + name), std::string::npos) << name;
  }
  // If the --help layout changed so that no line matched, the loop would check nothing; this
  // catches that.
  EXPECT_GT(options, 0) << help.out;
}

}  // namespace
