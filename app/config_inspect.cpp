#include "app/config_inspect.h"

#include <cstring>

#include "app/boot_entries.h"
#include "app/discovery.h"
#include "app/text_line.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

// The characters each line's field holds; 0 for the lines read only as yes or no.
constexpr size_t kFieldLength[kConfigLines + 1] = {
    0,
    sizeof BootSettings::version - 1,
    sizeof BootSettings::imageName - 1,
    sizeof BootSettings::secondName - 1,
    0,
    0,
    sizeof BootSettings::nfsExport - 1,
    sizeof BootSettings::nfsServer - 1,
    sizeof BootSettings::boxAddress - 1,
};
// Line numbers count from 1, the same index kFieldLength uses.
constexpr int kSecondNameLine = 3;
constexpr int kMenuLine = 4;
constexpr int kPictureLine = 5;

// Warnings past kConfigMostWarnings are dropped without a trace, so the count never passes the
// array. Warnings keep the order of the calls: file-wide ones first, then line by line.
void Warn(ConfigInspection* out, ConfigWarningCode code, int line) {
  if (out->warningCount < kConfigMostWarnings) out->warnings[out->warningCount++] = {code, line};
}

// What the line's value becomes, as reading makes it.
void ValueOf(const ConfigLineSeen& l, char (&value)[kConfigLineSize]) {
  // The whole buffer is copied, terminator included, so the value is made from exactly the bytes
  // reading kept, and the ConfigLineSeen itself is left as it is.
  memcpy(value, l.text, sizeof value);
  StripControl(value);
}

void LineWarnings(const ConfigLineSeen& l, int number, ConfigInspection* out) {
  // Line 3 is read and never used: nothing in it changes what tarvo does.
  if (number == kSecondNameLine) return;
  char value[kConfigLineSize];
  ValueOf(l, value);
  // The length after StripControl, so it measures the value as the boot takes it, not as the line
  // was written.
  size_t length = strlen(value);
  if (length > 0 && value[length - 1] == '\r')
    Warn(out, ConfigWarningCode::kCarriageReturn, number);
  // These two lines only tell exactly "no" from anything else, so field length and control bytes
  // make no difference to them. Any other stripped value, "No" or "yes " say, reads as yes.
  if (number == kMenuLine || number == kPictureLine) {
    if (strcmp(value, "yes") != 0 && strcmp(value, "no") != 0) {
      Warn(out, ConfigWarningCode::kNotYesOrNo, number);
    }
    return;
  }
  // The raw kept bytes up to the first zero byte, before stripping.
  size_t kept = strlen(l.text);
  size_t readable = l.length < kConfigLineSize - 1 ? l.length : kConfigLineSize - 1;
  // A zero byte ends the kept text early, as a control byte ends the value.
  bool controlByte = kept < readable || length < kept;
  // Example: "ab\tcd" gives kept 5 and a value length of 2, so this warning.
  if (controlByte) Warn(out, ConfigWarningCode::kControlByte, number);
  if (length > kFieldLength[number] || (!controlByte && l.length > readable)) {
    Warn(out, ConfigWarningCode::kCut, number);
  }
}

void FileWarnings(const ConfigSeen& seen, ConfigInspection* out) {
  if (seen.lines == 0) {
    out->defaults = true;
    Warn(out, ConfigWarningCode::kEmpty, 0);
    return;
  }
  if (!seen.counts) {
    out->defaults = true;
    const ConfigLineSeen& first = seen.line[0];
    char value[kConfigLineSize];
    memcpy(value, first.text, sizeof value);
    // "1.9\r" gives only carriage-returns, because every trailing carriage return is removed
    // before the version is compared; "2.0\r" gives both warnings.
    if (first.endsInCarriageReturn) {
      Warn(out, ConfigWarningCode::kCarriageReturns, 1);
      for (size_t n = strlen(value); n > 0 && value[n - 1] == '\r'; n--) value[n - 1] = 0;
    }
    StripControl(value);
    if (strcmp(value, kConfigVersion) != 0) Warn(out, ConfigWarningCode::kVersion, 1);
    return;
  }
  for (int i = 1; i < seen.lines; i++) LineWarnings(seen.line[i], i + 1, out);
  if (seen.lines < kConfigLines) Warn(out, ConfigWarningCode::kShort, seen.lines);
  const BootSettings& s = out->settings;
  // An export other than "no" means NFS is asked for; NfsWanted still refusing it is reported
  // against the whole file.
  if (strcmp(s.nfsExport, "no") != 0 && !NfsWanted(s)) Warn(out, ConfigWarningCode::kNfsOption, 0);
  if (strcmp(s.imageName, "FlashImage") != 0 &&
      JudgeListingName(s.imageName) != ListingLine::kListed) {
    Warn(out, ConfigWarningCode::kImageNotListed, 2);
  }
}

}  // namespace

void ConfigInspect(const char* path, ConfigInspection* out) {
  // Clears the warnings and the count. It also zeroes the settings, which ConfigRead keeps as they
  // are for lines the file lacks.
  memset(out, 0, sizeof *out);
  ConfigSeen seen;
  ConfigRead(path, out->settings, &seen);
  if (seen.opened) {
    FileWarnings(seen, out);
    return;
  }
  // The file did not open. lstat tells a missing file from one that exists but cannot be read;
  // since it does not follow links, a dangling link counts as unreadable. An empty path counts as
  // missing without a call.
  out->defaults = true;
  SysFileStatus status;
  bool exists = path[0] != 0 && SysLstat(path, &status) == 0;
  Warn(out, exists ? ConfigWarningCode::kUnreadable : ConfigWarningCode::kMissing, 0);
}

// Has no missing or unreadable case: the bytes always go through FileWarnings.
void ConfigInspectText(const char* bytes, size_t size, ConfigInspection* out) {
  memset(out, 0, sizeof *out);
  ConfigSeen seen;
  ConfigReadText(bytes, size, out->settings, &seen);
  FileWarnings(seen, out);
}

const char* ConfigWarningName(ConfigWarningCode code) {
  switch (code) {
    case ConfigWarningCode::kMissing:
      return "missing";
    case ConfigWarningCode::kUnreadable:
      return "unreadable";
    case ConfigWarningCode::kEmpty:
      return "empty";
    case ConfigWarningCode::kCarriageReturns:
      return "carriage-returns";
    case ConfigWarningCode::kVersion:
      return "version";
    case ConfigWarningCode::kCarriageReturn:
      return "carriage-return";
    case ConfigWarningCode::kControlByte:
      return "control-byte";
    case ConfigWarningCode::kCut:
      return "cut";
    case ConfigWarningCode::kNotYesOrNo:
      return "not-yes-or-no";
    case ConfigWarningCode::kShort:
      return "short";
    case ConfigWarningCode::kNfsOption:
      return "nfs-option";
    case ConfigWarningCode::kImageNotListed:
      return "image-not-listed";
  }
  // Reached only for a value outside the enum.
  return "unknown";
}

void ConfigWarningText(const ConfigWarning& w, char (&text)[kConfigWarningTextSize]) {
  const int n = w.line;
  switch (w.code) {
    case ConfigWarningCode::kMissing:
      FormatText(text, sizeof text, "no file: tarvo uses the defaults");
      return;
    case ConfigWarningCode::kUnreadable:
      FormatText(text, sizeof text, "the file cannot be read: tarvo uses the defaults");
      return;
    case ConfigWarningCode::kEmpty:
      FormatText(text, sizeof text, "the file is empty: tarvo uses the defaults");
      return;
    case ConfigWarningCode::kCarriageReturns:
      FormatText(text, sizeof text,
                 "carriage returns at the line ends: tarvo ignores the whole file and uses the "
                 "defaults, and its next save replaces the NFS settings with no");
      return;
    case ConfigWarningCode::kVersion:
      FormatText(text, sizeof text,
                 "the first line is not 1.9: tarvo ignores the whole file and uses the defaults, "
                 "and its next save replaces the NFS settings with no");
      return;
    case ConfigWarningCode::kCarriageReturn:
      FormatText(text, sizeof text,
                 "line %d ends in a carriage return, which tarvo keeps as part of the value", n);
      return;
    case ConfigWarningCode::kControlByte:
      FormatText(text, sizeof text,
                 "line %d holds a tab or another control byte: tarvo ends the value there", n);
      return;
    case ConfigWarningCode::kCut: {
      size_t most = n >= 1 && n <= kConfigLines ? kFieldLength[n] : 0;
      if (most > kConfigLineSize - 1) most = kConfigLineSize - 1;
      FormatText(text, sizeof text, "line %d is longer than %zu characters: tarvo cuts it there", n,
                 most);
      return;
    }
    case ConfigWarningCode::kNotYesOrNo:
      FormatText(text, sizeof text,
                 "line %d is neither yes nor no: tarvo reads it as yes and shows the %s", n,
                 n == kMenuLine ? "menu" : "boot picture");
      return;
    case ConfigWarningCode::kShort:
      if (n < kPictureLine) {
        FormatText(text, sizeof text,
                   "the file ends after line %d of 8: tarvo reads line 5 as line 4 and the other "
                   "missing lines as empty, so it tries NFS",
                   n);
      } else if (n == kPictureLine) {
        FormatText(text, sizeof text,
                   "the file ends after line 5 of 8: tarvo reads the NFS lines as empty, so it "
                   "tries NFS");
      } else {
        FormatText(text, sizeof text,
                   "the file ends after line %d of 8: tarvo reads the missing lines as empty", n);
      }
      return;
    case ConfigWarningCode::kNfsOption:
      FormatText(text, sizeof text,
                 "the NFS server or the receiver's address begins with -: tarvo does not try NFS");
      return;
    case ConfigWarningCode::kImageNotListed:
      FormatText(text, sizeof text,
                 "the image name is one the menu never lists (empty, longer than 27 characters, . "
                 "or ..): the menu starts on the flash firmware");
      return;
  }
  // A value outside the enum gives an empty text.
  text[0] = 0;
}
