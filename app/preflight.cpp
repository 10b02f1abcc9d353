#include "app/preflight.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/path_lookup.h"
#include "platform/platform.h"

namespace {

// The longest path and loader name the kernel follows, with the terminating zero.
constexpr size_t kPathSize = kKernelPathSize;
// The kernel decides how to run a file from its first 128 bytes and reads a
// "#!" line no further than byte 127.
constexpr size_t kHeadSize = 128;
constexpr size_t kScriptLineEnd = kHeadSize - 1;
constexpr uint32_t kProgramLoaderType = 3;  // PT_INTERP
// The kernel's own limits for the program header table and the loader's name.
constexpr uint64_t kMostProgramHeaderBytes = 65536;
constexpr uint64_t kMostLoaderNameBytes = kPathSize;

const char kMissing[] = "is missing inside the image";
const char kTooLong[] = "has too long a path to follow";
const char kUnreadable[] = "cannot be read";
const char kNotRegular[] = "is not a regular file";
const char kNotElf[] = "is not an ELF program";
const char kNeither[] = "is neither a script nor an ELF program";
const char kShell[] = "/bin/sh";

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

// Inside the image, as after chroot: every path under the image's folder.
bool InsideImage(const void* imageRoot, const char* path, char* out, size_t size) {
  return JoinPath(out, size, static_cast<const char*>(imageRoot), path);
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

// A "#!" line as the kernel reads it: the line ends at a line feed or at byte
// 127, blanks and tabs at its end are dropped, the interpreter is the first
// word after blanks, ending at a blank or a zero byte, and whatever follows the
// blanks after it is one argument. A carriage return is part of a word.
struct ScriptLine {
  char interpreter[kHeadSize];
  char argument[kHeadSize];
};

void ReadScriptLine(const uint8_t* head, size_t length, ScriptLine* line) {
  size_t end = length < kScriptLineEnd ? length : kScriptLineEnd;
  const void* feed = memchr(head, '\n', end);
  if (feed != nullptr) end = static_cast<size_t>(static_cast<const uint8_t*>(feed) - head);
  while (end > 2 && (head[end - 1] == ' ' || head[end - 1] == '\t')) end--;
  size_t i = 2;
  while (i < end && (head[i] == ' ' || head[i] == '\t')) i++;
  size_t n = 0;
  while (i < end && head[i] != ' ' && head[i] != '\t' && head[i] != 0) {
    line->interpreter[n++] = static_cast<char>(head[i++]);
  }
  line->interpreter[n] = 0;
  while (i < end && (head[i] == ' ' || head[i] == '\t')) i++;
  n = 0;
  while (i < end && head[i] != 0) line->argument[n++] = static_cast<char>(head[i++]);
  line->argument[n] = 0;
}

bool EndsInCarriageReturn(const char* text) {
  size_t n = strlen(text);
  return n > 0 && text[n - 1] == '\r';
}

// How a file of the chain turned out.
enum class Verdict {
  kRuns,
  kRefused,
  // execve answers ENOEXEC: the kernel runs neither the file nor its interpreter.
  // chroot's execvp then runs the launcher with the image's /bin/sh.
  kNotRunByKernel,
};

// The check as it goes: the reason grows by each file of the chain, then what
// is wrong.
struct Chain {
  const char* imageRoot;
  bool everyFileExecutable;
  Text reason;
  // The same words up to a fall-back to /bin/sh, for the warning it gets.
  Text note;
  bool noting;
  bool linked;          // a file after the first was named
  bool launcherBinary;  // a zero byte in the launcher's first block: no shell runs it
  PreflightFailure* failure;
  PreflightWarnings* warnings;
  PathLookupWork* work;
};

void Say(Chain* c, const char* words) {
  Put(&c->reason, words);
  if (c->noting) Put(&c->note, words);
}

void SayShown(Chain* c, const char* bytes) {
  PutShown(&c->reason, bytes);
  if (c->noting) PutShown(&c->note, bytes);
}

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

void Problem(Chain* c, PreflightProblem problem, const char* what) {
  c->failure->problem = problem;
  Say(c, c->linked ? ", which " : " ");
  Say(c, what);
}

Verdict Refused(Chain* c, PreflightProblem problem, const char* what) {
  Problem(c, problem, what);
  return Verdict::kRefused;
}

// A problem that makes execve answer ENOEXEC, where the role lets chroot go on with /bin/sh.
Verdict NotRun(Chain* c, PreflightProblem problem, const char* what) {
  Problem(c, problem, what);
  return Verdict::kNotRunByKernel;
}

void Needs(Chain* c, const char* what) {
  Say(c, c->linked ? ", which " : " ");
  Say(c, what);
  c->linked = true;
}

bool AddWarning(Chain* c, Text* t) {
  if (c->warnings == nullptr || c->warnings->count >= kMostPreflightWarnings) return false;
  *t = TextIn(c->warnings->texts[c->warnings->count++], kPreflightReasonSize);
  return true;
}

// Text that PutShown wrote, unit by unit, so that a cut never splits an escape.
void PutAgain(Text* t, const char* shown) {
  for (const char* p = shown; *p != 0;) {
    size_t n = p[0] != '\\' ? 1 : p[1] == 'x' ? 4 : 2;
    n = strnlen(p, n);
    PutUnit(t, p, n);
    p += n;
  }
}

// A "#!" line whose argument ends in a carriage return passes the kernel, but a
// shell stops at once on the option it gets ("-e\r": illegal option).
void WarnOfArgument(Chain* c, const char* path, const ScriptLine& line) {
  Text t;
  if (!EndsInCarriageReturn(line.argument) || !AddWarning(c, &t)) return;
  PutShown(&t, path);
  Put(&t, " has Windows line ends: its #! line gives ");
  PutShown(&t, line.interpreter);
  Put(&t, " the argument \"");
  PutShown(&t, line.argument);
  Put(&t, "\", and a shell stops at once on that (illegal option)");
  Finish(&t);
}

// Says what is wrong with an ELF file, if anything, and how the kernel takes it.
Verdict ElfProblem(Chain* c, Elf elf, uint32_t type, const char* machine, PreflightRole role) {
  switch (elf) {
    case Elf::kProgram:
      return Verdict::kRuns;
    case Elf::kDamaged:
      return NotRun(c, PreflightProblem::kDamagedHeader, "has a damaged ELF header");
    case Elf::kNotProgram:
      return NotRun(c, PreflightProblem::kElfNotProgram,
                    type == kRelocatable ? "is an object file (.o), not a program"
                    : type == kCoreDump  ? "is a core dump, not a program"
                                         : "is an ELF file but not a program");
    case Elf::kWrongMachine:
      c->failure->problem = PreflightProblem::kWrongMachine;
      CopyCut(c->failure->machine, machine);
      Say(c, c->linked ? ", which is built for " : " is built for ");
      Say(c, machine);
      Say(c, ", not for this receiver's 32-bit PowerPC");
      return Verdict::kNotRunByKernel;
    case Elf::kDamagedLoaderEntry:
    case Elf::kLoaderTooLong:
      // The kernel loads a loader as it is, never minding a loader entry of its own.
      if (role == PreflightRole::kLoader) return Verdict::kRuns;
      if (elf == Elf::kLoaderTooLong) {
        return Refused(c, PreflightProblem::kLoaderTooLong,
                       "names a program loader (PT_INTERP) longer than the kernel's 4096 bytes");
      }
      return Refused(c, PreflightProblem::kDamagedLoaderEntry,
                     "has a damaged program loader entry (PT_INTERP)");
  }
  return Verdict::kRefused;
}

// Checks what an opened file of the chain holds; next gets the file it needs in
// turn, "" for none.
Verdict CheckContent(Chain* c, int fd, const SysFileStatus& opened, const char* path,
                     PreflightRole role, char* next, PreflightRole* nextRole) {
  using P = PreflightProblem;
  using R = PreflightRole;
  if ((opened.mode & S_IFMT) != S_IFREG) return Refused(c, P::kNotRegular, kNotRegular);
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
    if (opened.size != 0) return Refused(c, P::kUnreadable, kUnreadable);
    // The kernel answers ENOEXEC; a shell would run nothing, and the image's init
    // would end at once.
    return role == R::kInterpreter ? NotRun(c, P::kEmpty, "is empty")
                                   : Refused(c, P::kEmpty, "is empty");
  }
  bool binary = memchr(head, 0, length) != nullptr;
  if (role == R::kLauncher) c->launcherBinary = binary;

  if (length >= 2 && head[0] == '#' && head[1] == '!') {
    // The receivers' kernels run no script as the interpreter of another.
    if (role == R::kInterpreter) {
      return NotRun(c, P::kScriptAsInterpreter,
                    "is a script too, and the kernel runs no script as an interpreter");
    }
    if (role == R::kLoader) return Refused(c, P::kNotProgram, kNotElf);
    ScriptLine line;
    ReadScriptLine(head, length, &line);
    if (line.interpreter[0] == 0) {
      return role == R::kLauncher
                 ? NotRun(c, P::kNoInterpreterNamed, "names no interpreter after #!")
                 : Refused(c, P::kNoInterpreterNamed, "names no interpreter after #!");
    }
    WarnOfArgument(c, path, line);
    Needs(c, EndsInCarriageReturn(line.interpreter)
                 ? "has Windows line ends and needs the interpreter "
                 : "needs the interpreter ");
    memcpy(next, line.interpreter, strlen(line.interpreter) + 1);
    *nextRole = R::kInterpreter;
    return Verdict::kRuns;
  }
  if (length < 4 || memcmp(head,
                           "\x7f"
                           "ELF",
                           4) != 0) {
    if (role == R::kLoader) return Refused(c, P::kNotProgram, kNotElf);
    if (role == R::kInterpreter) return NotRun(c, P::kNotProgram, kNeither);
    bool marked = length >= 5 && memcmp(head, "\xef\xbb\xbf#!", 5) == 0;
    const char* why = marked ? "begins with a UTF-8 byte-order mark, so the kernel sees no #! line"
                             : "has no #! line";
    if (role == R::kShell) return Refused(c, P::kNotProgram, marked ? why : kNeither);
    // The shell runs text; binary data it refuses.
    if (binary) {
      return Refused(c, P::kNotProgram,
                     "is neither a script nor an ELF program, and holds binary data no shell runs");
    }
    return NotRun(c, P::kNotProgram, why);
  }
  uint64_t size = opened.size > 0 ? static_cast<uint64_t>(opened.size) : 0;
  uint32_t type = 0;
  char machine[kPreflightMachineSize];
  Elf elf = ReadElf(fd, head, length, size, next, kPathSize, &type, machine, sizeof machine);
  Verdict v = ElfProblem(c, elf, type, machine, role);
  if (v == Verdict::kNotRunByKernel && role != R::kInterpreter) {
    // An ELF file is binary data to a shell.
    v = Verdict::kRefused;
  }
  if (v != Verdict::kRuns || role == R::kLoader || next[0] == 0) {
    next[0] = 0;
    return v;
  }
  Needs(c, "needs the program loader (PT_INTERP) ");
  *nextRole = R::kLoader;
  return Verdict::kRuns;
}

// Checks one file of the chain; next gets the file it needs in turn, "" for none.
Verdict CheckFile(Chain* c, const char* path, PreflightRole role, char* next,
                  PreflightRole* nextRole) {
  using P = PreflightProblem;
  next[0] = 0;
  PathFound found;
  PathLookup lookup = LookUpPath(path, {InsideImage, c->imageRoot}, &found, c->work);
  SayShown(c, path);
  bool showReached =
      found.throughLink && (lookup == PathLookup::kFound || lookup == PathLookup::kMissing);
  if (showReached) {
    Say(c, " -> ");
    SayShown(c, found.path);
  }
  Checking(c, role, path, showReached ? found.path : "", found.error);
  switch (lookup) {
    case PathLookup::kFound:
      break;
    case PathLookup::kMissing:
      return Refused(c, P::kMissing, kMissing);
    case PathLookup::kLoop:
      return Refused(c, P::kLinkLoop, "leads through a loop of links");
    case PathLookup::kTooDeep:
      return Refused(c, P::kLinksTooDeep,
                     "leads through more than 5 links inside one another, the kernel's limit");
    case PathLookup::kTooManyLinks:
      return Refused(c, P::kTooManyLinks, "leads through more than 40 links, the kernel's limit");
    case PathLookup::kTooLong:
      return Refused(c, P::kTooLong, kTooLong);
    case PathLookup::kUnreadable:
    case PathLookup::kOutside:  // never: every path lies inside the image
      return Refused(c, P::kUnreadable, kUnreadable);
  }
  uint32_t type = found.status.mode & S_IFMT;
  if (type == S_IFDIR) return Refused(c, P::kIsFolder, "is a folder, not a program");
  if (type != S_IFREG) return Refused(c, P::kNotRegular, kNotRegular);
  // Root may run a file with any execute bit.
  if ((found.status.mode & 0111) == 0 && !c->everyFileExecutable) {
    return Refused(c, P::kNoExecutePermission, "has no execute permission");
  }

  char* host = c->work->local;
  if (!JoinPath(host, sizeof c->work->local, c->imageRoot, found.path)) {
    return Refused(c, P::kTooLong, kTooLong);
  }
  // Non-blocking, so that a file swapped for a FIFO since cannot hold the boot.
  int fd = SysOpen(host, O_RDONLY | O_NONBLOCK);
  SysFileStatus opened;
  if (fd < 0 || SysFstat(fd, &opened) != 0) {
    c->failure->error = errno;
    if (fd >= 0) SysClose(fd);
    return Refused(c, P::kUnreadable, kUnreadable);
  }
  Verdict v = CheckContent(c, fd, opened, path, role, next, nextRole);
  SysClose(fd);
  return v;
}

// Checks a file the kernel is asked to run, and what it needs in turn: an
// interpreter, a program loader.
Verdict CheckChain(Chain* c, const char* first, PreflightRole role) {
  char path[kPathSize];
  JoinPath(path, sizeof path, first, "");
  for (;;) {
    char next[kPathSize];
    PreflightRole nextRole = role;
    Verdict v = CheckFile(c, path, role, next, &nextRole);
    if (v != Verdict::kRuns) {
      // The interpreter named with the carriage return of a Windows line end.
      if (v == Verdict::kRefused && role == PreflightRole::kInterpreter &&
          c->failure->problem == PreflightProblem::kMissing && EndsInCarriageReturn(path)) {
        c->failure->problem = PreflightProblem::kWindowsLineEnds;
      }
      return v;
    }
    if (next[0] == 0) return Verdict::kRuns;
    memcpy(path, next, strlen(next) + 1);
    role = nextRole;
  }
}

bool Judge(Chain* c, int boxModel) {
  const char* launcher = boxModel == 1 ? "/sbin/init" : "/go";
  Verdict v = CheckChain(c, launcher, PreflightRole::kLauncher);
  if (v == Verdict::kRuns) return true;
  if (v == Verdict::kRefused || c->launcherBinary) return false;

  // chroot runs the launcher with execvp, which, when the kernel answers
  // ENOEXEC, runs it with /bin/sh, found inside the new root. That shell is
  // run as the launcher would have been, with no second fall-back.
  bool viaInterpreter = c->failure->role != PreflightRole::kLauncher;
  c->noting = false;
  if (c->warnings != nullptr) c->warnings->count = 0;
  if (viaInterpreter) {
    Say(c, ", so chroot runs ");
    Say(c, launcher);
    Say(c, " with the image's ");
  } else {
    Say(c, ", so chroot runs it with the image's ");
  }
  c->linked = true;
  Text t;
  if (AddWarning(c, &t)) {
    Finish(&c->note);
    PutAgain(&t, c->note.at);
    Put(&t, viaInterpreter ? "; chroot runs " : "; chroot runs it");
    if (viaInterpreter) Put(&t, launcher);
    Put(&t, " with the image's /bin/sh");
    Finish(&t);
  }
  return CheckChain(c, kShell, PreflightRole::kShell) == Verdict::kRuns;
}

}  // namespace

bool ImageCanStart(const char* imageRoot, int boxModel, char* reason, size_t reasonSize,
                   PreflightFailure* failure) {
  return ImageCanStart(imageRoot, boxModel, {}, reason, reasonSize, failure, nullptr);
}

bool ImageCanStart(const char* imageRoot, int boxModel, const PreflightOptions& options,
                   char* reason, size_t reasonSize, PreflightFailure* failure,
                   PreflightWarnings* warnings) {
  PreflightFailure unused;
  if (failure == nullptr) failure = &unused;
  char note[kPreflightReasonSize];
  PathLookupWork work;
  Chain c = {imageRoot,
             options.everyFileExecutable,
             TextIn(reason, reasonSize),
             TextIn(note, sizeof note),
             true,
             false,
             false,
             failure,
             warnings,
             &work};
  if (warnings != nullptr) warnings->count = 0;
  Checking(&c, PreflightRole::kFolder, imageRoot, "", 0);
  failure->problem = PreflightProblem::kNone;
  SysFileStatus status;
  if (SysStat(imageRoot, &status) != 0) {
    int error = errno;
    failure->error = error;
    bool missing = error == ENOENT || error == ENOTDIR;
    failure->problem = missing          ? PreflightProblem::kMissing
                       : error == ELOOP ? PreflightProblem::kTooManyLinks
                                        : PreflightProblem::kUnreadable;
    PutShown(&c.reason, imageRoot);
    Put(&c.reason, missing          ? " is missing"
                   : error == ELOOP ? " leads through more links than the kernel follows"
                                    : " cannot be read");
    Finish(&c.reason);
    return false;
  }
  if (!S_ISDIR(status.mode)) {
    failure->problem = PreflightProblem::kNotFolder;
    PutShown(&c.reason, imageRoot);
    Put(&c.reason, " is not a folder");
    Finish(&c.reason);
    return false;
  }
  if (!Judge(&c, boxModel)) {
    Finish(&c.reason);
    if (warnings != nullptr) warnings->count = 0;
    return false;
  }
  if (reasonSize > 0) reason[0] = 0;
  Checking(&c, PreflightRole::kFolder, "", "", 0);
  failure->problem = PreflightProblem::kNone;
  return true;
}

void ShowText(const char* text, char* out, size_t size) {
  Text t = TextIn(out, size);
  PutShown(&t, text);
  Finish(&t);
}
