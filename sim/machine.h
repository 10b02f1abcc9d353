// The simulated receiver's state, shared by the files of sim/ only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/sim.h"

struct SimOpenFile {
  bool used = false;
  SimDevice* device = nullptr;  // null for an ordinary file
  int hostFd = -1;
  std::string path;     // as the program opened it
  int statusFlags = 0;  // as F_GETFL would report them
};

struct SimMachine {
  SimOptions options;
  bool running = false;
  int64_t clockMicros = 0;
  std::vector<std::string> log;
  FILE* logFile = nullptr;
  std::vector<std::unique_ptr<SimDevice>> devices;
  std::vector<SimOpenFile> files;  // indexed by descriptor
  bool snapshotTaken = false;      // --snapshot-at fires once
};

SimMachine& Machine();

void SimLogEvent(const std::string& event);
void SimAdvanceClock(int64_t micros);

// Receiver paths: made absolute, "." and ".." folded, symbolic links inside
// the root resolved (the last component only when followLast). False when
// links loop.
bool SimResolve(const std::string& path, bool followLast, std::string* resolved);
std::string SimHostOf(const std::string& resolvedPath);
bool SimIsAbsent(const std::string& path);
bool SimIsReadonly(const std::string& resolvedPath);
// The request as the log prints it: "0x80046F25".
std::string SimRequestText(uint32_t request);
