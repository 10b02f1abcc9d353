#include "tests/support/script_sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/support/sim_root.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // Each quote becomes close, escaped quote, reopen, so it's turns into 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command line through the host's shell; its exit status and output.
int Capture(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WriteScript(const std::string& script) {
  char pattern[] = "/tmp/tarvo-script-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) abort();
  close(fd);
  // The descriptor from mkstemp is closed and the file reopened by name, which is all the caller
  // gets back and later unlinks.
  std::ofstream(pattern, std::ios::binary) << script;
  return pattern;
}

void WriteStandIn(const std::string& dir, const std::string& command) {
  std::string path = dir + "/bin/" + command;
  std::ofstream standIn(path);
  // The redirect covers the whole loop, so the record file appears even for a call with no
  // arguments; the two quoted words join into one path.
  standIn << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " << Quoted(dir + "/")
          << Quoted(command) << "\n";
  if (command == "uname") standIn << "echo 2.6.12\n";
  standIn.close();
  chmod(path.c_str(), 0755);
}

}  // namespace

int RunWithStandIns(const std::string& script, const std::string& dir,
                    const std::vector<std::string>& extraCommands) {
  mkdir((dir + "/bin").c_str(), 0755);
  for (const char* command : kStandInCommands) WriteStandIn(dir, command);
  for (const std::string& command : extraCommands) WriteStandIn(dir, command);
  std::ofstream(dir + "/tvo", std::ios::binary) << script;
  std::string command = "cd " + Quoted(dir) + " && PATH=" + Quoted(dir + "/bin") +
                        " /bin/sh ./tvo arg1 'arg 2' >/dev/null 2>errors";
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string StandInRecord(const std::string& dir, const std::string& command) {
  return SimRoot::ReadHost(dir + "/" + command);
}

std::vector<std::string> OtherCommandsRun(const std::string& dir,
                                          const std::vector<std::string>& expected) {
  std::vector<std::string> others;
  for (const char* command : kStandInCommands) {
    bool listed = false;
    for (const std::string& e : expected) listed = listed || e == command;
    struct stat st;
    if (!listed && stat((dir + "/" + command).c_str(), &st) == 0) others.push_back(command);
  }
  return others;
}

std::string SyntaxProblems(const std::string& script) {
  std::string path = WriteScript(script);
  std::string problems;
  for (const char* shell : {"dash -n", "busybox sh -n"}) {
    std::string output;
    if (Capture(std::string(shell) + " " + path, &output) != 0) {
      problems += std::string(shell) + ": " + output + "\n";
    }
  }
  unlink(path.c_str());
  return problems;
}

std::string ShellcheckFindings(const std::string& script) {
  std::string path = WriteScript(script);
  std::string output;
  int status = Capture("shellcheck --shell=sh --exclude=SC2046,SC2016 " + path, &output);
  unlink(path.c_str());
  return status == 0 ? std::string() : output;
}
