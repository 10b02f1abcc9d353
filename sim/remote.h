// Test access to the simulated remote control "/dev/dbox/rc0" of the running
// machine: what a faulty remote or driver does beyond scripted presses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The driver's buffer holds this many bytes; when more arrive the oldest go.
inline constexpr size_t kSimRemoteBufferBytes = 32;

// Puts raw bytes into the driver's buffer now (odd counts and floods included).
void SimRemoteInject(const std::vector<uint8_t>& bytes);
// The next read of the device fails with this errno.
void SimRemoteFailNextRead(int error);
// Descriptors open on the device.
int SimRemoteOpenCount();
// Opens and closes of the device since the machine started.
int SimRemoteOpened();
int SimRemoteClosed();
// Closes of descriptors from 0 up that were not open, on any device or file.
int SimBadCloses();
// The file status flags (as F_GETFL) of the latest descriptor open on the device; -1: none.
int SimRemoteFileFlags();
