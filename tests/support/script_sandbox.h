// Start scripts outside the simulator: the shells' syntax checks, and a run in
// a sandbox folder whose commands are stand-ins that record their arguments.
#pragma once

#include <string>
#include <vector>

// The commands a start script may run; each stand-in appends its arguments,
// one per line, to dir/<command>. uname -r also prints "2.6.12".
inline const char* const kStandInCommands[] = {"chroot", "rm", "mount", "killall", "uname"};

// Runs script with /bin/sh in dir, its PATH holding only the stand-ins and any
// extra commands named; arguments "arg1" and "arg 2". The shell's exit status;
// what it wrote on standard error (a command it could not find) is in
// StandInRecord(dir, "errors").
int RunWithStandIns(const std::string& script, const std::string& dir,
                    const std::vector<std::string>& extraCommands = {});

// What a stand-in recorded; empty when it never ran.
std::string StandInRecord(const std::string& dir, const std::string& command);
// Stand-ins that ran, beyond the commands listed.
std::vector<std::string> OtherCommandsRun(const std::string& dir,
                                          const std::vector<std::string>& expected);

// Empty when `dash -n` and `busybox sh -n` both accept the script, else what
// they said.
std::string SyntaxProblems(const std::string& script);
// Empty when shellcheck finds nothing, else its findings. Left out: SC2046,
// the module clean-up line's $(uname -r) is unquoted on purpose; SC2016, a
// hostile name is single-quoted precisely so that $ and ` stay literal.
std::string ShellcheckFindings(const std::string& script);
