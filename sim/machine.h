// The simulated receiver's state, shared by the files of sim/ only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device.h"
#include "sim/sim.h"

struct SimOpenFile {
  bool used = false;
  SimDevice* device = nullptr;  // null for an ordinary file
  int hostFd = -1;
  std::string path;      // as the program opened it
  std::string resolved;  // the receiver path it reached, for ordinary files
  int statusFlags = 0;   // as F_GETFL would report them
};

// A medium or NFS share mounted on a directory of the receiver.
struct SimMount {
  std::string source;   // as given to mount: "/dev/ide/.../disc", "server:/export"
  std::string point;    // resolved receiver path of the mount point
  std::string hostDir;  // the medium's directory on the host
  int64_t sizeKiB = 0;  // what statfs and df report as its size
  bool nfs = false;
  int64_t fromMicros = 0;  // a background NFS mount shows from this virtual time on
};

struct SimMachine {
  SimOptions options;
  bool running = false;
  int64_t clockMicros = 0;
  std::vector<std::string> log;  // only with options.keepLog
  int logFd = -1;                // the log file, written a whole line per event
  std::string logLine;           // the line being written, kept for its capacity
  std::string readEvent;         // likewise, a device read's event
  std::vector<std::unique_ptr<SimDevice>> devices;
  std::vector<SimOpenFile> files;   // indexed by descriptor
  std::vector<SimMount> mounts;     // in the order they were made
  std::vector<int64_t> diskGrowth;  // bytes added so far, one per options.diskLimits
  int64_t stateChanges = 0;
  int64_t seamCalls = 0;
  std::string lastDeviceEvent;          // the latest ioctl, read, write or press line
  const SimDevice* lastRead = nullptr;  // the device the program read last, bytes or not
  int badCloses = 0;                    // closes of descriptors that were not open
  bool snapshotTaken = false;           // --snapshot-at fires once
  bool shotsFailed = false;             // a shot could not be written: no more are tried
};

SimMachine& Machine();

void SimLogEvent(std::string_view event);
// An ioctl, read, write or press: also what a run stopped at the time limit names.
void SimLogDeviceEvent(std::string_view event);
void SimAdvanceClock(int64_t micros);

// Receiver paths: made absolute, "." and ".." folded, symbolic links inside
// the root resolved (the last component only when followLast). False when
// links loop.
bool SimResolve(const std::string& path, bool followLast, std::string* resolved);
// The host path of a resolved receiver path, through the mount table.
std::string SimHostOf(const std::string& resolvedPath);
bool SimAtOrBelow(const std::string& path, const std::string& top);
// The mount that shows the resolved path now, or null for the root's own files.
const SimMount* SimMountOf(const std::string& resolvedPath);
bool SimMountShown(const SimMount& mount);
bool SimIsAbsent(const std::string& path);
bool SimIsReadonly(const std::string& resolvedPath);
// The request as the log prints it: "0x80046F25".
std::string SimRequestText(uint32_t request);
