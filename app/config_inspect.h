// The configuration file as tarvo reads it: the settings a boot ends up with,
// and what in the file silently makes them differ from what it seems to say.
// tarvo-config and tarvo-check report it. The reading is ConfigLoad's own
// (ConfigRead), so the settings are always the ones a boot takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/config.h"

// Each warning has a stable name for scripts (ConfigWarningName) and a stable
// short text (ConfigWarningText). Lines count from 1.
enum class ConfigWarningCode : uint8_t {
  kMissing,          // "missing": no file; the defaults
  kUnreadable,       // "unreadable": the file does not open; the defaults
  kEmpty,            // "empty": not even a first line; the defaults
  kCarriageReturns,  // "carriage-returns": line 1 ends in one, so the whole file is ignored
  kVersion,          // "version": line 1 is not 1.9 (carriage returns aside); ignored too
  kCarriageReturn,   // "carriage-return": a line of a file that counts ends in one (kept)
  kControlByte,      // "control-byte": a tab or other byte of value 10 or less ends the value
  kCut,              // "cut": a value longer than its field or than a line is read
  kNotYesOrNo,       // "not-yes-or-no": line 4 or 5 other than yes or no, read as yes
  kShort,            // "short": the file ends before line 8 (line: the last there)
  kNfsOption,        // "nfs-option": server or address begins with -, so no NFS
  kImageNotListed,   // "image-not-listed": image name over 27 characters, never in the menu
};

struct ConfigWarning {
  ConfigWarningCode code;
  int line;  // the line it is about; 0 for the whole file
};

inline constexpr int kConfigMostWarnings = 32;
// Room for every text ConfigWarningText gives, terminator included.
inline constexpr size_t kConfigWarningTextSize = 192;

struct ConfigInspection {
  BootSettings settings;  // what tarvo reads, the defaults when the file does not count
  bool defaults;          // the file does not count: missing, unreadable, empty or ignored
  int warningCount;
  ConfigWarning warnings[kConfigMostWarnings];  // file first, then by line
};

// Inspects the file at path, through the platform seam; only reads.
void ConfigInspect(const char* path, ConfigInspection* out);
// The same for a file's bytes in memory (as if a file held them).
void ConfigInspectText(const char* bytes, size_t size, ConfigInspection* out);

// The stable name of a warning, such as "carriage-returns".
const char* ConfigWarningName(ConfigWarningCode code);
// The stable text of a warning, printable ASCII without a line feed, such as
// "line 4 is neither yes nor no: tarvo reads it as yes and shows the menu".
void ConfigWarningText(const ConfigWarning& warning, char (&text)[kConfigWarningTextSize]);
