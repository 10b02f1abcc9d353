/*
 * Keeps the one simulated machine in a static SimMachine: options, virtual clock, devices,
 * open-file table and event log. SimStart resets and checks it, SimCall runs the program's entry
 * and SimFinish closes what was left open; SimRun does both. The clock moves through
 * SimAdvanceClock, which stops at each time a device names and ends the process at the time limit.
 * Receiver paths are resolved against links on the host and mapped to host paths through mounts or
 * the root folder.
 */
#include "sim/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/power_cut.h"

static SimMachine machine;

SimMachine& Machine() { return machine; }

namespace {

// Each line goes out as it happens, so a run that crashes or is killed keeps
// its log up to that moment.
void Log(std::string_view event, bool device) {
  SimMachine& m = Machine();
  std::string& line = m.logLine;
  char stamp[24];
  // The milliseconds may fill all but the last byte of stamp, which the space then takes.
  char* end = std::to_chars(stamp, stamp + sizeof stamp - 1, m.clockMicros / 1000).ptr;
  *end++ = ' ';
  line.assign(stamp, end);
  line.append(event);
  if (m.options.keepLog) m.log.push_back(line);
  if (device) m.lastDeviceEvent = line;
  if (m.logFd < 0) return;
  line.push_back('\n');
  // Loops over short writes and retries after EINTR; any other failure closes the log file and
  // stops file output for the rest of the run, while the in-memory log goes on.
  for (size_t done = 0; done < line.size();) {
    ssize_t written = write(m.logFd, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      fprintf(stderr, "tarvo-sim: writing the log: %s\n", strerror(errno));
      close(m.logFd);
      m.logFd = -1;
      return;
    }
    done += static_cast<size_t>(written);
  }
}

}  // namespace

void SimLogEvent(std::string_view event) { Log(event, false); }
void SimLogDeviceEvent(std::string_view event) { Log(event, true); }

// A run the clock has stopped: it may never end by itself (the hide effect
// waits for its key, as on the receiver), so it ends here, saying what it waited for.
[[noreturn]] static void SimTimeLimitNow() {
  SimMachine& m = Machine();
  SimLogEvent("time-limit");
  std::string waiting = m.lastRead != nullptr ? "for input from " + m.lastRead->Path() : "asleep";
  std::string last = m.lastDeviceEvent.empty() ? "none" : m.lastDeviceEvent;
  fprintf(stderr,
          "tarvo-sim: time limit of %" PRId64
          " ms reached; the program was waiting %s (last device or key event: %s)\n",
          m.options.timeLimitMs, waiting.c_str(), last.c_str());
  SimFinish(kSimTimeLimitStatus);
  fflush(nullptr);
  // _exit skips atexit handlers and static destructors; SimFinish has already closed the files and
  // the log, and stdio was flushed just before.
  _exit(kSimTimeLimitStatus);
}

void SimAdvanceClock(int64_t micros) {
  SimMachine& m = Machine();
  int64_t end = m.clockMicros + micros;
  int64_t limit = m.options.timeLimitMs * 1000;
  // The limit applies only while a program runs and only when set above 0; the target is clamped
  // to it, so no device event after it is delivered.
  bool stop = m.running && m.options.timeLimitMs > 0 && end >= limit;
  if (stop) end = limit;
  for (;;) {
    int64_t next = end;
    bool due = false;  // mostly not: a device read moves the clock 10 microseconds
    for (auto& device : m.devices) {
      int64_t at = device->NextEventMicros();
      // Takes the earliest device time at or before the target, and a time already past is
      // delivered at the current time, so the clock never goes back. Example: at 0, with a press
      // due at 300 ms, advancing 1 s stops at 300000, calls Due, then looks again.
      if (at <= next) {
        next = at < m.clockMicros ? m.clockMicros : at;
        due = true;
      }
    }
    m.clockMicros = next;
    if (due) {
      // Every device gets Due with the same time; the base class's Due does nothing.
      for (auto& device : m.devices) device->Due(next);
    }
    if (next >= end) break;
  }
  if (stop) SimTimeLimitNow();
}

const std::vector<std::string>& SimLog() {
  // An empty log would let a test's "no such event" pass for the wrong reason.
  if (!Machine().options.keepLog) {
    fprintf(stderr, "SimLog: the machine was started without keepLog\n");
    abort();
  }
  return Machine().log;
}
int64_t SimNowMicros() { return Machine().clockMicros; }
int64_t SimStateChanges() { return Machine().stateChanges; }
int64_t SimSeamCalls() { return Machine().seamCalls; }

std::string SimRequestText(uint32_t request) {
  char text[16];
  // Upper-case hex without padding, as 0x4600 or 0x80046F25.
  snprintf(text, sizeof text, "0x%" PRIX32, request);
  return text;
}

static std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    // Empty pieces are dropped, so "//a///b/" gives just a and b.
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

bool SimResolve(const std::string& path, bool followLast, std::string* resolved) {
  std::vector<std::string> pending = SplitPath(path);
  std::vector<std::string> done;
  int hops = 0;
  size_t next = 0;
  while (next < pending.size()) {
    std::string part = pending[next++];
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the top stays at /, and it undoes the last component as already resolved, so after
      // a link it steps out of the link's target, not out of the link's folder.
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(part);
    bool last = next == pending.size();
    // With followLast false the final component itself is never read as a link, as lstat treats
    // it.
    if (last && !followLast) break;
    std::string current;
    for (const std::string& d : done) current += "/" + d;
    char target[4096];
    ssize_t n = readlink(SimHostOf(current).c_str(), target, sizeof target - 1);
    // Not a link, or not there at all: the name is kept as it is.
    if (n < 0) continue;
    // More than 40 links in one resolution count as a loop and fail.
    if (++hops > 40) return false;
    target[n] = 0;
    // The link's name gives way to its target: a relative target goes on from the link's folder,
    // an absolute one from /, and the components not yet read follow it. Example: with /a linking
    // to x, /a/b becomes /x/b.
    done.pop_back();
    if (target[0] == '/') done.clear();
    std::vector<std::string> rest = SplitPath(target);
    rest.insert(rest.end(), pending.begin() + static_cast<long>(next), pending.end());
    pending = std::move(rest);
    next = 0;
  }
  resolved->clear();
  for (const std::string& d : done) *resolved += "/" + d;
  if (resolved->empty()) *resolved = "/";
  return true;
}

bool SimMountShown(const SimMount& mount) { return Machine().clockMicros >= mount.fromMicros; }

const SimMount* SimMountOf(const std::string& resolvedPath) {
  const SimMount* best = nullptr;
  for (const SimMount& mount : Machine().mounts) {
    if (!SimMountShown(mount) || !SimAtOrBelow(resolvedPath, mount.point)) continue;
    // The longest covering mount point wins; with equal lengths the later mount in the list does.
    if (best == nullptr || mount.point.size() >= best->point.size()) best = &mount;
  }
  return best;
}

std::string SimHostOf(const std::string& resolvedPath) {
  if (const SimMount* mount = SimMountOf(resolvedPath)) {
    // Example: a mount at /mnt on host folder /h maps /mnt/a to /h/a; paths under no mount shown
    // yet go under --root.
    return mount->hostDir + resolvedPath.substr(mount->point.size());
  }
  return Machine().options.root + resolvedPath;
}

std::string SimHostPath(const std::string& path) {
  std::string resolved;
  // Links that loop reach nothing; an empty host path fails every call.
  if (!SimResolve(path, true, &resolved)) return std::string();
  return SimHostOf(resolved);
}

bool SimAtOrBelow(const std::string& path, const std::string& top) {
  // Trailing slashes of top are ignored and / covers everything; otherwise the match must end at a
  // component, so /var covers /var/x but not /varx.
  std::string base = top;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") return true;
  return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                          path[base.size()] == '/');
}

bool SimIsAbsent(const std::string& path) {
  for (const std::string& a : Machine().options.absent) {
    if (a == path) return true;
    std::string resolved;
    // A path is absent when it names an entry of --absent either as written or once its links are
    // resolved.
    if (SimResolve(path, true, &resolved) && resolved == a) return true;
  }
  return false;
}

bool SimIsReadonly(const std::string& resolvedPath) {
  for (const std::string& r : Machine().options.readonly) {
    if (SimAtOrBelow(resolvedPath, r)) return true;
  }
  return false;
}

// mkdir -p: the folder and its parents.
static bool MakeFolders(const std::string& path, std::string* error) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '/') continue;
    // EEXIST is accepted at every step, so the stat below is what rejects a path that exists as
    // something other than a folder.
    if (mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot make the folder: " + std::string(strerror(errno));
      return false;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "not a folder";
    return false;
  }
  return true;
}

bool SimStart(const SimOptions& options, std::string* error) {
  SimMachine& m = Machine();
  if (m.logFd >= 0) close(m.logFd);
  // The whole machine is replaced, so nothing of an earlier run survives; its log file is closed
  // first because the reset drops that descriptor.
  m = SimMachine();
  m.options = options;
  while (m.options.root.size() > 1 && m.options.root.back() == '/') m.options.root.pop_back();
  struct stat st;
  if (m.options.root.empty() || stat(m.options.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "--root '" + options.root + "': not a folder; accepts a folder other than /";
    return false;
  }
  // The program would mount, write and remove on this machine itself.
  char* real = realpath(m.options.root.c_str(), nullptr);
  bool hostRoot = real != nullptr && strcmp(real, "/") == 0;
  free(real);
  if (hostRoot) {
    *error = "--root '" + options.root + "': this machine's own /; accepts a folder other than /";
    return false;
  }
  if (!options.shotsDir.empty() && !MakeFolders(options.shotsDir, error)) {
    *error = "--shots '" + options.shotsDir + "': " + *error + "; accepts a folder";
    return false;
  }
  if (!options.logPath.empty()) {
    m.logFd = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m.logFd < 0) {
      *error = "--log '" + options.logPath + "': " + strerror(errno) + "; accepts a file";
      return false;
    }
  }
  // Every receiver has a /tmp, even when the sandbox was laid out without one.
  mkdir((m.options.root + "/tmp").c_str(), 01777);
  m.devices = SimMakeDevices();
  m.files.resize(3);  // 0 to 2 are the process's standard streams
  m.diskGrowth.assign(m.options.diskLimits.size(), 0);
  // A copy, so that closing what the program left open leaves the caller's terminal alone.
  if (options.terminalFd >= 0) {
    m.files[0] = {true, nullptr, dup(options.terminalFd), "/dev/tty", "", O_RDWR};
  }
  m.running = true;
  SimCutStart();
  return true;
}

int SimFinish(int result) {
  SimMachine& m = Machine();
  // Only the low 8 bits are kept, as with a process exit status: -1 gives 255 and 256 gives 0.
  int status = result & 0xFF;
  SimLogEvent("exit " + std::to_string(status));
  for (SimOpenFile& f : m.files) {
    if (f.used && f.hostFd >= 0) close(f.hostFd);
    f = SimOpenFile();
  }
  if (m.logFd >= 0) {
    close(m.logFd);
    m.logFd = -1;
  }
  m.running = false;
  return status;
}

int SimRun(const SimOptions& options, SimEntry entry, const std::vector<std::string>& args) {
  std::string error;
  if (!SimStart(options, &error)) {
    fprintf(stderr, "tarvo-sim: %s\n", error.c_str());
    // -1 tells a failed start apart from any status SimFinish returns, which lies from 0 to 255.
    return -1;
  }
  return SimCall(entry, args);
}

int SimCall(SimEntry entry, const std::vector<std::string>& args) {
  // argv needs writable char pointers, so they point into copies rather than into the caller's
  // strings.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int result = entry(static_cast<int>(copies.size()), argv.data());
  return SimFinish(result);
}
