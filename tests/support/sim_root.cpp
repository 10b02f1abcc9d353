/*
 * Gives each test its own temporary directory as the receiver's root, maps a receiver path onto it
 * by prefixing, and removes it with rm -rf when the SimRoot goes away. Writers create missing
 * parent directories first; RunTarvo resets the program's records before each simulated run.
 */
#include "tests/support/sim_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/entry.h"

SimRoot::SimRoot() {
  char pattern[] = "/tmp/tarvo-root-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) abort();
  dir_ = made;
}

SimRoot::~SimRoot() {
  std::string command = "rm -rf '" + dir_ + "'";
  if (system(command.c_str()) != 0) perror("cleaning a test root");
}

void SimRoot::MakeDir(const std::string& path) const {
  std::string partial;
  std::string full = dir_ + path;
  // mkdir is tried on each prefix ending before a slash and on the whole path; failures, such as
  // prefixes that already exist, are ignored.
  for (size_t i = 1; i <= full.size(); i++) {
    if (i == full.size() || full[i] == '/') mkdir(full.substr(0, i).c_str(), 0755);
  }
}

void SimRoot::Write(const std::string& path, const std::string& content) const {
  MakeDir(path.substr(0, path.rfind('/')));
  std::ofstream out(Host(path), std::ios::binary | std::ios::trunc);
  out << content;
}

void SimRoot::Link(const std::string& path, const std::string& target) const {
  MakeDir(path.substr(0, path.rfind('/')));
  // symlink fails on an existing path and that aborts the test, which is why LayOutStartableImage
  // unlinks first.
  if (symlink(target.c_str(), Host(path).c_str()) != 0) abort();
}

bool SimRoot::Exists(const std::string& path) const {
  struct stat st;
  // lstat, so a dangling link still counts as existing.
  return lstat(Host(path).c_str(), &st) == 0;
}

std::string SimRoot::Medium(const std::string& device, int64_t sizeKiB) const {
  MakeDir(device);
  if (sizeKiB >= 0) Write(device + ".size", std::to_string(sizeKiB) + "\n");
  return device;
}

std::string SimRoot::NfsShare(const std::string& server, const std::string& exportPath) const {
  std::string path = "/net/" + server + "/" + exportPath;
  MakeDir(path);
  return path;
}

std::string SimRoot::Read(const std::string& path) const { return ReadHost(Host(path)); }

std::string SimRoot::ReadHost(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned SimRoot::Mode(const std::string& path) const {
  struct stat st;
  if (stat(Host(path).c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

SimOptions SimRoot::Options() const {
  SimOptions options;
  options.root = dir_;
  options.keepLog = true;
  return options;
}

int RunTarvo(const SimOptions& options, const std::vector<std::string>& args) {
  TarvoReset();
  return SimRun(options, TarvoMain, args);
}

std::vector<std::string> LogEvents() {
  std::vector<std::string> events;
  // Drops everything through the first space; a line without one comes back whole, since npos + 1
  // wraps to 0.
  for (const std::string& line : SimLog()) events.push_back(line.substr(line.find(' ') + 1));
  return events;
}
