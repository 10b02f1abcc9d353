// A throw-away receiver root for one test, and a run of the program on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

class SimRoot {
 public:
  SimRoot();
  ~SimRoot();
  SimRoot(const SimRoot&) = delete;
  SimRoot& operator=(const SimRoot&) = delete;

  const std::string& Dir() const { return dir_; }
  // Receiver path -> host path inside the root.
  std::string Host(const std::string& path) const { return dir_ + path; }

  // Writes a file (creating its directories).
  void Write(const std::string& path, const std::string& content) const;
  void MakeDir(const std::string& path) const;
  void Link(const std::string& path, const std::string& target) const;
  bool Exists(const std::string& path) const;
  std::string Read(const std::string& path) const;
  unsigned Mode(const std::string& path) const;  // permission bits
  // A block device whose medium is an empty directory, such as
  // "/dev/ide/host0/bus0/target0/lun0/disc"; its size file when sizeKiB >= 0.
  // Files on the medium go below the returned receiver path.
  std::string Medium(const std::string& device, int64_t sizeKiB = -1) const;
  // An NFS share SERVER:/EXPORT; files on it go below the returned receiver path.
  std::string NfsShare(const std::string& server, const std::string& exportPath) const;
  static std::string ReadHost(const std::string& hostPath);

  // Options with this root and the log kept for SimLog(); tests add faults to them.
  SimOptions Options() const;

 private:
  std::string dir_;
};

// Runs the program's entry with these arguments (the program name first).
int RunTarvo(const SimOptions& options, const std::vector<std::string>& args = {"tarvo"});

// The log lines without their time stamps.
std::vector<std::string> LogEvents();
