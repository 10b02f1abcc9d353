// Calls every function of platform/platform.h on the real backend, on scratch
// paths under a directory of its own, and checks each result. Built like the
// receiver binary, so that under qemu-ppc -strace it shows the system calls the
// receiver's C library makes. Usage: tarvo-probe [parent directory]; exit 0
// when every check holds.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/format.h"
#include "platform/platform.h"

// Makes the C library's statfs fail as on a 2.4 kernel, so that the
// backend's own fallback runs. The probe links with --wrap for both names:
// glibc's headers send statfs to statfs64 when off_t is 64 bits wide.
struct StatfsStandIn {
  // When true, both wrappers fail the call as an absent statfs would, instead of passing it to the
  // C library.
  bool missing;
  // Counts the calls refused while missing is set, so a probe can tell that the backend tried the
  // C library's statfs before falling back.
  int refused;
};
// Zero-initialised as a static, so statfs passes through to the C library until a probe sets
// missing.
static StatfsStandIn gStatfs;

// With the linker's --wrap option these names resolve to the C library's own statfs and statfs64,
// and calls to those names land in the __wrap_ functions below.
extern "C" int __real_statfs(const char* path, void* fs);
extern "C" int __real_statfs64(const char* path, void* fs);

// Returns true and sets errno to ENOSYS, counting the refusal, only while missing is set;
// otherwise returns false and leaves errno alone.
static bool RefuseStatfs() {
  if (!gStatfs.missing) return false;
  gStatfs.refused++;
  errno = ENOSYS;
  return true;
}
extern "C" int __wrap_statfs(const char* path, void* fs) {
  return RefuseStatfs() ? -1 : __real_statfs(path, fs);
}
extern "C" int __wrap_statfs64(const char* path, void* fs) {
  return RefuseStatfs() ? -1 : __real_statfs64(path, fs);
}

namespace {

// dir holds the scratch directory that every Path call joins names to; checks and failures are the
// totals main prints and turns into the exit status.
struct ProbeState {
  char dir[256];
  int checks;
  int failures;
};
ProbeState gProbe;

// Counts every call and prints a line only for a failure, with errno as it stands at that moment,
// which may be unrelated when the check did not come from a failing call.
void Check(bool ok, const char* what) {
  gProbe.checks++;
  if (ok) return;
  gProbe.failures++;
  char line[320];
  FormatText(line, sizeof line, "FAIL: %s (errno %d)\n", what, errno);
  fputs(line, stderr);
}

// A call that must fail with -1 and this errno.
void CheckFails(long result, int expected, const char* what) {
  // errno is copied before anything else runs, so the value compared is the one left by the call
  // that produced result.
  int got = errno;
  Check(result == -1 && got == expected, what);
}

const char* Path(char* buffer, const char* name) {
  // Writes up to 320 bytes, so every buffer passed here must be at least that large; each caller
  // in the probe uses 320.
  FormatText(buffer, 320, "%s/%s", gProbe.dir, name);
  return buffer;
}

// The whole content of a file, zero-terminated; its length or -1.
int ReadAll(const char* path, char* buffer, int size) {
  int fd = SysOpen(path, O_RDONLY);
  if (fd < 0) return -1;
  // The loop stops at size - 1 bytes so the terminator always fits; a read error ends it like end
  // of file, and the bytes read so far are returned.
  int total = 0;
  ssize_t n;
  while (total < size - 1 && (n = SysRead(fd, buffer + total, size - 1 - total)) > 0) total += n;
  buffer[total] = 0;
  SysClose(fd);
  return total;
}

void ProbeClosedStandardInput() {
  // Closed with the C library directly, so the backend's own calls below meet a descriptor that is
  // already gone.
  close(0);
  char c;
  CheckFails(SysRead(0, &c, 1), EBADF, "read from closed standard input");
  termios attributes;
  CheckFails(SysTcGetAttr(0, &attributes), EBADF, "terminal attributes of closed standard input");
  SysFileStatus status;
  CheckFails(SysFstat(0, &status), EBADF, "fstat of closed standard input");
  CheckFails(SysClose(0), EBADF, "close of closed standard input");
  // Later descriptors must not land on 0 and be taken for standard input.
  Check(open("/dev/null", O_RDONLY) == 0, "standard input reopened on /dev/null");
}

void ProbeFiles() {
  char path[320], other[320], elsewhere[320];
  Path(path, "file");
  int fd = SysOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "create a file");
  Check(SysWrite(fd, "receiver", 8) == 8, "write");
  Check(SysFsync(fd) == 0, "fsync");
  Check(SysClose(fd) == 0, "close");

  fd = SysOpen(path, O_RDONLY);
  Check(fd >= 0, "open read-only");
  char text[16] = {};
  Check(SysRead(fd, text, sizeof text) == 8 && memcmp(text, "receiver", 8) == 0, "read back");
  // The first read consumed all 8 bytes, so the position is now at the end and read returns 0.
  Check(SysRead(fd, text, sizeof text) == 0, "read at end of file");
  // Reads 3 bytes at offset 5 of "receiver", which are "ver"; the next check then proves the
  // position stayed at 8 because read still returns 0.
  Check(SysReadAt(fd, text, 3, 5) == 3 && memcmp(text, "ver", 3) == 0, "read at an offset");
  Check(SysRead(fd, text, sizeof text) == 0, "read at an offset leaves the position");
  // The descriptor is read-only, so write must fail with EBADF rather than succeed.
  CheckFails(SysWrite(fd, "x", 1), EBADF, "write to a read-only descriptor");
  SysFileStatus status;
  Check(SysFstat(fd, &status) == 0 && status.size == 8 && S_ISREG(status.mode), "fstat");
  Check(SysSetFileFlags(fd, O_NONBLOCK) == 0 && (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0,
        "set O_NONBLOCK");
  Check(SysClose(fd) == 0, "close read-only");
  // No descriptor is opened between here and the checks that follow, so fd stays unused and each
  // call must report EBADF.
  CheckFails(SysClose(fd), EBADF, "close twice");
  CheckFails(SysFstat(fd, &status), EBADF, "fstat of a closed descriptor");
  CheckFails(SysReadAt(fd, text, 1, 0), EBADF, "read at an offset of a closed descriptor");
  CheckFails(SysSetFileFlags(fd, 0), EBADF, "file flags of a closed descriptor");
  CheckFails(SysFsync(fd), EBADF, "fsync of a closed descriptor");

  Check(SysStat(path, &status) == 0 && status.size == 8 && S_ISREG(status.mode), "stat a file");
  Check(SysStat(gProbe.dir, &status) == 0 && S_ISDIR(status.mode), "stat a directory");
  CheckFails(SysStat(Path(other, "missing"), &status), ENOENT, "stat a missing path");
  // Fails with ENOENT because the directory "missing" does not exist, not the file itself.
  CheckFails(SysOpen(Path(other, "missing/file"), O_RDONLY), ENOENT, "open a missing path");

  Check(SysChmod(path, 0755) == 0 && SysStat(path, &status) == 0 && (status.mode & 07777) == 0755,
        "chmod");
  CheckFails(SysChmod(Path(other, "missing"), 0644), ENOENT, "chmod a missing path");

  // other now names "renamed"; elsewhere is used below so other keeps that path for the stat and
  // unlink checks.
  Check(SysRename(path, Path(other, "renamed")) == 0, "rename");
  CheckFails(SysStat(path, &status), ENOENT, "renamed file is gone from its old name");
  Check(SysStat(other, &status) == 0 && status.size == 8, "renamed file has its new name");
  CheckFails(SysRename(other, Path(elsewhere, "missing/renamed")), ENOENT,
             "rename into a missing directory");
  CheckFails(SysRename(Path(elsewhere, "missing"), other), ENOENT, "rename a missing file");
  Check(SysUnlink(other) == 0, "unlink");
  CheckFails(SysUnlink(other), ENOENT, "unlink a missing file");
}

void ProbeReadlink() {
  char link[320], file[320];
  Path(link, "link");
  Check(symlink("target/of/link", link) == 0, "make a symbolic link");
  char text[64];
  Check(SysReadlink(link, text, sizeof text) == 14 && strcmp(text, "target/of/link") == 0,
        "readlink");
  // A 7-byte buffer keeps 6 bytes of "target/of/link" plus a terminator, so the result is 6 and
  // the text "target".
  Check(SysReadlink(link, text, 7) == 6 && strcmp(text, "target") == 0, "readlink cut to size");
  SysFileStatus status;
  Check(SysLstat(link, &status) == 0 && S_ISLNK(status.mode) && status.size == 14,
        "lstat of a link gives the link itself");
  // The link's target does not exist, so stat, which follows it, fails while lstat above succeeds.
  CheckFails(SysStat(link, &status), ENOENT, "stat of a dangling link");
  Path(file, "plain");
  int fd = SysOpen(file, O_WRONLY | O_CREAT, 0644);
  SysWrite(fd, "abc", 3);
  SysClose(fd);
  Check(SysLstat(file, &status) == 0 && S_ISREG(status.mode) && status.size == 3,
        "lstat of a plain file");
  CheckFails(SysReadlink(file, text, sizeof text), EINVAL, "readlink of a plain file");
  // Path overwrites file with ".../missing", which the lstat on the next line relies on.
  CheckFails(SysReadlink(Path(file, "missing"), text, sizeof text), ENOENT,
             "readlink of a missing path");
  CheckFails(SysLstat(file, &status), ENOENT, "lstat of a missing path");
  SysUnlink(link);
  // Rebuilds the path to "plain", since file was overwritten with ".../missing" above.
  Path(file, "plain");
  SysUnlink(file);
}

void ProbeFolders() {
  char folder[320], path[320];
  Path(folder, "folder");
  Check(mkdir(folder, 0755) == 0, "a folder to read");
  const char* const files[] = {"folder/b", "folder/a"};
  // Opening with O_CREAT and closing at once leaves two empty files; they are created as b then a
  // so a sorted result is not simply creation order.
  for (const char* name : files) SysClose(SysOpen(Path(path, name), O_WRONLY | O_CREAT, 0644));
  SysDir* dir = SysOpenDir(folder);
  Check(dir != nullptr, "opendir");
  if (dir != nullptr) {
    // ".", "..", "a" and "b", each once, in whatever order the file system keeps.
    int seen[4] = {};
    const char* names[4] = {".", "..", "a", "b"};
    const char* name = nullptr;
    int result;
    int entries = 0;
    // SysReadDir returns 1 with name set for each entry and 0 at the end; any other value also
    // ends the loop and fails the check below.
    while ((result = SysReadDir(dir, &name)) == 1) {
      entries++;
      // Each name raises at most one counter, so seen ends as all ones only when each of the four
      // names came exactly once.
      for (int i = 0; i < 4; i++) seen[i] += strcmp(name, names[i]) == 0;
    }
    Check(
        result == 0 && entries == 4 && seen[0] == 1 && seen[1] == 1 && seen[2] == 1 && seen[3] == 1,
        "readdir gives every entry once, then the end");
    Check(SysReadDir(dir, &name) == 0, "readdir after the end");
    Check(SysCloseDir(dir) == 0, "closedir");
  }
  // errno is cleared first so a value left by an earlier call cannot satisfy the ENOENT test.
  errno = 0;
  Check(SysOpenDir(Path(path, "folder/missing")) == nullptr && errno == ENOENT,
        "opendir of a missing path");
  errno = 0;
  Check(SysOpenDir(Path(path, "folder/a")) == nullptr && errno == ENOTDIR, "opendir of a file");
  for (const char* name : files) SysUnlink(Path(path, name));
  rmdir(folder);
}

void ProbeStatfs() {
  SysFsStatus normal, old;
  Check(SysStatfs(gProbe.dir, &normal) == 0 && normal.blockSize > 0 && normal.blocks > 0 &&
            normal.type != 0,
        "statfs");
  // From here the wrappers refuse statfs, so SysStatfs must reach its result by its own fallback.
  gStatfs.missing = true;
  int result = SysStatfs(gProbe.dir, &old);
  // Exactly one refusal shows the backend called the C library's statfs once before falling back.
  Check(gStatfs.refused == 1, "the C library's statfs refused");
  Check(result == 0 && old.blockSize == normal.blockSize && old.blocks == normal.blocks &&
            old.type == normal.type,
        "statfs without the C library's call gives the same sizes and type");
  char missing[320];
  // This call is refused too, raising refused to 2, which is not checked again; missing keeps its
  // path for the next check.
  CheckFails(SysStatfs(Path(missing, "missing"), &old), ENOENT,
             "statfs of a missing path without the C library's call");
  gStatfs.missing = false;
  CheckFails(SysStatfs(missing, &old), ENOENT, "statfs of a missing path");
}

void ProbeUser() { Check(SysGeteuid() == geteuid(), "geteuid"); }

void ProbeMemory() {
  // 720 * 576 = 414720 bytes, with a first and last byte checked after filling.
  const size_t kScreen = 720 * 576;
  unsigned char* block = static_cast<unsigned char*>(SysAlloc(kScreen));
  Check(block != nullptr, "allocate a screen-sized block");
  if (block != nullptr) {
    memset(block, 0xA5, kScreen);
    Check(block[0] == 0xA5 && block[kScreen - 1] == 0xA5, "allocated block holds its bytes");
  }
  SysFree(block);
  SysFree(nullptr);
  // Half of the largest size_t cannot be satisfied, so SysAlloc must return null rather than
  // abort.
  Check(SysAlloc(static_cast<size_t>(-1) / 2) == nullptr, "an impossible allocation is null");

  void* anonymous = SysMmap(65536, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  Check(anonymous != MAP_FAILED, "anonymous mapping");
  if (anonymous != MAP_FAILED) {
    // Writes the last byte of the 65536-byte mapping to show the whole length is usable.
    static_cast<char*>(anonymous)[65535] = 1;
    Check(SysMunmap(anonymous, 65536) == 0, "munmap");
  }

  // A shared mapping of a file, as the framebuffer's pixel memory is mapped.
  char path[320];
  Path(path, "mapped");
  int fd = SysOpen(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  // ftruncate gives the file 4096 bytes, since a shared mapping past a file's end cannot be
  // written.
  Check(fd >= 0 && ftruncate(fd, 4096) == 0, "a file to map");
  void* shared = SysMmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  Check(shared != MAP_FAILED, "shared mapping of a file");
  if (shared != MAP_FAILED) {
    memcpy(static_cast<char*>(shared) + 100, "pixels", 6);
    // Unmapped before pread, so the bytes read back must have come through the file, not the
    // mapping.
    Check(SysMunmap(shared, 4096) == 0, "munmap the file");
    char text[8] = {};
    Check(pread(fd, text, 6, 100) == 6 && memcmp(text, "pixels", 6) == 0,
          "writes through the mapping reach the file");
  }
  SysClose(fd);
  errno = 0;
  // fd was closed just above, so the mapping must fail with EBADF.
  Check(SysMmap(4096, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED && errno == EBADF,
        "mapping a closed descriptor");
  SysUnlink(path);
}

void ProbeShell() {
  Check(SysShell("exit 0") == 0, "shell command that succeeds");
  Check(SysShell("exit 7") == 7, "shell command's exit status");
  Check(SysShell("exit 255") == 255, "shell command's highest exit status");
  // A shell ended by a signal has no exit status, and SysShell reports it as -1.
  Check(SysShell("kill -9 $$") == -1, "shell killed by a signal");
  char path[320], command[400], text[64];
  Path(path, "from-shell");
  FormatText(command, sizeof command, "echo made by the shell >'%s'", path);
  // "made by the shell" is 17 characters, plus echo's newline gives 18.
  Check(SysShell(command) == 0 && ReadAll(path, text, sizeof text) == 18 &&
            strcmp(text, "made by the shell\n") == 0,
        "shell command writes a file");
  FormatText(command, sizeof command, "cat '%s/missing' 2>/dev/null", gProbe.dir);
  // cat exits with 1 when a file is missing; its complaint goes to /dev/null so the probe's output
  // stays clean.
  Check(SysShell(command) == 1, "shell command that fails");
  SysUnlink(path);
}

void ProbeTerminal() {
  // The pseudo-terminal by hand: the C library's ptsname formats with its printf,
  // which the receiver's programs do not link.
  int master = SysOpen("/dev/ptmx", O_RDWR | O_NOCTTY);
  // Zero clears the pseudo-terminal's lock; until then the terminal side cannot be opened.
  int unlock = 0;
  Check(master >= 0 && ioctl(master, TIOCSPTLCK, &unlock) == 0, "open a pseudo-terminal");
  if (master < 0) return;
  // The four request forms, with requests every terminal knows.
  unsigned int number = 0;
  // TIOCGPTN stores the pair's number, from which the terminal side's path is built below.
  Check(SysIoctlInt(master, TIOCGPTN, reinterpret_cast<int*>(&number)) == 0, "ioctl, int");
  char name[32];
  FormatText(name, sizeof name, "/dev/pts/%u", number);
  int terminal = SysOpen(name, O_RDWR | O_NOCTTY);
  Check(terminal >= 0, "ioctl, int: the terminal's number opens its terminal side");

  termios attributes;
  // A freshly opened terminal side starts with ECHO set, which the check expects.
  Check(SysTcGetAttr(terminal, &attributes) == 0 && (attributes.c_lflag & ECHO) != 0,
        "terminal attributes");
  attributes.c_lflag &= ~(ICANON | ECHO);
  // With VMIN and VTIME both 0, a read returns at once with whatever is waiting, even nothing.
  attributes.c_cc[VMIN] = 0;
  attributes.c_cc[VTIME] = 0;
  Check(SysTcSetAttr(terminal, TCSANOW, &attributes) == 0, "set terminal attributes");
  termios changed;
  Check(SysTcGetAttr(terminal, &changed) == 0 && (changed.c_lflag & (ICANON | ECHO)) == 0 &&
            changed.c_cc[VMIN] == 0,
        "terminal attributes changed");

  // A size set on one side and read on the other: the two are one pair.
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  winsize read = {};
  // Set through the master and read through the terminal side, so 25 by 80 can only come back if
  // both descriptors belong to one pair.
  Check(SysIoctlRecord(master, TIOCSWINSZ, &size) == 0 &&
            SysIoctlRecord(terminal, TIOCGWINSZ, &read) == 0 && read.ws_row == 25 &&
            read.ws_col == 80,
        "ioctl, record");
  Check(SysIoctlValue(terminal, TCFLSH, TCIOFLUSH) == 0, "ioctl, value");
  // TIOCEXCL is undone at once with TIOCNXCL, so the terminal is not left in exclusive mode.
  Check(SysIoctlNone(terminal, TIOCEXCL) == 0 && SysIoctlNone(terminal, TIOCNXCL) == 0,
        "ioctl, no argument");

  char path[320];
  int file = SysOpen(Path(path, "not-a-terminal"), O_RDWR | O_CREAT, 0644);
  CheckFails(SysTcGetAttr(file, &attributes), ENOTTY, "terminal attributes of a file");
  CheckFails(SysTcSetAttr(file, TCSANOW, &attributes), ENOTTY, "set attributes of a file");
  CheckFails(SysIoctlRecord(file, TIOCGWINSZ, &read), ENOTTY, "ioctl on a file");
  // -1 is never a descriptor, so the call must fail with EBADF.
  CheckFails(SysIoctlNone(-1, TIOCEXCL), EBADF, "ioctl on no descriptor");
  SysClose(file);
  SysUnlink(path);
  SysClose(terminal);
  SysClose(master);
}

void ProbeSleep() {
  Check(SysSleep(0, 20000) == 0, "sleep");
  Check(SysSleep(0, 0) == 0, "sleep of nothing");
  // A negative time is refused with EINVAL rather than treated as zero.
  CheckFails(SysSleep(-1, 0), EINVAL, "sleep of negative time");
}

// Runs the printing functions with standard output and error sent to a file.
void ProbeOutput() {
  char path[320], text[128];
  Path(path, "output");
  int file = SysOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Copies of the real standard output and error, restored after the redirection.
  int out = dup(1);
  int err = dup(2);
  // Flushed first so text buffered earlier by stdout cannot end up in the file.
  fflush(stdout);
  dup2(file, 1);
  dup2(file, 2);
  SysPrintOut("to standard output\n");
  SysPrintErr("to standard error\n");
  errno = ENOENT;
  SysPerror("label");
  // Flushed before standard error is restored, so any buffered output still reaches the file.
  fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  SysClose(out);
  SysClose(err);
  SysClose(file);
  // 44 is the prefix length: 19 for the first line, 18 for the second and 7 for "label: "; the
  // error text after it must end with a newline.
  Check(ReadAll(path, text, sizeof text) > 0 &&
            strncmp(text, "to standard output\nto standard error\nlabel: ", 44) == 0 &&
            strstr(text + 44, "\n") != nullptr,
        "standard output, error and perror");
  SysUnlink(path);
}

void ProbeStreams() {
  char path[320];
  Path(path, "stream");
  SysFile* file = SysFopen(path, "w");
  Check(file != nullptr, "fopen for writing");
  if (file == nullptr) return;
  // SysFputs and SysFwrite return 0 on success and -1 on failure, as the later checks expect.
  Check(SysFputs("1.9\n", file) == 0 && SysFwrite("FlashImage\n", 11, file) == 0,
        "fputs and fwrite");
  Check(SysFflush(file) == 0, "fflush");
  Check(SysFclose(file) == 0, "fclose");

  file = SysFopen(path, "r");
  Check(file != nullptr, "fopen for reading");
  if (file == nullptr) return;
  char text[32];
  // Reads until SysFgetc returns -1 or 31 characters are stored, leaving room for the terminator.
  int n = 0, c;
  while ((c = SysFgetc(file)) != -1 && n < 31) text[n++] = static_cast<char>(c);
  text[n] = 0;
  Check(strcmp(text, "1.9\nFlashImage\n") == 0, "fgetc reads it all back");
  Check(SysFgetc(file) == -1, "fgetc at end of file");
  Check(SysFputs("x", file) == -1, "fputs to a stream opened for reading");
  Check(SysFwrite("x", 1, file) == -1, "fwrite to a stream opened for reading");
  // The checks require SysFclose to return -1 after the failed writes above, not 0.
  Check(SysFclose(file) == -1, "fclose reports the failed write");
  SysUnlink(path);

  Check(SysFopen(Path(path, "missing/stream"), "w") == nullptr, "fopen in a missing directory");
  file = SysFopen("/dev/full", "w");
  Check(file != nullptr, "fopen /dev/full");
  if (file != nullptr) {
    // The 18 bytes are only buffered, so fwrite succeeds; the device refuses them when the buffer
    // is flushed.
    Check(SysFwrite("held in the buffer", 18, file) == 0, "fwrite into the stream's buffer");
    Check(SysFflush(file) == -1, "fflush reports a full device");
    // Its result is not checked; the stream already failed, and fclose must still report it.
    SysFputs("cannot be stored\n", file);
    Check(SysFclose(file) == -1, "fclose reports a full device");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the scratch directory is made under /tmp.
  const char* parent = argc > 1 ? argv[1] : "/tmp";
  // Named by the process id: mkdtemp would read the clock, a call the
  // receiver binary itself never makes.
  FormatText(gProbe.dir, sizeof gProbe.dir, "%s/tarvo-probe-%d", parent,
             static_cast<int>(getpid()));
  // mkdir fails if the directory already exists, and the probe stops with 2, apart from 1, which
  // means failed checks.
  if (mkdir(gProbe.dir, 0700) != 0) {
    SysPerror("tarvo-probe: scratch directory");
    return 2;
  }
  // Runs first: it leaves descriptor 0 open on /dev/null, so no later open is given descriptor 0.
  ProbeClosedStandardInput();
  ProbeFiles();
  ProbeReadlink();
  ProbeFolders();
  ProbeStatfs();
  ProbeUser();
  ProbeMemory();
  ProbeShell();
  ProbeTerminal();
  ProbeSleep();
  ProbeOutput();
  ProbeStreams();
  // rmdir succeeds only if every probe removed the files it made.
  Check(rmdir(gProbe.dir) == 0, "scratch directory left empty");

  char line[80];
  FormatText(line, sizeof line, "tarvo-probe: %d checks, %d failed\n", gProbe.checks,
             gProbe.failures);
  SysPrintOut(line);
  return gProbe.failures == 0 ? 0 : 1;
}
