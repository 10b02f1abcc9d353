/*
 * Runs a program in a forked child with output captured in files, waits for it, and reads the
 * files back.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/sim_root.h"

Outcome RunProgram(std::vector<std::string> args, const std::string& work, int user) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string out = work + "/.out", err = work + "/.err";
  // Flushing first keeps output still buffered here from being written twice, once by the child.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    // Groups and gid go before the uid, which once dropped leaves no right to change them; 126
    // marks a failed switch, 127 a failed exec.
    if (user >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
                      setuid(static_cast<uid_t>(user)) != 0)) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome run;
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = SimRoot::ReadHost(out);
  run.err = SimRoot::ReadHost(err);
  return run;
}
