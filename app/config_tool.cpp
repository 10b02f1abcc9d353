/*
 * Runs the configuration command. It parses the command line into a Request and takes the file's
 * path from --file or from the receiver's model, then runs show, set or repair. show only inspects
 * and prints. set first checks every KEY=VALUE into a Wanted, then reads the raw file and rebuilds
 * it line by line, replacing only the lines of the given keys and keeping the rest byte for byte.
 * It writes only when reading the new bytes gives exactly the wanted settings. repair drops
 * line-ending carriage returns and rewrites the file as it is read. Both writers go through
 * ConfigReplace, list the changed lines and report the file as read after the write.
 */
#include "app/config_tool.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/config_inspect.h"
#include "app/discovery.h"
#include "app/preflight.h"
#include "app/text_line.h"
#include "app/tool_output.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

// Far more than the eight lines ever take; a larger file is no configuration.
constexpr size_t kFileMost = 16384;
// Messages show at most 255 bytes of any value.
constexpr size_t kShownSize = 256;
// Room for two shown values and the words around them.
constexpr size_t kChangeSize = 2 * kShownSize + 64;
constexpr int kMostChanges = 16;
constexpr size_t kPathSize = 250;  // with ".new" within the save's 256
// Room for the longest refusal text TakeValue gives.
constexpr size_t kReasonSize = 160;
// The reader keeps 127 bytes of a line.
constexpr size_t kMostExport = kConfigLineSize - 1;
// Line numbers of the file as the save writes it, counted from 1.
constexpr int kImageLine = 2;
constexpr int kSecondNameLine = 3;
constexpr int kMenuLine = 4;
constexpr int kPictureLine = 5;
constexpr int kExportLine = 6;
constexpr int kServerLine = 7;
constexpr int kAddressLine = 8;

const char kUsage[] =
    "Usage: tarvo-config [--file PATH] [--model dm7020|other] [--json] show | set KEY=VALUE... | "
    "repair\n";

const char kHelp[] =
    "Shows and changes tarvo's configuration file as tarvo reads it, without an editor.\n"
    "\n"
    "  show              every setting as tarvo reads it, and warnings for what in the\n"
    "                    file silently changes what tarvo does\n"
    "  set KEY=VALUE...  changes settings in one write; the other lines stay as they are\n"
    "                      menu=shown|hidden     the menu at start\n"
    "                      picture=shown|hidden  the boot picture\n"
    "                      image=NAME            the image booted last: preselected in the\n"
    "                                            menu and booted when no key is pressed\n"
    "                      nfs=off               no NFS (the file's export becomes no)\n"
    "                      nfs=SERVER:/EXPORT    images on the NFS share SERVER:/EXPORT\n"
    "                      address=A.B.C.D       the receiver's own address, set for NFS\n"
    "                    SERVER and the address are IPv4 addresses or host names\n"
    "  repair            rewrites the file with line feeds only and the values as tarvo\n"
    "                    reads them, and says what it changed\n"
    "  --file PATH       this file, a copy on a PC say, instead of the receiver's own\n"
    "  --model dm7020|other\n"
    "                    the receiver's file for that model: /usr/bin/tarvo.cfg on the\n"
    "                    DM7020, /var/tuxbox/plugins/tarvo.cfg on others; by default the\n"
    "                    model /proc/bus/dreambox names\n"
    "  --json            one JSON document on standard output\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "A change takes effect at tarvo's next start. Exit status: 0 when done, 1 when a\n"
    "value or the file was refused or the file could not be written (nothing changed),\n"
    "2 on bad usage.\n";

// Formats up to two strings into one message for standard error; the buffer fits a change text
// with room to spare.
void Say(const char* format, const char* a, const char* b = "") {
  char line[kChangeSize + 512];
  FormatText(line, sizeof line, format, a, b);
  SysPrintErr(line);
}

// A text for a message: printable, and cut.
struct Shown {
  char text[kShownSize];
};

// Cuts to 255 bytes before ShowText makes the text printable, so every message stays bounded.
// Taking a length, not a terminated string, lets a line from the middle of a buffer be shown.
Shown Show(const char* bytes, size_t length) {
  char copy[kShownSize];
  if (length >= sizeof copy) length = sizeof copy - 1;
  memcpy(copy, bytes, length);
  copy[length] = 0;
  Shown shown;
  ShowText(copy, shown.text, sizeof shown.text);
  return shown;
}

Shown Show(const char* text) { return Show(text, strlen(text)); }

enum class Command { kNone, kShow, kSet, kRepair };

// The keys of set.
enum Key { kMenu, kPicture, kImage, kNfs, kAddress, kKeys };
// Indexed by Key, so the order must match the enum.
const char* const kKeyNames[kKeys] = {"menu", "picture", "image", "nfs", "address"};

struct Request {
  const char* file;
  // 1 or 0 as --model sets it; -1 when no --model was given and the model line decides.
  int model;  // -1: the model file's
  bool json;
  Command command;
  // Each key at most once.
  const char* pairs[kKeys];
  // keys runs parallel to pairs. Each key is taken at most once, so at most kKeys entries and
  // pairCount never passes the arrays.
  Key keys[kKeys];
  int pairCount;
  char path[kPathSize];
};

// The argument is cut and made printable before it enters the one %s of format.
void BadUsage(const char* format, const char* argument = "") {
  Shown shown = Show(argument);
  char what[kShownSize + 160];
  FormatText(what, sizeof what, format, shown.text);
  Say("tarvo-config: %s\n", what);
  SysPrintErr(kUsage);
  SysPrintErr("Try 'tarvo-config --help' for more information.\n");
}

// "--file" and "--file=x" match, "--filex" does not.
bool IsOption(const char* arg, const char* name) {
  size_t length = strlen(name);
  return strncmp(arg, name, length) == 0 && (arg[length] == 0 || arg[length] == '=');
}

// "--name value" or "--name=value"; null (and a message) when the value is missing.
const char* OptionValue(const char* name, int argc, char** argv, int* i) {
  const char* arg = argv[*i];
  size_t length = strlen(name);
  if (arg[length] == '=') return arg + length + 1;
  if (*i + 1 < argc) return argv[++*i];
  BadUsage("option '%s' needs a value", name);
  return nullptr;
}

// The key is the text before the first '='. It must equal a name exactly, so "menus=x" and "=x"
// give -1, while the value may hold more '=' signs.
int KeyOf(const char* pair) {
  const char* equals = strchr(pair, '=');
  if (equals == nullptr) return -1;
  for (int k = 0; k < kKeys; k++) {
    size_t length = strlen(kKeyNames[k]);
    if (static_cast<size_t>(equals - pair) == length && strncmp(pair, kKeyNames[k], length) == 0) {
      return k;
    }
  }
  return -1;
}

// The first word is the command; later words are accepted only by set, as KEY=VALUE pairs.
bool TakeWord(const char* arg, Request* r) {
  if (r->command == Command::kNone) {
    if (strcmp(arg, "show") == 0) {
      r->command = Command::kShow;
    } else if (strcmp(arg, "set") == 0) {
      r->command = Command::kSet;
    } else if (strcmp(arg, "repair") == 0) {
      r->command = Command::kRepair;
    } else {
      BadUsage("unknown command '%s': accepts show, set or repair", arg);
      return false;
    }
    return true;
  }
  if (r->command != Command::kSet) {
    BadUsage("'%s': show and repair take no arguments", arg);
    return false;
  }
  int key = KeyOf(arg);
  if (key < 0) {
    BadUsage(strchr(arg, '=') == nullptr ? "'%s' is no KEY=VALUE"
                                         : "unknown key in '%s': accepts menu, picture, image, "
                                           "nfs or address",
             arg);
    return false;
  }
  // Refusing a repeated key keeps TakePairs from seeing two values for one line.
  for (int i = 0; i < r->pairCount; i++) {
    if (r->keys[i] == key) {
      BadUsage("key '%s' given twice", kKeyNames[key]);
      return false;
    }
  }
  r->keys[r->pairCount] = static_cast<Key>(key);
  r->pairs[r->pairCount++] = arg;
  return true;
}

enum class Parse { kRun, kDone, kBad };

// Options and words may come in any order. After "--" every argument is a word, even one starting
// with '-'. --help and --version stop at once with kDone, so later arguments are not looked at. A
// repeated option keeps its last value.
Parse ParseCommandLine(int argc, char** argv, const char* version, Request* r) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-') {
      if (!TakeWord(arg, r)) return Parse::kBad;
    } else if (strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (strcmp(arg, "--help") == 0) {
      SysPrintOut(kUsage);
      SysPrintOut(kHelp);
      return Parse::kDone;
    } else if (strcmp(arg, "--version") == 0) {
      char line[64];
      FormatText(line, sizeof line, "tarvo-config %s\n", version);
      SysPrintOut(line);
      return Parse::kDone;
    } else if (strcmp(arg, "--json") == 0) {
      r->json = true;
    } else if (IsOption(arg, "--model")) {
      const char* value = OptionValue("--model", argc, argv, &i);
      if (value == nullptr) return Parse::kBad;
      if (strcmp(value, "dm7020") == 0) {
        r->model = 1;
      } else if (strcmp(value, "other") == 0) {
        r->model = 0;
      } else {
        BadUsage("--model '%s': accepts dm7020 or other", value);
        return Parse::kBad;
      }
    } else if (IsOption(arg, "--file")) {
      const char* value = OptionValue("--file", argc, argv, &i);
      if (value == nullptr) return Parse::kBad;
      if (value[0] == 0) {
        BadUsage("--file needs a path");
        return Parse::kBad;
      }
      r->file = value;
    } else {
      BadUsage("unknown option '%s'", arg);
      return Parse::kBad;
    }
  }
  // Checked only after every argument, since options may follow the command.
  if (r->command == Command::kNone) {
    BadUsage("no command: show, set or repair");
    return Parse::kBad;
  }
  if (r->command == Command::kSet && r->pairCount == 0) {
    BadUsage("set needs at least one KEY=VALUE");
    return Parse::kBad;
  }
  return Parse::kRun;
}

// The file tarvo reads on this receiver, or the one the command line names.
bool FindPath(Request* r) {
  if (r->file != nullptr) {
    // r->path holds 250 bytes, so a path may have at most 249; a 250-byte path is refused, not
    // cut.
    if (strlen(r->file) >= sizeof r->path) {
      BadUsage("--file '%s': longer than 249 bytes", r->file);
      return false;
    }
    FormatText(r->path, sizeof r->path, "%s", r->file);
    return true;
  }
  int model = r->model;
  // With no --model the model line decides which of the two paths ConfigPathOf gives.
  if (model < 0) {
    char line[kModelLineSize];
    if (!ReadModelLine("/proc/bus/dreambox", line)) {
      BadUsage(
          "/proc/bus/dreambox does not open, so this is no receiver tarvo knows: give --file "
          "PATH or --model dm7020|other");
      return false;
    }
    model = ModelOfLine(line);
  }
  FormatText(r->path, sizeof r->path, "%s", ConfigPathOf(model));
  return true;
}

// What set is asked to write.
struct Wanted {
  // One flag per key. Only flagged keys are applied, so the fields of unnamed keys stay unused.
  // The fields are sized like BootSettings' own, so CopyField from them fits.
  bool has[kKeys];
  bool menuOff;
  bool pictureOff;
  char image[sizeof BootSettings::imageName];
  char nfsExport[sizeof BootSettings::nfsExport];
  char nfsServer[sizeof BootSettings::nfsServer];
  char address[sizeof BootSettings::boxAddress];
};

// Any byte below 0x20, or 0x7F.
bool HasControlByte(const char* text) {
  for (const char* p = text; *p != 0; p++) {
    if (static_cast<uint8_t>(*p) < 0x20 || *p == 0x7F) return true;
  }
  return false;
}

bool IsIpv4(const char* text) {
  int parts = 0;
  const char* p = text;
  for (;;) {
    size_t digits = strspn(p, "0123456789");
    // A leading zero reads as octal to some tools.
    if (digits == 0 || digits > 3 || (digits > 1 && p[0] == '0')) return false;
    int value = 0;
    for (size_t i = 0; i < digits; i++) value = value * 10 + (p[i] - '0');
    if (value > 255) return false;
    parts++;
    p += digits;
    if (*p == 0) return parts == 4;
    if (*p != '.' || parts == 4) return false;
    p++;
  }
}

// Labels of 1 to 63 letters, digits and hyphens, not starting or ending with a hyphen, joined by
// single dots. "a.b" passes; "a.", ".a", "a..b" and "-a" fail on a label.
bool IsHostName(const char* text) {
  const char* label = text;
  for (;;) {
    size_t length =
        strspn(label, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");
    if (length == 0 || length > 63 || label[0] == '-' || label[length - 1] == '-') return false;
    if (label[length] == 0) return true;
    if (label[length] != '.') return false;
    label += length + 1;
  }
}

// Why a server or receiver address cannot go into the file; null when it can.
const char* CheckHost(const char* value, size_t most) {
  // Empty first, then a leading '-', then length, so the most telling reason wins. Both callers
  // pass 19, as the length message says.
  if (value[0] == 0) return "is empty";
  if (value[0] == '-') return "begins with -, and would reach a command as an option";
  if (strlen(value) > most) return "is longer than the 19 characters the file holds";
  // All digits and dots can only be an address.
  if (strspn(value, "0123456789.") == strlen(value)) {
    return IsIpv4(value) ? nullptr : "is no IPv4 address (four numbers 0 to 255, as 192.168.0.10)";
  }
  return IsHostName(value) ? nullptr
                           : "is neither an IPv4 address nor a host name (letters, digits, - "
                             "and dots)";
}

// Takes the value of a pair into w; false, and why in reason, when it is refused.
bool TakeValue(Key key, const char* value, Wanted* w, char (&reason)[kReasonSize]) {
  // has is set even when the value is refused; TakePairs then fails, and nothing is written.
  const char* why = nullptr;
  w->has[key] = true;
  switch (key) {
    case kMenu:
    case kPicture: {
      bool hidden = strcmp(value, "hidden") == 0;
      if (!hidden && strcmp(value, "shown") != 0) {
        why = "accepts shown or hidden";
      } else {
        (key == kMenu ? w->menuOff : w->pictureOff) = hidden;
      }
      break;
    }
    case kImage:
      // Length is checked first, so an overlong name gets the most telling reason.
      if (strlen(value) > kBootEntryNameLength) {
        why = "is longer than 27 characters: the menu would never list it";
      } else if (HasControlByte(value)) {
        why = "holds a control byte: the menu would never list it";
      } else if (strchr(value, '/') != nullptr || JudgeListingName(value) != ListingLine::kListed) {
        why = "is no folder name the menu lists";
      } else {
        CopyField(w->image, value);
      }
      break;
    case kNfs: {
      // Only the export becomes "no"; Apply leaves the server line as it is.
      if (strcmp(value, "off") == 0) {
        CopyField(w->nfsExport, "no");
        break;
      }
      const char* colon = strchr(value, ':');
      if (colon == nullptr || colon[1] != '/') {
        why = "accepts off or SERVER:/EXPORT";
        break;
      }
      char server[kShownSize];
      size_t serverLength = static_cast<size_t>(colon - value);
      // Capped at 255 bytes; a longer server still fails CheckHost's length test.
      if (serverLength >= sizeof server) serverLength = sizeof server - 1;
      memcpy(server, value, serverLength);
      server[serverLength] = 0;
      const char* exported = colon + 2;
      // Formatted here so the reason names the server; the other refusals go through why.
      if (const char* host = CheckHost(server, sizeof w->nfsServer - 1)) {
        FormatText(reason, sizeof reason, "the server %s", host);
        return false;
      }
      // 127, not the field's 131, because reading keeps 127 bytes of a line.
      if (strlen(exported) > kMostExport) {
        why = "has an export longer than the 127 characters a line of the file holds";
      } else if (HasControlByte(exported)) {
        why = "has an export with a control byte";
      } else if (strcmp(exported, "no") == 0) {
        // The file has no other way to say that NFS is off.
        why = "has the export no, which the file reads as NFS off";
      } else {
        CopyField(w->nfsServer, server);
        CopyField(w->nfsExport, exported);
      }
      break;
    }
    case kAddress:
      why = CheckHost(value, sizeof w->address - 1);
      if (why == nullptr) CopyField(w->address, value);
      break;
    case kKeys:
      break;
  }
  if (why == nullptr) return true;
  FormatText(reason, sizeof reason, "%s", why);
  return false;
}

// Every value checked before anything is written; false when one was refused.
bool TakePairs(const Request& r, Wanted* w) {
  // Zeroing leaves has false for every key not given. Every pair is checked, even after a refusal,
  // so one run reports all refused values.
  memset(w, 0, sizeof *w);
  bool taken = true;
  for (int i = 0; i < r.pairCount; i++) {
    const char* pair = r.pairs[i];
    Key key = r.keys[i];
    // KeyOf accepted only pairs with '=', so strchr cannot give null here.
    const char* value = strchr(pair, '=') + 1;
    char why[kReasonSize];
    if (!TakeValue(key, value, w, why)) {
      Shown shown = Show(value);
      char line[kShownSize + kReasonSize + 64];
      FormatText(line, sizeof line, "tarvo-config: %s=%s: %s\n", kKeyNames[key], shown.text, why);
      SysPrintErr(line);
      taken = false;
    }
  }
  return taken;
}

// The settings w asks for, over those tarvo reads now.
BootSettings Apply(const Wanted& w, BootSettings s) {
  if (w.has[kMenu]) s.menuOff = w.menuOff;
  if (w.has[kPicture]) s.pictureOff = w.pictureOff;
  if (w.has[kImage]) {
    CopyField(s.imageName, w.image);
    CopyField(s.secondName, w.image);
  }
  if (w.has[kNfs]) {
    CopyField(s.nfsExport, w.nfsExport);
    if (strcmp(w.nfsExport, "no") != 0) CopyField(s.nfsServer, w.nfsServer);
  }
  if (w.has[kAddress]) CopyField(s.boxAddress, w.address);
  return s;
}

// Field by field: the bytes after a value's terminator are no part of it.
bool SameSettings(const BootSettings& a, const BootSettings& b) {
  return strcmp(a.version, b.version) == 0 && strcmp(a.imageName, b.imageName) == 0 &&
         strcmp(a.secondName, b.secondName) == 0 && a.menuOff == b.menuOff &&
         a.pictureOff == b.pictureOff && strcmp(a.nfsExport, b.nfsExport) == 0 &&
         strcmp(a.nfsServer, b.nfsServer) == 0 && strcmp(a.boxAddress, b.boxAddress) == 0;
}

// What a line says for settings, as the save writes it.
const char* LineOf(const BootSettings& s, int line) {
  switch (line) {
    case 1:
      return s.version;
    case kImageLine:
      return s.imageName;
    case kSecondNameLine:
      return s.secondName;
    case kMenuLine:
      return s.menuOff ? "no" : "yes";
    case kPictureLine:
      return s.pictureOff ? "no" : "yes";
    case kExportLine:
      return s.nfsExport;
    case kServerLine:
      return s.nfsServer;
    case kAddressLine:
      return s.boxAddress;
  }
  return "";
}

// The first eight lines of a file's bytes, and where the rest begins.
struct Lines {
  const char* bytes;
  int count;
  size_t start[kConfigLines + 1];
  size_t length[kConfigLines + 1];
  bool ended[kConfigLines + 1];
  size_t tail;
  size_t size;
};

void Split(const char* bytes, size_t size, Lines* l) {
  memset(l, 0, sizeof *l);
  l->bytes = bytes;
  l->size = size;
  size_t at = 0;
  while (at < size && l->count < kConfigLines) {
    const char* end = static_cast<const char*>(memchr(bytes + at, '\n', size - at));
    size_t length = end != nullptr ? static_cast<size_t>(end - bytes) - at : size - at;
    int n = ++l->count;
    l->start[n] = at;
    l->length[n] = length;
    l->ended[n] = end != nullptr;
    at += length + (end != nullptr ? 1 : 0);
  }
  l->tail = at;
}

bool SameLine(const Lines& a, const Lines& b, int n) {
  return a.length[n] == b.length[n] &&
         memcmp(a.bytes + a.start[n], b.bytes + b.start[n], a.length[n]) == 0;
}

// What a command changed, one text each.
struct Changes {
  char text[kMostChanges][kChangeSize];
  int count;
};

// Changes past 16 are dropped. format takes up to two %s.
void Note(Changes* c, const char* format, const char* a = "", const char* b = "") {
  if (c->count < kMostChanges) FormatText(c->text[c->count++], kChangeSize, format, a, b);
}

// The lines that differ between the file as it was and as it is written.
void NoteLines(const Lines& before, const Lines& after, Changes* c) {
  for (int n = 1; n <= kConfigLines; n++) {
    char number[8];
    FormatText(number, sizeof number, "%d", n);
    char format[64];
    if (n > before.count) {
      if (n > after.count) continue;
      Shown added = Show(after.bytes + after.start[n], after.length[n]);
      FormatText(format, sizeof format, "line %s: added \"%%s\"", number);
      Note(c, format, added.text);
    } else if (n <= after.count && !SameLine(before, after, n)) {
      Shown was = Show(before.bytes + before.start[n], before.length[n]);
      Shown now = Show(after.bytes + after.start[n], after.length[n]);
      FormatText(format, sizeof format, "line %s: \"%%s\" -> \"%%s\"", number);
      Note(c, format, was.text, now.text);
    }
  }
  if (before.tail < before.size && after.tail >= after.size) {
    Note(c, "the lines after line 8 removed");
  }
}

enum class Raw { kRead, kMissing, kUnreadable, kTooLarge };

// The file's bytes, up to kFileMost.
Raw ReadRaw(const char* path, char* bytes, size_t* size) {
  *size = 0;
  int fd = SysOpen(path, O_RDONLY);
  if (fd < 0) return errno == ENOENT ? Raw::kMissing : Raw::kUnreadable;
  Raw read = Raw::kRead;
  for (;;) {
    ssize_t n = SysRead(fd, bytes + *size, kFileMost + 1 - *size);
    if (n < 0) {
      read = Raw::kUnreadable;
      break;
    }
    if (n == 0) break;
    *size += static_cast<size_t>(n);
    if (*size > kFileMost) {
      read = Raw::kTooLarge;
      break;
    }
  }
  int error = errno;
  SysClose(fd);
  errno = error;
  return read;
}

// Says why the file cannot be taken; false when it can.
bool RawRefused(Raw read, const char* path) {
  Shown shown = Show(path);
  if (read == Raw::kUnreadable) {
    char label[kShownSize + 32];
    FormatText(label, sizeof label, "tarvo-config: %s", shown.text);
    SysPerror(label);
    SysPrintErr("tarvo-config: nothing changed\n");
    return true;
  }
  if (read == Raw::kTooLarge) {
    Say("tarvo-config: %s is larger than 16384 bytes, far more than a configuration file: "
        "nothing changed\n",
        shown.text);
    return true;
  }
  return false;
}

// Whether a carriage return ends a line: before a line feed or at the end.
bool HasCarriageReturns(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; i++) {
    if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] == '\n')) return true;
  }
  return false;
}

// Drops every carriage return that ends a line; returns how many lines had any.
int DropCarriageReturns(const char* bytes, size_t size, char* clean, size_t* cleanSize) {
  int lines = 0;
  size_t n = 0;
  for (size_t i = 0; i < size;) {
    size_t run = 0;
    while (i + run < size && bytes[i + run] == '\r') run++;
    if (run > 0 && (i + run == size || bytes[i + run] == '\n')) {
      lines++;
      i += run;
      continue;
    }
    if (run == 0) run = 1;
    memcpy(clean + n, bytes + i, run);
    n += run;
    i += run;
  }
  *cleanSize = n;
  return lines;
}

// The command line that repairs the file at hand.
Shown RepairCommand(const Request& r) {
  if (r.file == nullptr) return Show("tarvo-config repair");
  char command[kPathSize + 64];
  FormatText(command, sizeof command, "tarvo-config --file %s repair", r.file);
  return Show(command);
}

// Repair is suggested unless every warning is one of these four.
bool CanRepair(ConfigWarningCode code) {
  return code != ConfigWarningCode::kMissing && code != ConfigWarningCode::kUnreadable &&
         code != ConfigWarningCode::kNfsOption && code != ConfigWarningCode::kImageNotListed;
}

// Every value goes through Show. nfs is printed as SERVER:/EXPORT, the form set takes, because the
// export is stored without its slash.
void PutSettingsText(Output* out, const Request& r, const ConfigInspection& in) {
  const char* path = r.path;
  const BootSettings& s = in.settings;
  OutputText(out, Show(path).text);
  OutputText(out, " as tarvo reads it:\n  menu=");
  OutputText(out, s.menuOff ? "hidden" : "shown");
  OutputText(out, "\n  picture=");
  OutputText(out, s.pictureOff ? "hidden" : "shown");
  OutputText(out, "\n  image=");
  OutputText(out, Show(s.imageName).text);
  OutputText(out, "\n  nfs=");
  if (strcmp(s.nfsExport, "no") == 0) {
    OutputText(out, "off");
  } else {
    OutputText(out, Show(s.nfsServer).text);
    OutputText(out, ":/");
    OutputText(out, Show(s.nfsExport).text);
  }
  OutputText(out, "\n  address=");
  OutputText(out, Show(s.boxAddress).text);
  OutputText(out, "\n");
  bool repairable = false;
  for (int i = 0; i < in.warningCount; i++) {
    char text[kConfigWarningTextSize];
    ConfigWarningText(in.warnings[i], text);
    OutputText(out, "warning: ");
    OutputText(out, text);
    OutputText(out, "\n");
    repairable = repairable || CanRepair(in.warnings[i].code);
  }
  if (repairable) {
    OutputText(out, RepairCommand(r).text);
    OutputText(out, " rewrites the file as tarvo reads it\n");
  }
}

void PutSettingsJson(Output* out, const char* path, const ConfigInspection& in,
                     const Changes* changes) {
  const BootSettings& s = in.settings;
  OutputText(out, "{");
  OutputJsonBytes(out, "file", path);
  if (changes != nullptr) {
    OutputText(out, changes->count > 0 ? ", \"changed\": true, \"changes\": ["
                                       : ", \"changed\": false, \"changes\": [");
    for (int i = 0; i < changes->count; i++) {
      if (i > 0) OutputText(out, ", ");
      OutputJson(out, changes->text[i]);
    }
    OutputText(out, "]");
  }
  OutputText(out, in.defaults ? ", \"defaults\": true" : ", \"defaults\": false");
  OutputText(out, ", \"settings\": {\"menu\": ");
  OutputText(out, s.menuOff ? "\"hidden\"" : "\"shown\"");
  OutputText(out, ", \"picture\": ");
  OutputText(out, s.pictureOff ? "\"hidden\"" : "\"shown\"");
  OutputText(out, ", ");
  OutputJsonBytes(out, "image", s.imageName);
  OutputText(out, ", ");
  if (strcmp(s.nfsExport, "no") == 0) {
    OutputText(out, "\"nfs\": \"off\"");
  } else {
    // Room for both fields, ":/" and the terminator.
    char nfs[sizeof s.nfsServer + sizeof s.nfsExport + 2];
    FormatText(nfs, sizeof nfs, "%s:/%s", s.nfsServer, s.nfsExport);
    OutputJsonBytes(out, "nfs", nfs);
  }
  OutputText(out, ", ");
  OutputJsonBytes(out, "nfsExport", s.nfsExport);
  OutputText(out, ", ");
  OutputJsonBytes(out, "nfsServer", s.nfsServer);
  OutputText(out, ", ");
  OutputJsonBytes(out, "address", s.boxAddress);
  OutputText(out, "}, \"warnings\": [");
  for (int i = 0; i < in.warningCount; i++) {
    char text[kConfigWarningTextSize];
    ConfigWarningText(in.warnings[i], text);
    char line[16];
    FormatText(line, sizeof line, "%d", in.warnings[i].line);
    OutputText(out, i > 0 ? ", {\"name\": " : "{\"name\": ");
    OutputJson(out, ConfigWarningName(in.warnings[i].code));
    OutputText(out, ", \"line\": ");
    OutputText(out, line);
    OutputText(out, ", \"text\": ");
    OutputJson(out, text);
    OutputText(out, "}");
  }
  OutputText(out, "]}\n");
}

// The result of set or repair: the changes, then the file as tarvo now reads it.
void Report(const Request& r, const Changes& changes, const char* done) {
  Output out;
  out.used = 0;
  ConfigInspection now;
  ConfigInspect(r.path, &now);
  if (r.json) {
    PutSettingsJson(&out, r.path, now, &changes);
  } else {
    OutputText(&out, done);
    OutputText(&out, "\n");
    for (int i = 0; i < changes.count; i++) {
      OutputText(&out, "  ");
      OutputText(&out, changes.text[i]);
      OutputText(&out, "\n");
    }
    PutSettingsText(&out, r, now);
  }
  OutputFlush(&out);
}

// Always 0, even for a missing or unreadable file; the warnings say so.
int RunShow(const Request& r) {
  ConfigInspection in;
  ConfigInspect(r.path, &in);
  Output out;
  out.used = 0;
  if (r.json) {
    PutSettingsJson(&out, r.path, in, nullptr);
  } else {
    PutSettingsText(&out, r, in);
  }
  OutputFlush(&out);
  return 0;
}

// rawBytes has one byte past kFileMost so ReadRaw can see that a file is too large. newBytes has
// room for the kept file and eight written lines; repair uses it for its cleaned copy.
char rawBytes[kFileMost + 1];
char newBytes[kFileMost + kConfigLines * kConfigTextSize];

bool Write(const Request& r, const char* bytes, size_t size) {
  if (ConfigReplace(r.path, bytes, size)) return true;
  Say("tarvo-config: %s cannot be written: nothing changed\n", Show(r.path).text);
  return false;
}

// The order matters: values are checked before the file is read, the file is checked before
// anything is built, and the new bytes are read back before they are written. Each refusal leaves
// the file untouched and returns 1.
int RunSet(const Request& r) {
  Wanted w;
  if (!TakePairs(r, &w)) {
    SysPrintErr("tarvo-config: nothing changed\n");
    return 1;
  }
  const Shown shownPath = Show(r.path);
  size_t size = 0;
  Raw read = ReadRaw(r.path, rawBytes, &size);
  if (RawRefused(read, r.path)) return 1;
  Changes changes;
  changes.count = 0;
  bool created = read == Raw::kMissing;
  // A missing or empty file is read with the defaults, so those defaults, formatted as the save
  // writes them, are the base.
  if (read == Raw::kMissing || size == 0) {
    // tarvo uses the defaults, and its next save would write them.
    BootSettings defaults;
    memset(&defaults, 0, sizeof defaults);
    ConfigReadText("", 0, defaults, nullptr);
    char text[kConfigTextSize];
    int length = ConfigFormat(defaults, defaults.imageName, text);
    memcpy(rawBytes, text, static_cast<size_t>(length));
    size = static_cast<size_t>(length);
  }
  // Refused so that set never writes around carriage returns; repair is what removes them.
  if (HasCarriageReturns(rawBytes, size)) {
    Say("tarvo-config: %s has carriage returns at its line ends; '%s' removes them: nothing "
        "changed\n",
        shownPath.text, RepairCommand(r).text);
    return 1;
  }
  ConfigInspection before;
  ConfigInspectText(rawBytes, size, &before);
  if (before.defaults) {
    Say("tarvo-config: the first line of %s is not 1.9, so tarvo ignores the file and uses the "
        "defaults; '%s' writes them: nothing changed\n",
        shownPath.text, RepairCommand(r).text);
    return 1;
  }

  Lines old;
  Split(rawBytes, size, &old);
  // The settings read now, with the asked values put over them.
  const BootSettings wanted = Apply(w, before.settings);
  size_t used = 0;
  for (int n = 1; n <= kConfigLines; n++) {
    const char* line = LineOf(wanted, n);
    // The lines this set rewrites; the server line only when NFS is not switched off.
    bool mine = (n == kMenuLine && w.has[kMenu]) || (n == kPictureLine && w.has[kPicture]) ||
                ((n == kImageLine || n == kSecondNameLine) && w.has[kImage]) ||
                (n == kExportLine && w.has[kNfs]) ||
                (n == kServerLine && w.has[kNfs] && strcmp(w.nfsExport, "no") != 0) ||
                (n == kAddressLine && w.has[kAddress]);
    // Every other line is copied byte for byte, so it keeps exactly what the file held.
    if (!mine && n <= old.count) {
      memcpy(newBytes + used, rawBytes + old.start[n], old.length[n]);
      used += old.length[n];
      // A last line without a line feed gets one when lines follow.
      if (old.ended[n] || n < kConfigLines) newBytes[used++] = '\n';
      continue;
    }
    // Lines the file lacks are written as tarvo reads them now.
    size_t length = strlen(line);
    memcpy(newBytes + used, line, length);
    used += length;
    newBytes[used++] = '\n';
  }
  memcpy(newBytes + used, rawBytes + old.tail, size - old.tail);
  used += size - old.tail;

  // No file may say other than what was asked.
  ConfigInspection after;
  // The new bytes are read the way a boot reads them; any difference from wanted, or a file that
  // would not count, refuses the write.
  ConfigInspectText(newBytes, used, &after);
  if (after.defaults || !SameSettings(after.settings, wanted)) {
    Say("tarvo-config: %s would not read as asked: nothing changed\n", shownPath.text);
    return 1;
  }
  // The old address line can still keep NFS off, which NfsWanted judges from the settings as read.
  if (w.has[kNfs] && strcmp(w.nfsExport, "no") != 0 && !NfsWanted(after.settings)) {
    Say("tarvo-config: the receiver's address in %s begins with -, so tarvo would not try NFS; "
        "give address=A.B.C.D too: nothing changed\n",
        shownPath.text);
    return 1;
  }
  // Identical bytes: nothing is written and the status is 0.
  if (used == size && memcmp(newBytes, rawBytes, size) == 0) {
    Report(r, changes, "nothing to change");
    return 0;
  }
  if (!Write(r, newBytes, used)) return 1;
  // A new file starts from the defaults tarvo uses without one.
  if (created) Note(&changes, "a new file, from the defaults");
  // For a new file, old is the defaults text, so only the lines set wrote show as changed.
  Lines now;
  Split(newBytes, used, &now);
  NoteLines(old, now, &changes);
  Report(r, changes, "changed");
  return 0;
}

// A missing file is reported and left missing, with status 0.
int RunRepair(const Request& r) {
  size_t size = 0;
  Raw read = ReadRaw(r.path, rawBytes, &size);
  if (RawRefused(read, r.path)) return 1;
  Changes changes;
  changes.count = 0;
  if (read == Raw::kMissing) {
    Report(r, changes, "no file, nothing to repair: tarvo uses the defaults");
    return 0;
  }
  size_t cleanSize = 0;
  // newBytes gets the copy without line-ending carriage returns, which is then inspected as if it
  // were the file. An ignored file reads as the defaults, so those are what gets written.
  int dropped = DropCarriageReturns(rawBytes, size, newBytes, &cleanSize);
  ConfigInspection clean;
  ConfigInspectText(newBytes, cleanSize, &clean);
  char text[kConfigTextSize];
  int length = ConfigFormat(clean.settings, clean.settings.secondName, text);
  if (length < 0) return 1;
  // Compared with the raw bytes, not the cleaned ones, so a file whose only fault is carriage
  // returns is still rewritten.
  if (static_cast<size_t>(length) == size && memcmp(text, rawBytes, size) == 0) {
    Report(r, changes, "nothing to repair");
    return 0;
  }
  if (!Write(r, text, static_cast<size_t>(length))) return 1;
  if (dropped > 0) {
    char count[16];
    FormatText(count, sizeof count, "%d", dropped);
    Note(&changes, "carriage returns removed at the ends of %s lines", count);
  }
  if (clean.defaults) {
    Note(&changes, "tarvo ignored the file: written are the defaults it used");
  }
  // Lines are compared cleaned against written, so the carriage returns are noted once as a count,
  // not line by line.
  Lines before;
  Split(newBytes, cleanSize, &before);
  Lines after;
  Split(text, static_cast<size_t>(length), &after);
  NoteLines(before, after, &changes);
  Report(r, changes, "repaired");
  return 0;
}

}  // namespace

// Exit status: 0 after --help or --version, 2 on bad usage or when no path can be found; otherwise
// the command's own.
int TarvoConfigMain(int argc, char** argv, const char* version) {
  Request r;
  memset(&r, 0, sizeof r);
  r.model = -1;
  Parse parse = ParseCommandLine(argc, argv, version, &r);
  if (parse != Parse::kRun) return parse == Parse::kDone ? 0 : 2;
  if (!FindPath(&r)) return 2;
  switch (r.command) {
    case Command::kShow:
      return RunShow(r);
    case Command::kSet:
      return RunSet(r);
    case Command::kRepair:
      return RunRepair(r);
    // Not reached, since ParseCommandLine refuses a command line without a command.
    case Command::kNone:
      break;
  }
  return 2;
}
