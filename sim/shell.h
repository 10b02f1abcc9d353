// The shell emulator: runs a command line as /bin/sh would on the receiver,
// on the sandbox root. Nothing is handed to a real shell.
#pragma once

#include <string>
#include <vector>

// Runs a command line; its exit status (127 for a command it doesn't know).
int SimShellRun(const std::string& commandLine);

// One command of a pipeline, as a command implementation sees it.
struct SimShellCall {
  std::vector<std::string> args;  // args[0] is the command name
  std::string input;              // standard input
  std::string output;             // standard output, filled by the command
  std::string errors;             // standard error, filled by the command
  bool background = false;        // sent to the background with a trailing "&"
};

using SimShellCommand = int (*)(SimShellCall& call);

struct SimShellCommandEntry {
  const char* name;
  SimShellCommand run;
};

// The commands the emulator knows.
const std::vector<SimShellCommandEntry>& SimShellCommands();

// File access for commands, with the machine's absent and read-only rules.
// Each returns 0 or an errno value; a write cut short by a disk limit stores
// what fits and returns ENOSPC.
int SimShellReadFile(const std::string& path, std::string* content);
int SimShellWriteFile(const std::string& path, const std::string& content, bool append);
