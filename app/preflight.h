// Whether a chosen image can start at all. The start script changes root into
// the image for good: a launcher that cannot run there leaves the receiver with
// no system. The hand-off and tarvo-check both ask this, and nothing else.
#pragma once

#include <cstddef>

// Room for every reason ImageCanStart gives.
inline constexpr size_t kPreflightReasonSize = 1024;
// Room for a path in PreflightFailure, where a longer one is cut; the check
// itself follows paths as long as the kernel does (4095 bytes).
inline constexpr size_t kPreflightPathSize = 1024;
// Room for the name of a processor, such as "x86-64" or "ELF machine 243".
inline constexpr size_t kPreflightMachineSize = 24;

// Room for what the pre-flight warns of in an image that can start.
inline constexpr int kMostPreflightWarnings = 4;

// Which file stopped the image: its folder, the launcher, a "#!" interpreter,
// a program loader, or the image's /bin/sh, which chroot runs the launcher with
// when the kernel cannot run it (a text file without "#!" line, say).
enum class PreflightRole { kFolder, kLauncher, kInterpreter, kLoader, kShell };

// What was wrong with that file, for callers that word it their own way (the
// TV's font draws fewer characters than a console shows).
enum class PreflightProblem {
  kNone,
  kMissing,
  kNotFolder,     // the image folder is something else
  kTooManyLinks,  // more than the kernel's 40 in all
  kLinksTooDeep,  // more than the kernel's 5 inside one another
  kLinkLoop,
  kTooLong,
  kUnreadable,
  kIsFolder,
  kNotRegular,
  kNoExecutePermission,
  kEmpty,
  // Neither script nor ELF: a launcher of binary data, a shell without "#!"
  // line, a loader that is no ELF program.
  kNotProgram,
  kNoInterpreterNamed,  // the shell's "#!" line names none
  kScriptAsInterpreter,
  // The interpreter, named with the carriage return of a Windows line end, is missing.
  kWindowsLineEnds,
  kDamagedHeader,
  kDamagedLoaderEntry,
  kLoaderTooLong,  // a loader name longer than the kernel's 4096 bytes
  kWrongMachine,   // built for another processor, which PreflightFailure::machine names
  kElfNotProgram,  // an ELF file that is no program: an object file (.o), a core dump
};

struct PreflightFailure {
  PreflightProblem problem;
  PreflightRole role;
  // The file as the chain names it ("/sbin/init", "/bin/sh", "/lib/ld.so.1"),
  // or the image folder as given; raw bytes, cut to fit.
  char path[kPreflightPathSize];
  // Where its links led, inside the image; "" when it was reached without one.
  char reached[kPreflightPathSize];
  int error;  // errno of a lookup, open or read that failed, else 0
  // For kWrongMachine the processor it is built for, as a user calls it; else "".
  char machine[kPreflightMachineSize];
};

// Whether the image whose folder is imageRoot can start on the DM7020
// (boxModel 1, launcher /sbin/init) or on another model (0, launcher /go).
// The launcher must resolve inside the image, as the kernel resolves it after
// chroot, to a regular file with an execute bit: a "#!" script whose
// interpreter is such an ELF program, or an ELF program for this receiver's
// processor (32-bit big-endian PowerPC), whose loader (if it names one) is such
// an ELF program too. A text file that the kernel cannot run (no "#!" line, an
// interpreter it refuses) chroot runs with the image's /bin/sh, which must then
// start as a launcher would. Only reads, through the platform seam.
// reason gets what is wrong, in printable ASCII, cut to reasonSize with "..."
// at the end, e.g. "/sbin/init -> /bin/busybox is missing inside the image";
// "" when the image can start. failure, when given, gets what stopped the image
// (problem kNone when it can start).
bool ImageCanStart(const char* imageRoot, int boxModel, char* reason, size_t reasonSize,
                   PreflightFailure* failure = nullptr);

// How files are judged where the receiver would see them otherwise.
struct PreflightOptions {
  // The image lies on a FAT file system, whose plain mount on the receiver makes
  // every file executable, whatever this machine's mount shows.
  bool everyFileExecutable = false;
};

// What may still go wrong with an image that can start, each in words like a
// reason's, e.g. "/go has no #! line; chroot runs it with the image's /bin/sh".
struct PreflightWarnings {
  int count;
  char texts[kMostPreflightWarnings][kPreflightReasonSize];
};

// The same check, with options, and with warnings (count 0 when the image
// cannot start) for tools that show them; the hand-off has no use for them.
bool ImageCanStart(const char* imageRoot, int boxModel, const PreflightOptions& options,
                   char* reason, size_t reasonSize, PreflightFailure* failure,
                   PreflightWarnings* warnings);

// text for a message line: printable ASCII as it is, a backslash or double
// quote behind a backslash, every other byte as \xHH; cut as reasons are.
void ShowText(const char* text, char* out, size_t size);
