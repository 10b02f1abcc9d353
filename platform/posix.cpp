// The receiver's backend: each function is the direct system or C-library call,
// with a fallback of its own where a 2.4 kernel lacks the call the library makes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

// The mode only matters when flags create a file; open ignores it otherwise.
int SysOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int SysClose(int fd) { return close(fd); }
ssize_t SysRead(int fd, void* buffer, size_t count) { return read(fd, buffer, count); }

// pread leaves the descriptor's file offset where it is, so reads at an offset can be mixed with
// SysRead on the same descriptor.
ssize_t SysReadAt(int fd, void* buffer, size_t count, int64_t offset) {
  return pread(fd, buffer, count, static_cast<off_t>(offset));
}
ssize_t SysWrite(int fd, const void* buffer, size_t count) { return write(fd, buffer, count); }
int SysFsync(int fd) { return fsync(fd); }
int SysSetFileFlags(int fd, int flags) { return fcntl(fd, F_SETFL, flags); }

// The four ioctl shapes differ only in the third argument: none, a plain value, a pointer to an
// int, or a pointer to a record; each returns what ioctl returns, -1 with errno on failure.
int SysIoctlNone(int fd, uint32_t request) { return ioctl(fd, request); }
int SysIoctlValue(int fd, uint32_t request, long value) { return ioctl(fd, request, value); }
int SysIoctlInt(int fd, uint32_t request, int* value) { return ioctl(fd, request, value); }
int SysIoctlRecord(int fd, uint32_t request, void* record) { return ioctl(fd, request, record); }

void* SysMmap(size_t length, int protection, int flags, int fd, off_t offset) {
  return mmap(nullptr, length, protection, flags, fd, offset);
}
int SysMunmap(void* address, size_t length) { return munmap(address, length); }

// Only size and mode cross the seam; every other stat field is dropped.
static void CopyStatus(const struct stat& from, SysFileStatus* to) {
  to->size = from.st_size;
  to->mode = from.st_mode;
}

// On failure status is left untouched and errno is as stat set it.
int SysStat(const char* path, SysFileStatus* status) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  CopyStatus(st, status);
  return 0;
}

int SysLstat(const char* path, SysFileStatus* status) {
  struct stat st;
  if (lstat(path, &st) != 0) return -1;
  CopyStatus(st, status);
  return 0;
}

int SysFstat(int fd, SysFileStatus* status) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  CopyStatus(st, status);
  return 0;
}

// readlink writes no terminator, so one byte is held back for it: with size 8 and a link to
// abcdefghij, the buffer reads abcdefg and 7 is returned, with no sign of the cut.
ssize_t SysReadlink(const char* path, char* buffer, size_t size) {
  if (size == 0) return -1;
  ssize_t n = readlink(path, buffer, size - 1);
  if (n < 0) return -1;
  buffer[n] = 0;
  return n;
}

int SysRename(const char* from, const char* to) { return rename(from, to); }
int SysUnlink(const char* path) { return unlink(path); }
int SysChmod(const char* path, mode_t mode) { return chmod(path, mode); }

// A DIR* is all we hold, as for streams.
SysDir* SysOpenDir(const char* path) { return reinterpret_cast<SysDir*>(opendir(path)); }

// readdir returns null both at the end and on error, so errno is cleared first: 0 means no more
// entries, -1 an error, 1 an entry whose name lives in the stream's storage until the next read or
// close.
int SysReadDir(SysDir* dir, const char** name) {
  errno = 0;
  dirent* entry = readdir(reinterpret_cast<DIR*>(dir));
  if (entry == nullptr) return errno == 0 ? 0 : -1;
  *name = entry->d_name;
  return 1;
}

int SysCloseDir(SysDir* dir) { return closedir(reinterpret_cast<DIR*>(dir)); }

// The kernel's own record for the statfs call, whose words are as wide as a
// long; the C library's record is the statfs64 one.
struct KernelStatfs {
  unsigned long type, bsize, blocks, bfree, bavail, files, ffree;
  int fsid[2];
  unsigned long namelen, frsize, flags, spare[4];
};

int SysStatfs(const char* path, SysFsStatus* status) {
  struct statfs fs;
  if (statfs(path, &fs) == 0) {
    status->blockSize = static_cast<int64_t>(fs.f_bsize);
    status->blocks = static_cast<int64_t>(fs.f_blocks);
    status->type = static_cast<int64_t>(fs.f_type);
    return 0;
  }
  // The C library asks for statfs64, which Linux 2.4 does not have.
  if (errno != ENOSYS) return -1;
  // The raw call bypasses the library's statfs64 wrapper and fills the long-wide record directly.
  KernelStatfs old;
  if (syscall(SYS_statfs, path, &old) != 0) return -1;
  status->blockSize = static_cast<int64_t>(old.bsize);
  status->blocks = static_cast<int64_t>(old.blocks);
  status->type = static_cast<int64_t>(old.type);
  return 0;
}

uid_t SysGeteuid() { return geteuid(); }

// A shell killed by a signal also yields -1, so exit 3 returns 3 while a command that dies looks
// like a launch failure.
int SysShell(const char* commandLine) {
  int status = system(commandLine);
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// select with no descriptors only waits out the timeout; it returns 0 after the full time and -1
// with EINTR if a signal arrives first.
int SysSleep(long seconds, long microseconds) {
  timeval timeout;
  timeout.tv_sec = seconds;
  timeout.tv_usec = microseconds;
  return select(0, nullptr, nullptr, nullptr, &timeout);
}

int SysTcGetAttr(int fd, termios* attributes) { return tcgetattr(fd, attributes); }
int SysTcSetAttr(int fd, int when, const termios* attributes) {
  return tcsetattr(fd, when, attributes);
}

void* SysAlloc(size_t size) { return malloc(size); }
void SysFree(void* block) { free(block); }

void SysPerror(const char* label) { perror(label); }
// The flush makes each text appear at once even when stdout is a pipe or file and so fully
// buffered; stderr is unbuffered.
void SysPrintOut(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}
void SysPrintErr(const char* text) { fputs(text, stderr); }

SysFile* SysFopen(const char* path, const char* mode) {
  FILE* stream = fopen(path, mode);
  if (stream == nullptr) return nullptr;
  // A FILE* is all we hold; reuse its address as the handle to avoid a heap block.
  return reinterpret_cast<SysFile*>(stream);
}

int SysFgetc(SysFile* file) {
  int c = fgetc(reinterpret_cast<FILE*>(file));
  return c == EOF ? -1 : c;
}

int SysFputs(const char* text, SysFile* file) {
  return fputs(text, reinterpret_cast<FILE*>(file)) < 0 ? -1 : 0;
}

// Element size 1 makes fwrite's count a byte count, so anything short of count is a failure.
int SysFwrite(const void* bytes, size_t count, SysFile* file) {
  return fwrite(bytes, 1, count, reinterpret_cast<FILE*>(file)) == count ? 0 : -1;
}

int SysFflush(SysFile* file) { return fflush(reinterpret_cast<FILE*>(file)) == 0 ? 0 : -1; }

// ferror is read before fclose, since the stream is gone afterwards; it catches write errors that
// buffering hid earlier. fclose still runs, so the stream is always released.
int SysFclose(SysFile* file) {
  FILE* stream = reinterpret_cast<FILE*>(file);
  int failed = ferror(stream);
  if (fclose(stream) != 0) failed = 1;
  return failed ? -1 : 0;
}
