// Whether a chosen image can start at all. The start script changes root into
// the image for good: a launcher that cannot run there leaves the receiver with
// no system. The hand-off and tarvo-check both ask this, and nothing else.
#pragma once

#include <cstddef>

// Room for every reason ImageCanStart gives.
inline constexpr size_t kPreflightReasonSize = 1024;
// Room for a path inside the image.
inline constexpr size_t kPreflightPathSize = 1024;
// Room for the name of a processor, such as "x86-64" or "ELF machine 243".
inline constexpr size_t kPreflightMachineSize = 24;

// Which file stopped the image: its folder, the launcher, the launcher's "#!"
// interpreter, or a program loader.
enum class PreflightRole { kFolder, kLauncher, kInterpreter, kLoader };

// What was wrong with that file, for callers that word it their own way (the
// TV's font draws fewer characters than a console shows).
enum class PreflightProblem {
  kNone,
  kMissing,
  kNotFolder,  // the image folder is something else
  kTooManyLinks,
  kTooLong,
  kUnreadable,
  kIsFolder,
  kNotRegular,
  kNoExecutePermission,
  kEmpty,
  kNotProgram,  // neither script nor ELF; for a loader: no ELF program
  kNoInterpreterNamed,
  kScriptAsInterpreter,
  kDamagedHeader,
  kDamagedLoaderEntry,
  kLoaderTooLong,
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
// an ELF program too. Only reads, through the platform seam.
// reason gets what is wrong, in printable ASCII, cut to reasonSize with "..."
// at the end, e.g. "/sbin/init -> /bin/busybox is missing inside the image";
// "" when the image can start. failure, when given, gets what stopped the image
// (problem kNone when it can start).
bool ImageCanStart(const char* imageRoot, int boxModel, char* reason, size_t reasonSize,
                   PreflightFailure* failure = nullptr);

// text for a message line: printable ASCII as it is, a backslash or double
// quote behind a backslash, every other byte as \xHH; cut as reasons are.
void ShowText(const char* text, char* out, size_t size);
