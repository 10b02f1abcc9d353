// The simulated receiver: a sandbox root, emulated devices, a shell emulator,
// a virtual clock and an event log behind the platform seam. Tests and
// tarvo-sim drive the program's entry on it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// A scripted remote-control press (tarvo-sim --keys).
struct SimKeyPress {
  int64_t atMs;
  int64_t holdMs;
  uint16_t code;
  std::string name;  // as the log prints it: "down", "0x5c30"
};

// How the remote-control driver hands out a held key.
enum class SimRcMode { kBuffered, kHeld };

struct SimOptions {
  std::string root;                 // the receiver's file system
  std::string logPath;              // empty: no log file
  bool keepLog = false;             // the log also stays in memory, for SimLog()
  std::vector<std::string> absent;  // opening these fails with ENOENT
  std::vector<std::pair<std::string, std::string>> fail;  // path, request ("0x4601", "mmap")
  std::vector<std::string> readonly;  // writes at or below these fail with EROFS
  std::vector<std::string> fat;       // statfs calls these folders and all below them FAT
  int64_t allocLimit = -1;            // allocations larger than this fail; -1: no limit
  std::vector<SimKeyPress> keys;      // in any order
  SimRcMode rcMode = SimRcMode::kBuffered;
  std::string shotsDir;        // empty: no screenshots
  int64_t fbLineLength = 720;  // the framebuffer's line_length; 0: the driver reports none
  // its smem_len; never below line length x 576 (720 x 576 for line length 0), the default
  int64_t fbMemory = -1;
  int64_t fbDepth = 8;        // the bits_per_pixel it reports after a mode set
  int64_t nfsDelayMs = 3000;  // a background NFS mount shows its share this much later
  // The files at or below each path may grow by at most that many bytes in all.
  std::vector<std::pair<std::string, int64_t>> diskLimits;
  // The power fails at the program's Nth state-changing call; 0: never.
  int64_t powerCutAt = 0;
  int terminalFd = -1;  // a host descriptor (a test's pseudo-terminal) the program gets as its
                        // standard input; -1: none, terminal calls then fail with ENOTTY
  int64_t snapshotAtMs = -1;  // the first sleep from then on with the screen taken over calls
                              // the snapshot hook; -1: never
  std::string scene;  // tarvo-sim runs this scene instead of the boot flow; empty: the boot flow
  // The clock stops the run here (see kSimTimeLimitStatus); 0: never.
  int64_t timeLimitMs = 3600000;
};

// The exit status of a process whose power was cut (tarvo-sim's too).
inline constexpr int kSimPowerCutStatus = 86;
// The exit status of a process whose run reached timeLimitMs, as timeout(1)'s:
// the log ends with "time-limit", and standard error says what the program waited for.
inline constexpr int kSimTimeLimitStatus = 124;

using SimEntry = int (*)(int argc, char** argv);

// Writes one screenshot of width x height RGBA pixels, row by row, to path;
// false when it could not (it says why on standard error), and then the run
// takes no more shots.
using SimShotWriter = bool (*)(const std::string& path, const uint8_t* rgba, int width, int height);
// tarvo-sim installs its PNG writer; without a writer no shot is taken.
void SimSetShotWriter(SimShotWriter writer);

// The program's screen snapshot, 0 or -1; tarvo-sim installs it for --snapshot-at.
using SimSnapshotHook = int (*)();
void SimSetSnapshotHook(SimSnapshotHook hook);

// Sets up a fresh machine: clock 0, empty log, new devices, no open files,
// the shots folder made. Returns false (with a message in *error, naming the
// option) when the root, the log or the shots folder is unusable; a root that
// is this machine's own / is refused.
bool SimStart(const SimOptions& options, std::string* error);
// Logs the exit, closes what the program left open and the log file.
// Returns the exit status as the calling shell sees it (0..255).
int SimFinish(int result);
// The entry with argv on the started machine, then SimFinish.
int SimCall(SimEntry entry, const std::vector<std::string>& args);
// SimStart, SimCall. -1 means the machine could not start.
int SimRun(const SimOptions& options, SimEntry entry, const std::vector<std::string>& args);

// The event log so far, one "<ms> <event>" line per entry; only for a machine
// started with keepLog (otherwise it aborts): a long run's log is far too big
// to keep, so it only streams to its file.
const std::vector<std::string>& SimLog();
// Cuts the power now, as the state-changing call numbered powerCutAt would
// (which must be set): the process ends with kSimPowerCutStatus.
[[noreturn]] void SimPowerCutNow();
// Ends the chance of a cut for a run whose power never failed: removes
// DIR/.power-cut, where it kept replaced and removed files.
void SimCutDiscard();
// State-changing calls so far: writes, flushes, fsyncs, closes, renames,
// removals, mode, flag and terminal changes, shell commands, and opens that
// create or write.
int64_t SimStateChanges();
// Calls of the platform seam so far, of every kind: what a piece of the program
// costs in system calls, for the benchmarks.
int64_t SimSeamCalls();
// Virtual time since the entry was called.
int64_t SimNowMicros();
// The host path of a receiver path (root + path, links resolved inside the root).
std::string SimHostPath(const std::string& path);

// A remote-control button --keys presses by name: the code it sends, and what
// the boot menu and the keypad dialog do with it (--help and the docs tell it).
struct SimKeyName {
  const char* name;
  uint16_t code;
  const char* menu;
  const char* keypad;
};
std::span<const SimKeyName> SimKeyNames();

// Parses a --keys PRESSES ("500:down,1200:ok*300,2000:0x5c30") and appends its
// presses to *keys. On failure *error says why and *keys is unchanged.
bool SimParseKeys(const std::string& script, std::vector<SimKeyPress>* keys, std::string* error);

// What tarvo-sim itself is asked for besides the run.
struct SimToolRequests {
  bool help = false;               // --help: print SimHelp and run nothing
  bool version = false;            // --version
  bool countStateChanges = false;  // print "state-changes N" after the run
};

// Parses tarvo-sim's command line (without the program name). On success
// *programArgs holds PROGRAM ARGS (the program name first, "tarvo" when none
// is given); --help and --version end the parse at once, and are refused
// without requests. On failure *error is one line naming the option, the
// value and what it accepts.
bool SimParseCommandLine(const std::vector<std::string>& args, SimOptions* options,
                         std::vector<std::string>* programArgs, std::string* error,
                         SimToolRequests* requests = nullptr);
// The usage line, as tarvo-sim prints it after a mistake.
const char* SimUsage();
// --help's text: the usage, every option, the key names with what the menu and
// the keypad do, and the exit statuses; scenes lists the --scene names.
std::string SimHelp(const std::string& scenes);
