/*
 * Gives each fuzz input a fresh simulated receiver whose files all live under one temporary host
 * directory, made on first use and removed at process exit. FuzzWriteFile places a receiver path
 * under that root, FuzzStartMachine starts the simulator on the same root with the parsed presses
 * and then resets the program's records, and FuzzStopMachine finishes the run.
 */
#include "fuzz/fuzz_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/entry.h"
#include "sim/sim.h"

namespace {

// Empty until Root first makes the directory; RemoveRoot quotes it for the shell.
std::string root;

void RemoveRoot() {
  std::string command = "rm -rf '" + root + "'";
  if (system(command.c_str()) != 0) perror("removing the fuzz root");
}

const std::string& Root() {
  if (root.empty()) {
    // In memory where there is a tmpfs: the saves' fsyncs then cost nothing.
    struct stat st;
    std::string pattern = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)
                              ? "/dev/shm/tarvo-fuzz-XXXXXX"
                              : "/tmp/tarvo-fuzz-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the pattern's own buffer is passed.
    if (mkdtemp(pattern.data()) == nullptr) abort();
    root = pattern;
    atexit(RemoveRoot);
  }
  return root;
}

}  // namespace

void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::string host = Root() + path;
  // Starting past the root's own slash, each later '/' ends a folder to make; mkdir failing on an
  // existing one is ignored. For "/usr/bin/tarvo.cfg" it makes root/usr, then root/usr/bin.
  for (size_t i = Root().size() + 1; i < host.size(); i++) {
    if (host[i] == '/') mkdir(host.substr(0, i).c_str(), 0755);
  }
  FILE* f = fopen(host.c_str(), "wb");
  if (f == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

const std::string& FuzzHidePresses() {
  static std::string presses = [] {
    std::string text;
    // Gives "1000:hide,2000:hide,…,600000:hide", with no comma before the first press.
    for (int s = 1; s <= 600; s++) text += (s > 1 ? "," : "") + std::to_string(s * 1000) + ":hide";
    return text;
  }();
  return presses;
}

void FuzzStartMachine(const std::string& keys, int terminalFd, bool held) {
  SimOptions options;
  options.root = Root();
  options.terminalFd = terminalFd;
  options.rcMode = held ? SimRcMode::kHeld : SimRcMode::kBuffered;
  std::string error;
  if (!keys.empty() && !SimParseKeys(keys, &options.keys, &error)) abort();
  if (!SimStart(options, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    abort();
  }
  TarvoReset();
}

void FuzzStopMachine() { SimFinish(0); }
