// A throw-away receiver root for one test, and a run of the program on it.
#pragma once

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
  static std::string ReadHost(const std::string& hostPath);

  // Options with this root; tests add faults to them.
  SimOptions Options() const;

 private:
  std::string dir_;
};

// Runs the program's entry with these arguments (the program name first).
int RunTarvo(const SimOptions& options, const std::vector<std::string>& args = {"tarvo"});

// The log lines without their time stamps.
std::vector<std::string> LogEvents();
