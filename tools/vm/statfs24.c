// Linked into the VM's busybox. musl asks the kernel for statfs64, which
// Linux 2.4 lacks, and has no fallback, so df fails under only24; the
// receivers' own df used statfs. With this, df works on both, and tarvo's
// "df | grep /cf" test runs under the 2.4 filter as on a receiver.
#define _GNU_SOURCE
#include <errno.h>
#include <string.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel's struct statfs of a 32-bit PowerPC: 32-bit words.
struct statfs32 {
  unsigned f_type, f_bsize, f_blocks, f_bfree, f_bavail, f_files, f_ffree;
  int f_fsid[2];
  unsigned f_namelen, f_frsize, f_flags, f_spare[4];
};

static void widen(const struct statfs32* k, struct statfs* b) {
  memset(b, 0, sizeof *b);
  b->f_type = k->f_type;
  b->f_bsize = k->f_bsize;
  b->f_blocks = k->f_blocks;
  b->f_bfree = k->f_bfree;
  b->f_bavail = k->f_bavail;
  b->f_files = k->f_files;
  b->f_ffree = k->f_ffree;
  memcpy(&b->f_fsid, k->f_fsid, sizeof k->f_fsid);
  b->f_namelen = k->f_namelen;
  b->f_frsize = k->f_frsize;
  b->f_flags = k->f_flags;
}

int statfs(const char* path, struct statfs* b) {
  memset(b, 0, sizeof *b);
  if (syscall(SYS_statfs64, path, sizeof *b, b) == 0) return 0;
  if (errno != ENOSYS) return -1;
  struct statfs32 k;
  if (syscall(SYS_statfs, path, &k) != 0) return -1;
  widen(&k, b);
  return 0;
}

int fstatfs(int fd, struct statfs* b) {
  memset(b, 0, sizeof *b);
  if (syscall(SYS_fstatfs64, fd, sizeof *b, b) == 0) return 0;
  if (errno != ENOSYS) return -1;
  struct statfs32 k;
  if (syscall(SYS_fstatfs, fd, &k) != 0) return -1;
  widen(&k, b);
  return 0;
}

static void to_statvfs(struct statvfs* out, const struct statfs* in) {
  memset(out, 0, sizeof *out);
  out->f_bsize = in->f_bsize;
  out->f_frsize = in->f_frsize ? in->f_frsize : in->f_bsize;
  out->f_blocks = in->f_blocks;
  out->f_bfree = in->f_bfree;
  out->f_bavail = in->f_bavail;
  out->f_files = in->f_files;
  out->f_ffree = in->f_ffree;
  out->f_favail = in->f_ffree;
  memcpy(&out->f_fsid, &in->f_fsid, sizeof out->f_fsid);
  out->f_flag = in->f_flags;
  out->f_namemax = in->f_namelen;
}

int statvfs(const char* path, struct statvfs* out) {
  struct statfs b;
  if (statfs(path, &b) != 0) return -1;
  to_statvfs(out, &b);
  return 0;
}

int fstatvfs(int fd, struct statvfs* out) {
  struct statfs b;
  if (fstatfs(fd, &b) != 0) return -1;
  to_statvfs(out, &b);
  return 0;
}
