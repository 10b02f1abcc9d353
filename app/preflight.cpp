#include "app/preflight.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// A path inside the image, with room for the link texts spliced into it.
constexpr size_t kPathSize = kPreflightPathSize;
// What the receiver's kernels (2.4, and 2.6.12 on the DM7020) allow in one
// lookup: 40 links in all, and a link reached while following another at most
// five deep.
constexpr int kMostLinks = 40;
constexpr int kMostNestedLinks = 5;
// The kernel decides how to run a file from its first 128 bytes and reads a
// "#!" line no further than byte 127.
constexpr size_t kHeadSize = 128;
constexpr size_t kScriptLineEnd = kHeadSize - 1;
constexpr uint32_t kProgramLoaderType = 3;  // PT_INTERP
// The kernel's own limits for the program header table and the loader's name.
constexpr uint64_t kMostProgramHeaderBytes = 65536;
constexpr uint64_t kMostLoaderNameBytes = 4096;

const char kMissing[] = "is missing inside the image";
const char kTooLong[] = "has too long a path to follow";
const char kUnreadable[] = "cannot be read";
const char kNotRegular[] = "is not a regular file";
const char kNotElf[] = "is not an ELF program";

// A text cut to its buffer; a cut one ends in "...", never inside an escape.
struct Text {
  char* at;
  size_t size;
  size_t length;
  bool cut;
  size_t ends[4];  // where the last four units ended
  int units;
};

Text TextIn(char* buffer, size_t size) {
  if (size > 0) buffer[0] = 0;
  return {buffer, size, 0, false, {0, 0, 0, 0}, 0};
}

void PutUnit(Text* t, const char* bytes, size_t count) {
  if (t->cut || t->length + count + 1 > t->size) {
    t->cut = true;
    return;
  }
  memcpy(t->at + t->length, bytes, count);
  t->length += count;
  t->at[t->length] = 0;
  t->ends[t->units++ % 4] = t->length;
}

void Put(Text* t, const char* words) {
  for (const char* p = words; *p != 0; p++) PutUnit(t, p, 1);
}

// Bytes from the image or the caller may be anything; a message shows them safely.
void PutShown(Text* t, const char* bytes) {
  for (const char* p = bytes; *p != 0; p++) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (c == '\\' || c == '"') {
      char unit[2] = {'\\', static_cast<char>(c)};
      PutUnit(t, unit, 2);
    } else if (c >= 0x20 && c < 0x7F) {
      PutUnit(t, p, 1);
    } else {
      const char* hex = "0123456789abcdef";
      char unit[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
      PutUnit(t, unit, 4);
    }
  }
}

// Units are at most four bytes, so one of the last four ends leaves room for "...".
void Finish(Text* t) {
  if (!t->cut || t->size == 0) return;
  size_t end = 0;
  for (int i = 0; i < 4 && i < t->units; i++) {
    size_t e = t->ends[i];
    if (e + 4 <= t->size && e > end) end = e;
  }
  if (t->size < 4) {
    t->at[0] = 0;
    return;
  }
  memcpy(t->at + end, "...", 4);
  t->length = end + 3;
}

bool Join(char* out, size_t size, const char* a, const char* b, const char* c = "") {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  if (la + lb + lc >= size) return false;
  memcpy(out, a, la);
  memcpy(out + la, b, lb);
  memcpy(out + la + lb, c, lc + 1);
  return true;
}

enum class Lookup { kFound, kMissing, kTooManyLinks, kTooLong, kUnreadable };

struct Found {
  char path[kPathSize];  // inside the image: the file reached, or the path looked for
  bool throughLink;
  SysFileStatus status;
  int error;  // errno when the lookup failed
};

size_t ComponentsFrom(const char* rest) {
  size_t n = 0;
  for (const char* p = rest; *p != 0; p++) {
    if (*p != '/' && (p == rest || p[-1] == '/')) n++;
  }
  return n;
}

// The path looked for when a component was not there: what was resolved, that
// component and what was still to come.
void NameMissing(Found* found, const char* candidate, const char* after) {
  while (*after == '/') after++;
  if (*after == 0 || !Join(found->path, sizeof found->path, candidate, "/", after)) {
    Join(found->path, sizeof found->path, candidate, "");
  }
}

// Looks path up inside the image as the kernel does after chroot: every
// component inside the image, an absolute link text from the image's root,
// ".." never above it, links as deep and as many as the kernel allows.
Lookup LookUp(const char* imageRoot, const char* path, Found* found) {
  char rest[kPathSize];
  char done[kPathSize] = "";  // resolved so far, without links; "" is the image's root
  char host[2 * kPathSize];
  found->throughLink = false;
  found->error = 0;
  if (!Join(rest, sizeof rest, path, "")) return Lookup::kTooLong;
  // For each link being followed: how many components come after its text.
  size_t nested[kMostNestedLinks];
  int depth = 0;
  int links = 0;
  size_t at = 0;
  for (;;) {
    while (rest[at] == '/') at++;
    if (rest[at] == 0) {
      // Ended on a folder: the root, or after "." or "..".
      Join(found->path, sizeof found->path, done[0] != 0 ? done : "/", "");
      if (!Join(host, sizeof host, imageRoot, done)) return Lookup::kTooLong;
      if (SysStat(host, &found->status) == 0) return Lookup::kFound;
      found->error = errno;
      return Lookup::kUnreadable;
    }
    size_t end = at;
    while (rest[end] != 0 && rest[end] != '/') end++;
    char component[kPathSize];
    memcpy(component, rest + at, end - at);
    component[end - at] = 0;
    const char* after = rest + end;
    size_t later = ComponentsFrom(after);
    while (depth > 0 && nested[depth - 1] > later) depth--;
    at = end;

    if (strcmp(component, ".") == 0) continue;
    if (strcmp(component, "..") == 0) {
      char* slash = strrchr(done, '/');
      if (slash != nullptr) *slash = 0;
      continue;
    }
    char candidate[kPathSize];
    if (!Join(candidate, sizeof candidate, done, "/", component) ||
        !Join(host, sizeof host, imageRoot, candidate)) {
      return Lookup::kTooLong;
    }
    SysFileStatus status;
    if (SysLstat(host, &status) != 0) {
      int error = errno;
      found->error = error;
      if (error == ENAMETOOLONG) return Lookup::kTooLong;
      NameMissing(found, candidate, after);
      return error == ENOENT || error == ENOTDIR ? Lookup::kMissing : Lookup::kUnreadable;
    }
    if (S_ISLNK(status.mode)) {
      if (++links > kMostLinks || depth >= kMostNestedLinks) return Lookup::kTooManyLinks;
      char target[kPathSize];
      ssize_t n = SysReadlink(host, target, sizeof target);
      if (n < 0) {
        found->error = errno;
        NameMissing(found, candidate, after);
        return Lookup::kUnreadable;
      }
      if (static_cast<size_t>(n) >= sizeof target - 1) return Lookup::kTooLong;
      if (n == 0) {
        NameMissing(found, candidate, after);
        return Lookup::kMissing;
      }
      char spliced[kPathSize];
      if (!Join(spliced, sizeof spliced, target, after)) return Lookup::kTooLong;
      memcpy(rest, spliced, strlen(spliced) + 1);
      at = 0;
      nested[depth++] = later;
      if (target[0] == '/') done[0] = 0;
      found->throughLink = true;
      continue;
    }
    bool more = later > 0 || *after == '/';
    if (more && !S_ISDIR(status.mode)) {
      NameMissing(found, candidate, after);
      return Lookup::kMissing;
    }
    memcpy(done, candidate, strlen(candidate) + 1);
    if (!more) {
      Join(found->path, sizeof found->path, done, "");
      found->status = status;
      return Lookup::kFound;
    }
  }
}

// count bytes at offset, all of them or false. Reading at an offset keeps a table
// at the far end of a large file as cheap as one at its start.
bool ReadAt(int fd, uint64_t offset, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    if (offset + got > static_cast<uint64_t>(INT64_MAX)) return false;
    ssize_t n = SysReadAt(fd, out + got, count - got, static_cast<int64_t>(offset + got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

uint64_t Field(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v = (v << 8) | p[bigEndian ? i : bytes - 1 - i];
  return v;
}

enum class Elf {
  kProgram,
  kNotProgram,
  kWrongMachine,
  kDamaged,
  kDamagedLoaderEntry,
  kLoaderTooLong
};

constexpr uint32_t kRelocatable = 1;  // ET_REL: an object file
constexpr uint32_t kCoreDump = 4;     // ET_CORE
constexpr uint32_t kPowerPc = 20;     // EM_PPC

// What a user calls the processor an ELF file is built for.
void NameMachine(uint32_t machine, bool wide, bool big, char* name, size_t size) {
  const char* known = nullptr;
  switch (machine) {
    case 3:
      known = "x86";
      break;
    case 62:
      known = "x86-64";
      break;
    case 40:
      known = "ARM";
      break;
    case 183:
      known = "AArch64";
      break;
    case 8:
    case 10:
      known = "MIPS";
      break;
    case 21:
      known = "64-bit PowerPC";
      break;
    case kPowerPc:
      known = wide ? "64-bit PowerPC" : !big ? "little-endian PowerPC" : nullptr;
      break;
    case 42:
      known = "SH";
      break;
  }
  Text t = TextIn(name, size);
  if (known != nullptr) {
    Put(&t, known);
    return;
  }
  Put(&t, "ELF machine ");
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + machine % 10);
    machine /= 10;
  } while (machine > 0);
  while (n > 0) PutUnit(&t, &digits[--n], 1);
}

// Whether an ELF file is a program the receiver's kernel runs: a 32-bit
// big-endian PowerPC executable or shared object, checked in the kernel's
// order. loader gets the name of its loader, "" when it names none; every
// offset and size is checked against the file before it is read.
Elf ReadElf(int fd, const uint8_t* head, size_t headLength, uint64_t size, char* loader,
            size_t loaderSize, uint32_t* type, char* machine, size_t machineSize) {
  loader[0] = 0;
  if (headLength < 20) return Elf::kDamaged;
  uint8_t elfClass = head[4];
  uint8_t data = head[5];
  if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2)) return Elf::kDamaged;
  bool big = data == 2;
  *type = static_cast<uint32_t>(Field(head + 16, 2, big));
  if (*type != 2 && *type != 3) return Elf::kNotProgram;  // ET_EXEC, ET_DYN
  uint32_t arch = static_cast<uint32_t>(Field(head + 18, 2, big));
  if (arch != kPowerPc || elfClass != 1 || !big) {
    NameMachine(arch, elfClass == 2, big, machine, machineSize);
    return Elf::kWrongMachine;
  }
  if (headLength < 52) return Elf::kDamaged;
  uint64_t tableAt = Field(head + 28, 4, big);
  uint64_t entrySize = Field(head + 42, 2, big);
  uint64_t entries = Field(head + 44, 2, big);
  if (entrySize != 32 || entries == 0) return Elf::kDamaged;
  uint64_t tableSize = entries * entrySize;
  if (tableSize > kMostProgramHeaderBytes || tableAt > size || tableSize > size - tableAt) {
    return Elf::kDamaged;
  }

  bool readWhole = true;
  bool named = false;
  uint64_t nameAt = 0, nameSize = 0;
  uint8_t entry[32];
  for (uint64_t i = 0; i < entries && readWhole; i++) {
    readWhole = ReadAt(fd, tableAt + i * entrySize, entry, sizeof entry);
    if (!readWhole || Field(entry, 4, big) != kProgramLoaderType) continue;
    // The kernel takes the first loader entry.
    nameAt = Field(entry + 4, 4, big);
    nameSize = Field(entry + 16, 4, big);
    named = true;
    break;
  }
  if (!readWhole) return Elf::kDamaged;
  if (!named) return Elf::kProgram;
  if (nameSize > kMostLoaderNameBytes) return Elf::kLoaderTooLong;
  if (nameSize < 2 || nameAt > size || nameSize > size - nameAt) return Elf::kDamagedLoaderEntry;
  if (nameSize > loaderSize) return Elf::kLoaderTooLong;
  bool read = ReadAt(fd, nameAt, reinterpret_cast<uint8_t*>(loader), nameSize);
  // The name ends at its first zero byte, which the entry must hold.
  if (!read || memchr(loader, 0, nameSize) == nullptr || loader[0] == 0) {
    loader[0] = 0;
    return Elf::kDamagedLoaderEntry;
  }
  return Elf::kProgram;
}

// The interpreter of a "#!" line as the kernel reads it: the line ends at a
// line feed or at byte 127, the name is its first word after blanks and ends
// at a blank or a zero byte. A carriage return is part of the name.
void ScriptInterpreter(const uint8_t* head, size_t length, char* name) {
  size_t end = length < kScriptLineEnd ? length : kScriptLineEnd;
  size_t i = 2;
  while (i < end && (head[i] == ' ' || head[i] == '\t')) i++;
  size_t n = 0;
  while (i < end && head[i] != ' ' && head[i] != '\t' && head[i] != '\n' && head[i] != 0) {
    name[n++] = static_cast<char>(head[i++]);
  }
  name[n] = 0;
}

enum class Role { kLauncher, kInterpreter, kLoader };

// The reason as it grows: each file of the chain, then what is wrong.
struct Chain {
  Text text;
  bool linked;  // a file after the first was named
  PreflightFailure* failure;
};

void CopyCut(char* out, const char* text) {
  size_t n = strnlen(text, kPreflightPathSize - 1);
  memcpy(out, text, n);
  out[n] = 0;
}

// The file being checked, for the failure that may follow.
void Checking(Chain* c, PreflightRole role, const char* path, const char* reached, int error) {
  c->failure->role = role;
  CopyCut(c->failure->path, path);
  CopyCut(c->failure->reached, reached);
  c->failure->error = error;
  c->failure->machine[0] = 0;
}

bool Problem(Chain* c, PreflightProblem problem, const char* what) {
  c->failure->problem = problem;
  Put(&c->text, c->linked ? ", which " : " ");
  Put(&c->text, what);
  return false;
}

void Needs(Chain* c, const char* what) {
  Put(&c->text, c->linked ? ", which needs the " : " needs the ");
  Put(&c->text, what);
  c->linked = true;
}

// Checks what an opened file of the chain holds; *next gets the file it needs in turn.
bool CheckContent(int fd, const SysFileStatus& opened, Role role, Chain* c, char* next,
                  Role* nextRole) {
  if ((opened.mode & S_IFMT) != S_IFREG)
    return Problem(c, PreflightProblem::kNotRegular, kNotRegular);
  uint8_t head[kHeadSize];
  size_t length = 0;
  while (length < sizeof head) {
    ssize_t n = SysReadAt(fd, head + length, sizeof head - length, static_cast<int64_t>(length));
    if (n <= 0) {
      if (n < 0) c->failure->error = errno;
      break;
    }
    length += static_cast<size_t>(n);
  }
  if (length == 0) {
    if (opened.size == 0) return Problem(c, PreflightProblem::kEmpty, "is empty");
    return Problem(c, PreflightProblem::kUnreadable, kUnreadable);
  }

  if (length >= 2 && head[0] == '#' && head[1] == '!') {
    // The receiver's kernels run no script as the interpreter of another.
    if (role == Role::kInterpreter) {
      return Problem(c, PreflightProblem::kScriptAsInterpreter,
                     "is a script too, and the kernel runs no script as an interpreter");
    }
    if (role == Role::kLoader) return Problem(c, PreflightProblem::kNotProgram, kNotElf);
    ScriptInterpreter(head, length, next);
    if (next[0] == 0) {
      return Problem(c, PreflightProblem::kNoInterpreterNamed, "names no interpreter after #!");
    }
    Needs(c, "interpreter ");
    *nextRole = Role::kInterpreter;
    return true;
  }
  if (length < 4 || memcmp(head,
                           "\x7f"
                           "ELF",
                           4) != 0) {
    return Problem(c, PreflightProblem::kNotProgram,
                   role == Role::kLoader ? kNotElf : "is neither a script nor an ELF program");
  }
  uint64_t size = opened.size > 0 ? static_cast<uint64_t>(opened.size) : 0;
  char loader[kPathSize];
  uint32_t type = 0;
  char machine[kPreflightMachineSize];
  Elf elf = ReadElf(fd, head, length, size, loader, sizeof loader, &type, machine, sizeof machine);
  if (elf == Elf::kDamaged) {
    return Problem(c, PreflightProblem::kDamagedHeader, "has a damaged ELF header");
  }
  if (elf == Elf::kNotProgram) {
    return Problem(c, PreflightProblem::kElfNotProgram,
                   type == kRelocatable ? "is an object file (.o), not a program"
                   : type == kCoreDump  ? "is a core dump, not a program"
                                        : "is an ELF file but not a program");
  }
  if (elf == Elf::kWrongMachine) {
    memcpy(c->failure->machine, machine, sizeof machine);
    c->failure->problem = PreflightProblem::kWrongMachine;
    Put(&c->text, c->linked ? ", which is built for " : " is built for ");
    Put(&c->text, machine);
    Put(&c->text, ", not for this receiver's 32-bit PowerPC");
    return false;
  }
  // The kernel loads a loader as it is, never minding a loader entry of its own.
  if (role == Role::kLoader) return true;
  if (elf == Elf::kDamagedLoaderEntry) {
    return Problem(c, PreflightProblem::kDamagedLoaderEntry, "has a damaged loader entry");
  }
  if (elf == Elf::kLoaderTooLong) {
    return Problem(c, PreflightProblem::kLoaderTooLong, "names a loader too long to follow");
  }
  if (loader[0] == 0) return true;
  memcpy(next, loader, strlen(loader) + 1);
  Needs(c, "loader ");
  *nextRole = Role::kLoader;
  return true;
}

// Checks one file of the chain; *next gets the file it needs in turn ("" for none).
bool CheckFile(const char* imageRoot, const char* path, Role role, Chain* c, char* next,
               Role* nextRole) {
  next[0] = 0;
  Found found;
  Lookup lookup = LookUp(imageRoot, path, &found);
  PutShown(&c->text, path);
  bool showReached = found.throughLink && (lookup == Lookup::kFound || lookup == Lookup::kMissing);
  if (showReached) {
    Put(&c->text, " -> ");
    PutShown(&c->text, found.path);
  }
  PreflightRole shownRole = role == Role::kLauncher      ? PreflightRole::kLauncher
                            : role == Role::kInterpreter ? PreflightRole::kInterpreter
                                                         : PreflightRole::kLoader;
  Checking(c, shownRole, path, showReached ? found.path : "", found.error);
  switch (lookup) {
    case Lookup::kFound:
      break;
    case Lookup::kMissing:
      return Problem(c, PreflightProblem::kMissing, kMissing);
    case Lookup::kTooManyLinks:
      return Problem(c, PreflightProblem::kTooManyLinks, "leads through too many links");
    case Lookup::kTooLong:
      return Problem(c, PreflightProblem::kTooLong, kTooLong);
    case Lookup::kUnreadable:
      return Problem(c, PreflightProblem::kUnreadable, kUnreadable);
  }
  uint32_t type = found.status.mode & S_IFMT;
  if (type == S_IFDIR) return Problem(c, PreflightProblem::kIsFolder, "is a folder, not a program");
  if (type != S_IFREG) return Problem(c, PreflightProblem::kNotRegular, kNotRegular);
  if ((found.status.mode & 0111) == 0) {
    return Problem(c, PreflightProblem::kNoExecutePermission, "has no execute permission");
  }

  char host[2 * kPathSize];
  if (!Join(host, sizeof host, imageRoot, found.path)) {
    return Problem(c, PreflightProblem::kTooLong, kTooLong);
  }
  // Non-blocking, so that a file swapped for a FIFO since cannot hold the boot.
  int fd = SysOpen(host, O_RDONLY | O_NONBLOCK);
  SysFileStatus opened;
  if (fd < 0 || SysFstat(fd, &opened) != 0) {
    c->failure->error = errno;
    if (fd >= 0) SysClose(fd);
    return Problem(c, PreflightProblem::kUnreadable, kUnreadable);
  }
  bool fine = CheckContent(fd, opened, role, c, next, nextRole);
  SysClose(fd);
  return fine;
}

}  // namespace

bool ImageCanStart(const char* imageRoot, int boxModel, char* reason, size_t reasonSize,
                   PreflightFailure* failure) {
  PreflightFailure unused;
  if (failure == nullptr) failure = &unused;
  Chain c = {TextIn(reason, reasonSize), false, failure};
  Checking(&c, PreflightRole::kFolder, imageRoot, "", 0);
  failure->problem = PreflightProblem::kNone;
  SysFileStatus status;
  if (SysStat(imageRoot, &status) != 0) {
    failure->error = errno;
    bool missing = errno == ENOENT || errno == ENOTDIR;
    failure->problem = missing ? PreflightProblem::kMissing : PreflightProblem::kUnreadable;
    PutShown(&c.text, imageRoot);
    Put(&c.text, missing ? " is missing" : " cannot be read");
    Finish(&c.text);
    return false;
  }
  if (!S_ISDIR(status.mode)) {
    failure->problem = PreflightProblem::kNotFolder;
    PutShown(&c.text, imageRoot);
    Put(&c.text, " is not a folder");
    Finish(&c.text);
    return false;
  }
  // "chroot IMAGE ../go" starts in the image's root, where ".." is the root.
  char path[kPathSize];
  Join(path, sizeof path, boxModel == 1 ? "/sbin/init" : "/go", "");
  Role role = Role::kLauncher;
  for (;;) {
    char next[kPathSize];
    Role nextRole = role;
    if (!CheckFile(imageRoot, path, role, &c, next, &nextRole)) {
      Finish(&c.text);
      return false;
    }
    if (next[0] == 0) break;
    memcpy(path, next, strlen(next) + 1);
    role = nextRole;
  }
  if (reasonSize > 0) reason[0] = 0;
  Checking(&c, PreflightRole::kFolder, "", "", 0);
  return true;
}

void ShowText(const char* text, char* out, size_t size) {
  Text t = TextIn(out, size);
  PutShown(&t, text);
  Finish(&t);
}
