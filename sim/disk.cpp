/*
 * Enforces --disk-limit: Machine().diskGrowth holds, at each index of options.diskLimits, how many
 * bytes the files at or below that limit's path have grown. A write is cut to the tightest room
 * among the limits covering its path and charged to each of them, while writes under no limit go
 * straight to the host.
 */
#include "sim/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sim/machine.h"

namespace {

bool Covered(const std::string& resolved) {
  for (const auto& limit : Machine().options.diskLimits) {
    if (SimAtOrBelow(resolved, limit.first)) return true;
  }
  return false;
}

void Charge(const std::string& resolved, int64_t bytes) {
  SimMachine& m = Machine();
  for (size_t i = 0; i < m.options.diskLimits.size(); i++) {
    if (SimAtOrBelow(resolved, m.options.diskLimits[i].first)) m.diskGrowth[i] += bytes;
  }
}

// How far the file may still grow; INT64_MAX when nothing limits it.
int64_t Room(const std::string& resolved) {
  SimMachine& m = Machine();
  int64_t room = INT64_MAX;
  for (size_t i = 0; i < m.options.diskLimits.size(); i++) {
    if (!SimAtOrBelow(resolved, m.options.diskLimits[i].first)) continue;
    int64_t left = m.options.diskLimits[i].second - m.diskGrowth[i];
    if (left < room) room = left;
  }
  // A limit already exceeded leaves no room rather than a negative one.
  return room < 0 ? 0 : room;
}

int64_t RegularSize(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size;
}

}  // namespace

ssize_t SimDiskWrite(int hostFd, const std::string& resolved, const void* buffer, size_t count) {
  if (!Covered(resolved)) return write(hostFd, buffer, count);
  struct stat st;
  if (fstat(hostFd, &st) != 0) return -1;
  int flags = fcntl(hostFd, F_GETFL);
  // With O_APPEND the bytes land at the end of the file whatever the offset says.
  int64_t at = (flags >= 0 && (flags & O_APPEND) != 0) ? st.st_size : lseek(hostFd, 0, SEEK_CUR);
  if (at < 0) return -1;
  // Bytes over the old end of the file need room; overwriting needs none.
  int64_t end = st.st_size + Room(resolved);
  size_t fits = count;
  // Example: size 100, room 50, position 120 and count 40 give end 150 and fits 30; the hole from
  // 100 to 120 counts as growth too, so 50 bytes are charged and ENOSPC follows.
  if (at + static_cast<int64_t>(count) > end) fits = at < end ? static_cast<size_t>(end - at) : 0;
  ssize_t n = fits > 0 ? write(hostFd, buffer, fits) : 0;
  if (n < 0) return -1;
  int64_t grown = at + n - st.st_size;
  if (grown > 0) Charge(resolved, grown);
  if (fits < count) {
    errno = ENOSPC;
    return -1;
  }
  return n;
}

int64_t SimDiskSize(const std::string& resolved) {
  return Machine().options.diskLimits.empty() ? 0 : RegularSize(SimHostOf(resolved));
}

void SimDiskCharge(const std::string& resolved, int64_t bytes) { Charge(resolved, bytes); }
