// The platform seam on the simulated receiver.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "sim/disk.h"
#include "sim/machine.h"
#include "sim/media.h"
#include "sim/power_cut.h"
#include "sim/shell.h"
#include "sim/shots.h"
#include "sim/snapshot.h"

namespace {

// Simulated microseconds each device read adds to the clock, so a program polling a device sees
// time pass without any real wait.
constexpr int kDeviceReadMicros = 10;
// What F_GETFL reports of the flags given to open, and what F_SETFL may change.
constexpr int kStatusFlags = O_ACCMODE | O_APPEND | O_NONBLOCK | O_SYNC | O_DSYNC;
// F_SETFL may change only these; the access mode and sync bits keep the values open gave them.
constexpr int kSettableFlags = O_APPEND | O_NONBLOCK;

SimOpenFile* FileOf(int fd) {
  SimMachine& m = Machine();
  if (fd < 0 || static_cast<size_t>(fd) >= m.files.size() || !m.files[fd].used) return nullptr;
  return &m.files[fd];
}

// Slots 0 to 2 are never handed out and the lowest free slot is reused; growing the vector can
// move every slot, so a pointer from FileOf must not be held across this call.
int NewDescriptor() {
  SimMachine& m = Machine();
  for (size_t i = 3; i < m.files.size(); i++) {
    if (!m.files[i].used) return static_cast<int>(i);
  }
  m.files.emplace_back();
  return static_cast<int>(m.files.size() - 1);
}

// Any access mode but read-only counts as writing, and so does O_CREAT, O_TRUNC or O_APPEND even
// with O_RDONLY: O_RDONLY | O_CREAT gives true.
bool Writes(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// Injected failures are matched against the path as the program opened it, not the resolved one;
// an unknown descriptor never fails here.
bool Fails(int fd, const std::string& request) {
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return false;
  for (const auto& [path, what] : Machine().options.fail) {
    if (path == f->path && what == request) return true;
  }
  return false;
}

void CountSeamCall() { Machine().seamCalls++; }

// Sets errno and yields -1, so callers can return it directly; the comma form in PathForChange
// turns it into false.
int Fail(int error) {
  errno = error;
  return -1;
}

// A path for a change: resolved, and refused when read-only.
bool PathForChange(const char* path, bool followLast, std::string* resolved) {
  if (!SimResolve(path, followLast, resolved)) return Fail(ELOOP), false;
  if (SimIsReadonly(*resolved)) return Fail(EROFS), false;
  return true;
}

// The request is logged first, even for a bad descriptor, then recorded on the device, and only
// then checked against injected failures, so a refused request still shows in requests while the
// handler never sees it. A kInt argument is read for the log, and the pointer still reaches the
// handler.
int Ioctl(int fd, uint32_t request, SimArgKind kind, long value, void* arg) {
  SimOpenFile* f = FileOf(fd);
  std::string argument;
  switch (kind) {
    case SimArgKind::kNone:
      argument = "-";
      break;
    case SimArgKind::kValue:
      argument = std::to_string(value);
      break;
    case SimArgKind::kInt:
      value = arg != nullptr ? *static_cast<int*>(arg) : 0;
      argument = std::to_string(value);
      break;
    case SimArgKind::kRecord:
      argument = "*";
      break;
  }
  SimLogDeviceEvent("ioctl " + (f != nullptr ? f->path : std::string("-")) + " " +
                    SimRequestText(request) + " " + argument);
  if (f == nullptr) return Fail(EBADF);
  if (f->device == nullptr) return Fail(ENOTTY);
  f->device->requests.push_back({request, kind, value});
  if (Fails(fd, SimRequestText(request))) return Fail(EINVAL);
  int result = f->device->Ioctl(request, kind, value, arg);
  if (result < 0) return Fail(-result);
  return result;
}

}  // namespace

int SysOpen(const char* path, int flags, mode_t mode) {
  CountSeamCall();
  if (SimIsAbsent(path)) return Fail(ENOENT);
  // Devices are matched on the path as given, before any resolution; their slot has no host
  // descriptor and stores the given path as both path and resolved path.
  if (SimDevice* device = SimFindDevice(path)) {
    int fd = NewDescriptor();
    Machine().files[fd] = {true, device, -1, path, path, flags & kStatusFlags};
    device->opened++;
    return fd;
  }
  // A writing open is reported as a state change before any check, so one later refused with ELOOP
  // or EROFS still reports it.
  if (Writes(flags)) SimStateChange();
  std::string resolved;
  if (!SimResolve(path, true, &resolved)) return Fail(ELOOP);
  if (Writes(flags) && SimIsReadonly(resolved)) return Fail(EROFS);
  // The size is taken before open truncates and given back only once open succeeds: a 4096-byte
  // file opened with O_TRUNC is charged -4096.
  int64_t before = (flags & O_TRUNC) != 0 ? SimDiskSize(resolved) : 0;
  int hostFd = open(SimHostOf(resolved).c_str(), flags, mode);
  if (hostFd < 0) return -1;
  SimDiskCharge(resolved, -before);
  int fd = NewDescriptor();
  Machine().files[fd] = {true, nullptr, hostFd, path, resolved, flags & kStatusFlags};
  return fd;
}

int SysClose(int fd) {
  CountSeamCall();
  SimStateChange();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) {
    // close(-1) after a failed open is harmless; a second close is not.
    if (fd >= 0) Machine().badCloses++;
    return Fail(EBADF);
  }
  if (f->device != nullptr) f->device->closed++;
  int result = f->hostFd >= 0 ? close(f->hostFd) : 0;
  *f = SimOpenFile();
  return result;
}

ssize_t SysRead(int fd, void* buffer, size_t count) {
  CountSeamCall();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return Fail(EBADF);
  if (f->device == nullptr) return read(f->hostFd, buffer, count);
  Machine().lastRead = f->device;
  SimAdvanceClock(kDeviceReadMicros);
  long n = f->device->Read(buffer, count);
  if (n < 0) return Fail(static_cast<int>(-n));
  if (n > 0) {
    // A held key is read every 10 microseconds: millions of lines, built without formatting.
    static constexpr char kDigits[] = "0123456789abcdef";
    // One string kept in the machine is reused for every read, so its storage is not rebuilt for
    // each line.
    std::string& event = Machine().readEvent;
    event.assign("read ");
    event.append(f->path);
    event.append(" ");
    event.append(std::to_string(n));
    event.append(" ");
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // Bytes go out in chunks of at most 64: 100 bytes give one chunk of 128 digits and one of 72.
    // used is always even, so used < 128 leaves room for both digits.
    for (long i = 0; i < n;) {
      char hex[128];
      size_t used = 0;
      for (; i < n && used < sizeof hex; i++) {
        hex[used++] = kDigits[bytes[i] >> 4];
        hex[used++] = kDigits[bytes[i] & 15];
      }
      event.append(hex, used);
    }
    SimLogDeviceEvent(event);
  }
  return n;
}

// The emulated devices are streams, like the receiver's character devices.
ssize_t SysReadAt(int fd, void* buffer, size_t count, int64_t offset) {
  CountSeamCall();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return Fail(EBADF);
  // A device has no offsets, so a positioned read fails as on a pipe.
  if (f->device != nullptr) return Fail(ESPIPE);
  return pread(f->hostFd, buffer, count, static_cast<off_t>(offset));
}

static uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; i++) {
    crc ^= bytes[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the reflected
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

ssize_t SysWrite(int fd, const void* buffer, size_t count) {
  CountSeamCall();
  SimStateChange();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return Fail(EBADF);
  if (f->device == nullptr) return SimDiskWrite(f->hostFd, f->resolved, buffer, count);
  char crc[16];
  // The log holds only the length and a checksum; the full bytes are kept in the device's writes,
  // recorded even when the device rejects the write.
  snprintf(crc, sizeof crc, "%08x", Crc32(static_cast<const uint8_t*>(buffer), count));
  SimLogDeviceEvent("write " + f->path + " " + std::to_string(count) + " " + crc);
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  f->device->writes.emplace_back(bytes, bytes + count);
  long n = f->device->Write(buffer, count);
  if (n < 0) return Fail(static_cast<int>(-n));
  return n;
}

int SysFsync(int fd) {
  CountSeamCall();
  SimStateChange();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return Fail(EBADF);
  // A device has nothing to flush, so this succeeds without any host call.
  if (f->hostFd < 0) return 0;
  SimCutFsync(f->hostFd);
  return fsync(f->hostFd);
}

int SysSetFileFlags(int fd, int flags) {
  CountSeamCall();
  SimStateChange();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return Fail(EBADF);
  // The host descriptor is changed first, and the recorded flags only if that succeeds; a device
  // only has the record.
  if (f->hostFd >= 0 && fcntl(f->hostFd, F_SETFL, flags) != 0) return -1;
  // Only the settable bits are replaced: O_RDWR | O_APPEND with flags O_NONBLOCK becomes O_RDWR |
  // O_NONBLOCK.
  f->statusFlags = (f->statusFlags & ~kSettableFlags) | (flags & kSettableFlags);
  return 0;
}

int SysIoctlNone(int fd, uint32_t request) {
  CountSeamCall();
  return Ioctl(fd, request, SimArgKind::kNone, 0, nullptr);
}
int SysIoctlValue(int fd, uint32_t request, long value) {
  CountSeamCall();
  return Ioctl(fd, request, SimArgKind::kValue, value, nullptr);
}
int SysIoctlInt(int fd, uint32_t request, int* value) {
  CountSeamCall();
  return Ioctl(fd, request, SimArgKind::kInt, 0, value);
}
int SysIoctlRecord(int fd, uint32_t request, void* record) {
  CountSeamCall();
  return Ioctl(fd, request, SimArgKind::kRecord, 0, record);
}

// Protection and map flags are ignored; only a device at offset 0 can be mapped, using memory the
// device provides.
void* SysMmap(size_t length, int, int, int fd, off_t offset) {
  CountSeamCall();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return errno = EBADF, MAP_FAILED;
  if (f->device == nullptr || offset != 0 || Fails(fd, "mmap")) return errno = EINVAL, MAP_FAILED;
  void* address = f->device->Map(length);
  if (address == nullptr) return errno = EINVAL, MAP_FAILED;
  return address;
}

int SysMunmap(void* address, size_t length) {
  CountSeamCall();
  // The first device whose Unmap returns 0 owns the mapping; if none does, EINVAL.
  for (auto& device : Machine().devices) {
    if (device->Unmap(address, length) == 0) return 0;
  }
  return Fail(EINVAL);
}

static void CopyStatus(const struct stat& st, SysFileStatus* status) {
  status->size = st.st_size;
  status->mode = st.st_mode;
}

// follow: whether a link in the last component is followed (stat) or looked at
// itself (lstat); links before it always resolve through the root and its mounts.
static int StatPath(const char* path, bool follow, SysFileStatus* status) {
  // Absent paths fail before resolution, so they report ENOENT even if the host has the file.
  if (SimIsAbsent(path)) return Fail(ENOENT);
  std::string resolved;
  if (!SimResolve(path, follow, &resolved)) return Fail(ELOOP);
  struct stat st;
  const std::string host = SimHostOf(resolved);
  if ((follow ? stat(host.c_str(), &st) : lstat(host.c_str(), &st)) != 0) return -1;
  CopyStatus(st, status);
  return 0;
}

int SysStat(const char* path, SysFileStatus* status) {
  CountSeamCall();
  return StatPath(path, true, status);
}

int SysLstat(const char* path, SysFileStatus* status) {
  CountSeamCall();
  return StatPath(path, false, status);
}

int SysFstat(int fd, SysFileStatus* status) {
  CountSeamCall();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr) return Fail(EBADF);
  // A device reports a character device with mode 0600 and size 0, without asking the host.
  if (f->device != nullptr) {
    status->size = 0;
    status->mode = S_IFCHR | 0600;
    return 0;
  }
  struct stat st;
  if (fstat(f->hostFd, &st) != 0) return -1;
  CopyStatus(st, status);
  return 0;
}

ssize_t SysReadlink(const char* path, char* buffer, size_t size) {
  CountSeamCall();
  std::string resolved;
  if (size == 0) return Fail(EINVAL);
  // The last component is not followed, so a link there is the one read.
  if (!SimResolve(path, false, &resolved)) return Fail(ELOOP);
  ssize_t n = readlink(SimHostOf(resolved).c_str(), buffer, size - 1);
  if (n < 0) return -1;
  buffer[n] = 0;
  return n;
}

int SysRename(const char* from, const char* to) {
  CountSeamCall();
  SimStateChange();
  std::string a, b;
  // Neither last component is followed, so a link is renamed rather than its target.
  if (!PathForChange(from, false, &a) || !PathForChange(to, false, &b)) return -1;
  // Media are file systems of their own.
  if (SimMountOf(a) != SimMountOf(b)) return Fail(EXDEV);
  // Sizes are read while both names exist. Then b gives up what it replaced, a what moved, and b
  // takes that on: a of 100 bytes over b of 40 charges b -40, a -100, b +100.
  int64_t moved = SimDiskSize(a), replaced = SimDiskSize(b);
  // Renaming a path onto itself changes nothing, so the cut hooks and charges are skipped.
  if (a != b) SimCutBeforeRename(SimHostOf(b));
  if (rename(SimHostOf(a).c_str(), SimHostOf(b).c_str()) != 0) return -1;
  if (a == b) return 0;
  SimCutAfterRename(SimHostOf(a), SimHostOf(b));
  SimDiskCharge(b, -replaced);
  SimDiskCharge(a, -moved);
  SimDiskCharge(b, moved);
  return 0;
}

int SysUnlink(const char* path) {
  CountSeamCall();
  SimStateChange();
  std::string resolved;
  if (!PathForChange(path, false, &resolved)) return -1;
  // The size is read and SimCutKeep called while the file still exists; the charge is given back
  // only if unlink succeeds.
  int64_t before = SimDiskSize(resolved);
  SimCutKeep(SimHostOf(resolved));
  if (unlink(SimHostOf(resolved).c_str()) != 0) return -1;
  SimDiskCharge(resolved, -before);
  return 0;
}

int SysChmod(const char* path, mode_t mode) {
  CountSeamCall();
  SimStateChange();
  std::string resolved;
  // chmod follows a link in the last component, unlike rename and unlink.
  if (!PathForChange(path, true, &resolved)) return -1;
  return chmod(SimHostOf(resolved).c_str(), mode);
}

// Folders are read where the root and its mounts put them.
struct SysDir {
  DIR* dir;
};

SysDir* SysOpenDir(const char* path) {
  CountSeamCall();
  if (SimIsAbsent(path)) return errno = ENOENT, nullptr;
  std::string resolved;
  if (!SimResolve(path, true, &resolved)) return errno = ELOOP, nullptr;
  DIR* dir = opendir(SimHostOf(resolved).c_str());
  if (dir == nullptr) return nullptr;
  return new SysDir{dir};
}

int SysReadDir(SysDir* dir, const char** name) {
  CountSeamCall();
  errno = 0;
  dirent* entry = readdir(dir->dir);
  if (entry == nullptr) return errno == 0 ? 0 : -1;
  *name = entry->d_name;
  return 1;
}

int SysCloseDir(SysDir* dir) {
  CountSeamCall();
  int result = closedir(dir->dir);
  // The handle is freed even when closedir fails, so it must not be used after this call.
  delete dir;
  return result;
}

// A mounted medium reports its size file's KiB; the root is the flash.
int SysStatfs(const char* path, SysFsStatus* status) {
  CountSeamCall();
  if (SimIsAbsent(path)) return Fail(ENOENT);
  std::string resolved;
  if (!SimResolve(path, true, &resolved)) return Fail(ELOOP);
  struct stat st;
  // The host stat only decides whether the path exists; its numbers are not used.
  if (stat(SimHostOf(resolved).c_str(), &st) != 0) return -1;
  status->blockSize = 1024;
  status->blocks = SimFileSystemKiB(resolved);
  status->type = SimFileSystemType(resolved);
  return 0;
}

// The simulated receiver runs its program as root, as the receiver does.
uid_t SysGeteuid() { return 0; }

int SysShell(const char* commandLine) {
  CountSeamCall();
  SimStateChange();
  SimLogEvent(std::string("sh ") + commandLine);
  return SimShellRun(commandLine);
}

int SysSleep(long seconds, long microseconds) {
  CountSeamCall();
  // Nothing really waits; the simulated clock moves: 1 second and 500000 microseconds advance it
  // by 1500000.
  if (seconds < 0 || microseconds < 0) return Fail(EINVAL);
  // The picture the TV shows while the program waits.
  SimShotOnSleep();
  SimSnapshotOnSleep();
  SimAdvanceClock(seconds * 1000000 + microseconds);
  return 0;
}

// Only a terminal passed in as standard input is one; devices and files are not.
int SysTcGetAttr(int fd, termios* attributes) {
  CountSeamCall();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr || f->hostFd < 0) return Fail(ENOTTY);
  return tcgetattr(f->hostFd, attributes);
}
int SysTcSetAttr(int fd, int when, const termios* attributes) {
  CountSeamCall();
  SimStateChange();
  SimOpenFile* f = FileOf(fd);
  if (f == nullptr || f->hostFd < 0) return Fail(ENOTTY);
  return tcsetattr(f->hostFd, when, attributes);
}

void* SysAlloc(size_t size) {
  CountSeamCall();
  int64_t limit = Machine().options.allocLimit;
  // The limit applies to each request, not the total: with 1024, a 2048-byte request fails with
  // ENOMEM; a negative limit means none.
  if (limit >= 0 && static_cast<int64_t>(size) > limit) return errno = ENOMEM, nullptr;
  return malloc(size);
}

void SysFree(void* block) {
  CountSeamCall();
  free(block);
}

void SysPerror(const char* label) {
  CountSeamCall();
  perror(label);
}
void SysPrintOut(const char* text) {
  CountSeamCall();
  fputs(text, stdout);
  fflush(stdout);
}
void SysPrintErr(const char* text) {
  CountSeamCall();
  fputs(text, stderr);
}

struct SysFile {
  FILE* stream;
  std::string resolved;
  bool full = false;  // a write was cut short by a disk limit
};

SysFile* SysFopen(const char* path, const char* mode) {
  CountSeamCall();
  if (SimIsAbsent(path)) return errno = ENOENT, nullptr;
  std::string resolved;
  if (!SimResolve(path, true, &resolved)) return errno = ELOOP, nullptr;
  // Any of w, a or + counts as writing, so r+ does too.
  bool writing = strpbrk(mode, "wa+") != nullptr;
  if (writing) SimStateChange();
  if (writing && SimIsReadonly(resolved)) return errno = EROFS, nullptr;
  // Only a mode starting with w truncates: a 500-byte file opened with w is charged -500 once
  // fopen succeeds; a and r+ keep it.
  int64_t before = mode[0] == 'w' ? SimDiskSize(resolved) : 0;
  FILE* stream = fopen(SimHostOf(resolved).c_str(), mode);
  if (stream == nullptr) return nullptr;
  SimDiskCharge(resolved, -before);
  return new SysFile{stream, resolved};
}

int SysFgetc(SysFile* file) {
  CountSeamCall();
  int c = fgetc(file->stream);
  return c == EOF ? -1 : c;
}

// Under a disk limit, the bytes are counted and stored as they are handed
// over: the buffer goes out first, so only what fits ever reaches the file.
int SysFputs(const char* text, SysFile* file) {
  CountSeamCall();
  SimStateChange();
  if (Machine().options.diskLimits.empty()) return fputs(text, file->stream) < 0 ? -1 : 0;
  // The stream's buffer goes out first, so earlier buffered bytes reach the file before this
  // direct write through the descriptor.
  if (fflush(file->stream) != 0) return -1;
  size_t length = strlen(text);
  ssize_t n = SimDiskWrite(fileno(file->stream), file->resolved, text, length);
  // full stays set, so SysFclose reports failure even if later writes succeed.
  if (n < 0 && errno == ENOSPC) file->full = true;
  return n == static_cast<ssize_t>(length) ? 0 : -1;
}

int SysFwrite(const void* bytes, size_t count, SysFile* file) {
  CountSeamCall();
  SimStateChange();
  if (Machine().options.diskLimits.empty()) {
    return fwrite(bytes, 1, count, file->stream) == count ? 0 : -1;
  }
  if (fflush(file->stream) != 0) return -1;
  ssize_t n = SimDiskWrite(fileno(file->stream), file->resolved, bytes, count);
  if (n < 0 && errno == ENOSPC) file->full = true;
  return n == static_cast<ssize_t>(count) ? 0 : -1;
}

int SysFflush(SysFile* file) {
  CountSeamCall();
  SimStateChange();
  return fflush(file->stream) == 0 ? 0 : -1;
}

int SysFclose(SysFile* file) {
  CountSeamCall();
  SimStateChange();
  // A write cut short by a disk limit fails the close just as a stream error does.
  int failed = ferror(file->stream) || file->full;
  if (fclose(file->stream) != 0) failed = 1;
  delete file;
  return failed ? -1 : 0;
}
