// The one seam between the program and the system it runs on. Product code
// makes every system call and every C-library call that makes one through
// these functions. Two backends exist, chosen at link time: posix.cpp for the
// receiver, and the simulated receiver in sim/ for tests and tarvo-sim.
//
// Unless said otherwise, each function behaves as the POSIX call it is named
// after: -1 and errno on failure.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

// Descriptors and files.
int SysOpen(const char* path, int flags, mode_t mode = 0);
int SysClose(int fd);
ssize_t SysRead(int fd, void* buffer, size_t count);
// pread: reads at offset without moving the descriptor's position.
ssize_t SysReadAt(int fd, void* buffer, size_t count, int64_t offset);
ssize_t SysWrite(int fd, const void* buffer, size_t count);
int SysFsync(int fd);
// fcntl(fd, F_SETFL, flags).
int SysSetFileFlags(int fd, int flags);

// Device requests. The request numbers are the receiver's own encodings and
// are passed as given. The four forms differ in what the argument is, so that
// a request is always sent exactly the way the driver expects it.
int SysIoctlNone(int fd, uint32_t request);
int SysIoctlValue(int fd, uint32_t request, long value);
int SysIoctlInt(int fd, uint32_t request, int* value);
int SysIoctlRecord(int fd, uint32_t request, void* record);

// Memory mapping; failure is MAP_FAILED, as for mmap.
void* SysMmap(size_t length, int protection, int flags, int fd, off_t offset);
int SysMunmap(void* address, size_t length);

// Paths.
struct SysFileStatus {
  int64_t size;
  uint32_t mode;  // type and permission bits, as st_mode
};
int SysStat(const char* path, SysFileStatus* status);
// lstat: a symbolic link's own status, not its target's.
int SysLstat(const char* path, SysFileStatus* status);
int SysFstat(int fd, SysFileStatus* status);
// readlink: the link's text, zero-terminated, cut to size - 1; its length or -1.
ssize_t SysReadlink(const char* path, char* buffer, size_t size);
int SysRename(const char* from, const char* to);
int SysUnlink(const char* path);
int SysChmod(const char* path, mode_t mode);

// A folder's entries one by one, "." and ".." among them, in the file system's order.
struct SysDir;
SysDir* SysOpenDir(const char* path);
// 1 and the next entry's name in *name (valid until the next call), 0 at the end, -1 on error.
int SysReadDir(SysDir* dir, const char** name);
int SysCloseDir(SysDir* dir);

struct SysFsStatus {
  int64_t blockSize;  // f_bsize
  int64_t blocks;     // f_blocks
  int64_t type;       // f_type, the file system's magic number
};
int SysStatfs(const char* path, SysFsStatus* status);

// geteuid: the user the program runs as, 0 for root.
uid_t SysGeteuid();

// Runs a command line through the system shell. Its exit status 0..255, or
// -1 when it could not be run or did not exit normally.
int SysShell(const char* commandLine);

// Sleeps in select() with no descriptors.
int SysSleep(long seconds, long microseconds);

// Terminal attributes of a descriptor.
int SysTcGetAttr(int fd, termios* attributes);
int SysTcSetAttr(int fd, int when, const termios* attributes);

// Large buffers (screen copy, boot picture, scratch blocks); null on failure.
void* SysAlloc(size_t size);
void SysFree(void* block);

// Standard output and error.
void SysPerror(const char* label);
void SysPrintOut(const char* text);
void SysPrintErr(const char* text);

// Text file streams.
struct SysFile;
SysFile* SysFopen(const char* path, const char* mode);
// Next byte as unsigned char, or -1 at end of file or on error.
int SysFgetc(SysFile* file);
// Writes the whole text; 0, or -1 on error.
int SysFputs(const char* text, SysFile* file);
// Writes count bytes; 0, or -1 when not all of them went into the stream.
int SysFwrite(const void* bytes, size_t count, SysFile* file);
// Hands what the stream holds to the system; 0, or -1 on error.
int SysFflush(SysFile* file);
// 0, or -1 when anything written could not be stored.
int SysFclose(SysFile* file);
