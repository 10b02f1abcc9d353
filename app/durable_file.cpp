/*
 * Replaces a file so that readers see either its old contents or all the new ones: the text goes
 * into a freshly created temporary file, is flushed to disk, given its mode, then renamed over the
 * target, and the folder is synced last.
 */
#include "app/durable_file.h"

#include <fcntl.h>

#include <cstring>

#include "platform/format.h"
#include "platform/platform.h"

namespace {

constexpr int kPathSize = 256;

bool WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = SysWrite(fd, text, length);
    // A write may store fewer bytes than asked, so the loop resumes after them; zero counts as
    // failure.
    if (n <= 0) return false;
    text += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself survive a power cut; not every file system allows it.
void SyncDirectoryOf(const char* path) {
  char dir[kPathSize];
  FormatText(dir, sizeof dir, "%s", path);
  char* slash = strrchr(dir, '/');
  if (slash == nullptr) return;
  // "/etc/x" becomes "/etc", but "/x" keeps its slash and becomes "/".
  slash[slash == dir ? 1 : 0] = 0;
  int fd = SysOpen(dir, O_RDONLY);
  if (fd < 0) return;
  SysFsync(fd);
  SysClose(fd);
}

}  // namespace

bool ReplaceFile(const char* target, const char* temporary, const char* text, size_t length,
                 mode_t mode) {
  SysUnlink(temporary);  // a leftover of a cut write
  int fd = SysOpen(temporary, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  bool stored = WriteAll(fd, text, length) && SysFsync(fd) == 0;
  if (SysClose(fd) != 0) stored = false;
  // The final mode is given only once the contents are on disk.
  if (stored) stored = SysChmod(temporary, mode) == 0;
  if (stored) stored = SysRename(temporary, target) == 0;
  if (!stored) {
    SysUnlink(temporary);
    return false;
  }
  SyncDirectoryOf(target);
  return true;
}
