// --disk-limit: how much the files at or below a path may grow during a run.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Writes count bytes at the host descriptor's position to the file at the
// resolved receiver path, as far as the limits that cover it allow. Returns
// the bytes stored; -1 with errno on a failed write, and with ENOSPC when a
// limit cut the write short (what fitted is stored).
ssize_t SimDiskWrite(int hostFd, const std::string& resolved, const void* buffer, size_t count);
// The size of the regular file at a resolved path, 0 for anything else.
int64_t SimDiskSize(const std::string& resolved);
// Adds bytes (negative: hands them back) to every limit that covers the path:
// after a truncation or removal, with the size the file had, and for both
// ends of a rename.
void SimDiskCharge(const std::string& resolved, int64_t bytes);
