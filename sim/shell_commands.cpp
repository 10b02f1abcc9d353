// The utilities the receiver's shell runs, as far as the program uses them.
#include <dirent.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/disk.h"
#include "sim/machine.h"
#include "sim/media.h"
#include "sim/power_cut.h"
#include "sim/shell.h"

namespace {

// For example, "cat: /x: No such file or directory\n" when the error is ENOENT.
std::string ErrorText(const std::string& tool, const std::string& path, int error) {
  return tool + ": " + path + ": " + strerror(error) + "\n";
}

int Cat(SimShellCall& call) {
  // With no file operands cat copies standard input, which is what lets it sit inside a pipe.
  if (call.args.size() == 1) {
    call.output = call.input;
    return 0;
  }
  int status = 0;
  // An unreadable file is reported and skipped while the rest are still concatenated; any failure
  // makes the status 1.
  for (size_t i = 1; i < call.args.size(); i++) {
    std::string content;
    int error = SimShellReadFile(call.args[i], &content);
    if (error != 0) {
      call.errors += ErrorText("cat", call.args[i], error);
      status = 1;
      continue;
    }
    call.output += content;
  }
  return status;
}

int Rm(SimShellCall& call) {
  bool force = false;
  int status = 0;
  for (size_t i = 1; i < call.args.size(); i++) {
    const std::string& a = call.args[i];
    // Options are recognised anywhere among the arguments and apply only to operands after them,
    // so in "rm x -f" an error for x is still reported.
    if (a.size() > 1 && a[0] == '-') {
      force = force || a.find('f') != std::string::npos;
      continue;
    }
    std::string resolved;
    int error = 0;
    // The final component is not followed, so a symbolic link is removed rather than its target.
    if (!SimResolve(a, false, &resolved)) {
      error = ELOOP;
    } else if (SimIsReadonly(resolved)) {
      struct stat st;
      // On read-only ground EROFS is reported only for paths that exist; a missing one gives
      // ENOENT, which -f can silence.
      error = lstat(SimHostOf(resolved).c_str(), &st) == 0 ? EROFS : ENOENT;
    } else {
      // SimCutKeep keeps the inode before the unlink so that a power cut can bring the file back.
      // The size is credited back only when the unlink succeeds.
      int64_t before = SimDiskSize(resolved);
      SimCutKeep(SimHostOf(resolved));
      if (unlink(SimHostOf(resolved).c_str()) != 0) {
        error = errno;
      } else {
        SimDiskCharge(resolved, -before);
      }
    }
    if (error == ENOENT && force) continue;
    if (error != 0) {
      call.errors += ErrorText("rm", a, error);
      status = 1;
    }
  }
  return status;
}

int Uname(SimShellCall& call) {
  std::string release;
  // Falls back to the built-in release when the file is unreadable or empty; only its first line
  // is printed.
  if (SimShellReadFile("/proc/sys/kernel/osrelease", &release) != 0 || release.empty()) {
    release = "2.6.12";
  }
  release = release.substr(0, release.find('\n'));
  // Only the exact word -r selects the release; any other argument prints "Linux".
  bool wantRelease = std::find(call.args.begin(), call.args.end(), "-r") != call.args.end();
  call.output = (wantRelease ? release : std::string("Linux")) + "\n";
  return 0;
}

int Ls(SimShellCall& call) {
  std::vector<std::string> paths;
  for (size_t i = 1; i < call.args.size(); i++) {
    if (call.args[i][0] != '-') paths.push_back(call.args[i]);
  }
  // With no operands the listing is of "/" rather than a working directory.
  if (paths.empty()) paths.push_back("/");
  int status = 0;
  for (const std::string& path : paths) {
    DIR* d = SimIsAbsent(path) ? nullptr : opendir(SimHostPath(path).c_str());
    if (d == nullptr) {
      call.errors += ErrorText("ls", path, errno == 0 ? ENOENT : errno);
      status = 1;
      continue;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());  // byte order
    for (const std::string& name : names) call.output += name + "\n";
  }
  return status;
}

// test / [ with the file tests the program uses.
int Test(SimShellCall& call) {
  std::vector<std::string> a(call.args.begin() + 1, call.args.end());
  if (call.args[0] == "[") {
    if (a.empty() || a.back() != "]") {
      call.errors += "[: missing ]\n";
      return 2;
    }
    a.pop_back();
  }
  // Any count other than two operands needs no stat: one non-empty operand is true, while an empty
  // operand, no operand or three and more are false. For example, "[ x ]" returns 0.
  if (a.size() != 2) return a.size() == 1 && !a[0].empty() ? 0 : 1;
  struct stat st;
  // stat follows symbolic links, and a path the machine marks absent counts as missing.
  bool exists = !SimIsAbsent(a[1]) && stat(SimHostPath(a[1]).c_str(), &st) == 0;
  if (a[0] == "-d") return exists && S_ISDIR(st.st_mode) ? 0 : 1;
  if (a[0] == "-f") return exists && S_ISREG(st.st_mode) ? 0 : 1;
  if (a[0] == "-e") return exists ? 0 : 1;
  call.errors += "test: unknown operator " + a[0] + "\n";
  return 2;
}

int Mkdir(SimShellCall& call) {
  int status = 0;
  for (size_t i = 1; i < call.args.size(); i++) {
    const std::string& a = call.args[i];
    // Option words are skipped, so -p is accepted but missing parents are not created.
    if (a[0] == '-') continue;
    std::string resolved;
    int error = 0;
    if (!SimResolve(a, true, &resolved)) {
      error = ELOOP;
    } else if (SimIsReadonly(resolved)) {
      error = EROFS;
    } else if (mkdir(SimHostOf(resolved).c_str(), 0755) != 0) {
      error = errno;
    }
    if (error != 0) {
      call.errors += "mkdir: can't create directory '" + a + "': " + strerror(error) + "\n";
      status = 1;
    }
  }
  return status;
}

int Chmod(SimShellCall& call) {
  if (call.args.size() < 3) return 1;
  // The mode operand is read as octal digits: "755" gives 0755.
  mode_t mode = static_cast<mode_t>(strtol(call.args[1].c_str(), nullptr, 8));
  int status = 0;
  for (size_t i = 2; i < call.args.size(); i++) {
    std::string resolved;
    int error = 0;
    if (!SimResolve(call.args[i], true, &resolved)) {
      error = ELOOP;
    } else if (SimIsReadonly(resolved)) {
      error = EROFS;
    } else if (chmod(SimHostOf(resolved).c_str(), mode) != 0) {
      error = errno;
    }
    if (error != 0) {
      call.errors += ErrorText("chmod", call.args[i], error);
      status = 1;
    }
  }
  return status;
}

int Echo(SimShellCall& call) {
  for (size_t i = 1; i < call.args.size(); i++) {
    // Arguments are joined with single spaces; there is no option handling, so "-n" is printed
    // like any other word.
    call.output += (i > 1 ? " " : "") + call.args[i];
  }
  call.output += "\n";
  return 0;
}

// grep [-q] [-v] PATTERN [FILE...]: basic regular expressions, as busybox.
int Grep(SimShellCall& call) {
  bool quiet = false, invert = false;
  std::vector<std::string> operands;
  for (size_t i = 1; i < call.args.size(); i++) {
    const std::string& a = call.args[i];
    // Options count only before the first operand. -F is accepted, but the pattern is still
    // compiled as a basic regular expression.
    if (operands.empty() && a.size() > 1 && a[0] == '-') {
      for (char c : a.substr(1)) {
        if (c == 'q') quiet = true;
        if (c == 'v') invert = true;
        if (c != 'q' && c != 'v' && c != 'F') {
          call.errors += std::string("grep: invalid option -- '") + c + "'\n";
          return 2;
        }
      }
      continue;
    }
    operands.push_back(a);
  }
  if (operands.empty()) {
    call.errors += "grep: no pattern\n";
    return 2;
  }
  regex_t pattern;
  if (regcomp(&pattern, operands[0].c_str(), REG_NOSUB) != 0) {
    call.errors += "grep: bad regex '" + operands[0] + "'\n";
    return 2;
  }
  std::string text = call.input;
  int status = 1;
  // When files are named, standard input is ignored. A file that cannot be read sets the status to
  // 2, but the other files are still searched.
  if (operands.size() > 1) {
    text.clear();
    for (size_t i = 1; i < operands.size(); i++) {
      std::string content;
      int error = SimShellReadFile(operands[i], &content);
      if (error != 0) {
        call.errors += ErrorText("grep", operands[i], error);
        status = 2;
      }
      text += content;
    }
  }
  bool matched = false;
  size_t at = 0;
  // A final line without a newline is still tested, and a trailing newline adds no empty line.
  // Every printed line ends with "\n".
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if ((regexec(&pattern, line.c_str(), 0, nullptr, 0) == 0) != invert) {
      matched = true;
      if (!quiet) call.output += line + "\n";
    }
  }
  regfree(&pattern);
  // Any match returns 0, even when a file failed to open; otherwise the status is 1, or 2 after a
  // read error.
  return matched ? 0 : status;
}

// The network is not simulated: configuring an interface always succeeds.
int Ifconfig(SimShellCall&) { return 0; }

int True(SimShellCall&) { return 0; }
int False(SimShellCall&) { return 1; }

}  // namespace

// RunCommand takes the first entry whose name equals args[0] exactly. That is why "[" and "test"
// both map to Test, which checks args[0], and why ifconfig is listed under its full path as well.
const std::vector<SimShellCommandEntry>& SimShellCommands() {
  static const std::vector<SimShellCommandEntry> commands = {
      {"cat", Cat},
      {"rm", Rm},
      {"uname", Uname},
      {"ls", Ls},
      {"[", Test},
      {"test", Test},
      {"mkdir", Mkdir},
      {"chmod", Chmod},
      {"echo", Echo},
      {"true", True},
      {"false", False},
      {"grep", Grep},
      {"mount", SimShellMount},
      {"umount", SimShellUmount},
      {"df", SimShellDf},
      {"ifconfig", Ifconfig},
      {"/sbin/ifconfig", Ifconfig},
  };
  return commands;
}
