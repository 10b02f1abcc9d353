// tarvo-sim's command line: one table of options, which the parser and --help share.
#include <algorithm>
#include <cstdio>

#include "sim/device.h"
#include "sim/keys.h"
#include "sim/machine.h"
#include "sim/parse.h"
#include "sim/sim.h"

namespace {

// Byte counts up to this leave room for the sums the limits make.
constexpr int64_t kLargestBytes = 1000000000000000000;
constexpr int64_t kLargestCount = 1000000000000000000;

using Setter = bool (*)(const std::string& name, const std::string& value, SimOptions* options,
                        SimToolRequests* requests, std::string* error);

// One row serves both the parser and SimHelp: name and value fill the help's left column,
// repeatable decides whether a second use is refused, and set receives the option's name and its
// value, which is empty when value is null.
struct Option {
  const char* name;
  const char* value;  // what the value is called; null for an option without one
  const char* help;
  bool repeatable;
  Setter set;
};

// Always false, so a setter can end with return Bad(...); the message reads NAME 'VALUE': WHY,
// e.g. "--fb-depth '40': out of range; accepts bits from 1 to 32".
bool Bad(const std::string& name, const std::string& value, const std::string& why,
         std::string* error) {
  *error = name + " '" + value + "': " + why;
  return false;
}

// Parses with no cap beyond INT64_MAX first, then checks least..most inclusively, so both failures
// can quote the accepted range. When the parse fails, a value made only of digits must have been
// too large ("99999999999999999999" gives "out of range"), while anything else, including an empty
// value, is "not a whole number".
bool Number(const std::string& name, const std::string& value, const char* unit, int64_t least,
            int64_t most, int64_t* out, std::string* error) {
  int64_t n = 0;
  std::string accepts = "accepts " + std::string(unit) + " from " + std::to_string(least) + " to " +
                        std::to_string(most);
  if (!SimParseDecimal(value, INT64_MAX, &n)) {
    bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    return Bad(name, value, (digits ? "out of range; " : "not a whole number; ") + accepts, error);
  }
  if (n < least || n > most) return Bad(name, value, "out of range; " + accepts, error);
  *out = n;
  return true;
}

// Only emptiness is refused; the text is otherwise kept as given, with no check that a folder or
// file exists.
bool Text(const std::string& name, const std::string& value, const char* what, std::string* out,
          std::string* error) {
  if (value.empty()) return Bad(name, value, "empty; accepts " + std::string(what), error);
  *out = value;
  return true;
}

// Shared by the error messages of --absent and --readonly, the two options that take a single
// receiver path.
constexpr char kPathAccepts[] = "accepts a receiver path from / (/dev/fb/0, /usr/bin)";

// A receiver path as the program names it: absolute, with "//", "." and ".."
// folded; false when it is not absolute.
bool FoldPath(const std::string& text, std::string* out) {
  if (text.empty() || text[0] != '/') return false;
  std::vector<std::string> parts;
  size_t i = 0;
  // Each pass takes the text between i and the next slash; the leading slash gives an empty first
  // part, which is skipped like "//" and ".".
  while (i <= text.size()) {
    size_t slash = text.find('/', i);
    if (slash == std::string::npos) slash = text.size();
    std::string part = text.substr(i, slash - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // After the last part i passes the end of the text, which ends the loop.
    i = slash + 1;
  }
  out->clear();
  for (const std::string& part : parts) *out += "/" + part;
  // No parts left, as for "/" or "/./..", still names the root.
  if (out->empty()) *out = "/";
  return true;
}

// Appends, so every use of a repeatable path option adds one folded path to the list.
bool ReceiverPath(const std::string& name, const std::string& value, std::vector<std::string>* to,
                  std::string* error) {
  std::string path;
  if (!FoldPath(value, &path))
    return Bad(name, value, "not absolute; " + std::string(kPathAccepts), error);
  to->push_back(path);
  return true;
}

// The device paths joined by ", ", for the messages that list what DEVICE may be.
std::string DeviceList() {
  std::string list;
  for (const char* path : SimDevicePaths()) list += std::string(list.empty() ? "" : ", ") + path;
  return list;
}

// Splits at the last colon, so the request is whatever follows it. A device must match one of
// SimDevicePaths exactly, since it is not folded like other paths. "mmap" is kept as written; any
// other request must be hex up to 0xFFFFFFFF and is stored as SimRequestText prints it.
bool Fail(const std::string& name, const std::string& value, SimOptions* o, SimToolRequests*,
          std::string* error) {
  std::string accepts =
      "; accepts DEVICE:REQUEST with REQUEST as the log writes it (0x4601) "
      "or mmap, DEVICE one of " +
      DeviceList();
  size_t colon = value.rfind(':');
  if (colon == std::string::npos) return Bad(name, value, "no colon" + accepts, error);
  std::string device = value.substr(0, colon);
  std::string request = value.substr(colon + 1);
  bool known = false;
  for (const char* path : SimDevicePaths()) known = known || device == path;
  if (!known) return Bad(name, value, "no device " + device + accepts, error);
  uint64_t number = 0;
  if (request != "mmap") {
    if (!SimParseHex(request, UINT32_MAX, &number)) {
      return Bad(name, value, "no request " + request + accepts, error);
    }
    // The form the log prints, so that 0x80046f25 and 0x0004 match too.
    request = SimRequestText(static_cast<uint32_t>(number));
  }
  o->fail.emplace_back(device, request);
  return true;
}

// PATH before the last colon is folded as FoldPath does, so "/hdd/:500" stores ("/hdd", 500); a
// missing colon or a relative path gives the same usage message.
bool DiskLimit(const std::string& name, const std::string& value, SimOptions* o, SimToolRequests*,
               std::string* error) {
  size_t colon = value.rfind(':');
  std::string path;
  int64_t bytes = 0;
  if (colon == std::string::npos || !FoldPath(value.substr(0, colon), &path)) {
    return Bad(name, value,
               "accepts PATH:BYTES, PATH a receiver path from / (/tmp, /hdd), BYTES 0 to " +
                   std::to_string(kLargestBytes),
               error);
  }
  // The value's own cap makes the parse refuse anything above kLargestBytes, so no separate range
  // check follows.
  if (!SimParseDecimal(value.substr(colon + 1), kLargestBytes, &bytes)) {
    return Bad(name, value,
               "BYTES " + value.substr(colon + 1) + " is not 0 to " + std::to_string(kLargestBytes),
               error);
  }
  o->diskLimits.emplace_back(path, bytes);
  return true;
}

// The order here is the order --help prints. Lambdas capture nothing, so each converts to a plain
// Setter pointer.
const Option kOptions[] = {
    {"--root", "DIR", "the receiver's file system, a folder other than /; changed in place", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Text(n, v, "a folder", &o->root, e); }},
    {"--log", "FILE", "write the event log to FILE, each line as it happens", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Text(n, v, "a file", &o->logPath, e); }},
    {"--keys", "PRESSES",
     "remote-control presses MS:KEY or MS:KEY*HOLDMS, comma-separated (keys below)", true,
     [](const std::string&, const std::string& v, SimOptions* o, SimToolRequests*, std::string* e) {
       return SimParseKeys(v, &o->keys, e);
     }},
    {"--rc-mode", "MODE", "buffered (default) or held: held keys also answer every read", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) {
       if (v != "buffered" && v != "held") return Bad(n, v, "accepts buffered or held", e);
       o->rcMode = v == "held" ? SimRcMode::kHeld : SimRcMode::kBuffered;
       return true;
     }},
    {"--shots", "DIR", "write a PNG of the TV picture whenever it changed at a sleep", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Text(n, v, "a folder (made when missing)", &o->shotsDir, e); }},
    {"--absent", "PATH", "opening the receiver path PATH fails with ENOENT", true,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return ReceiverPath(n, v, &o->absent, e); }},
    {"--fail", "DEVICE:REQUEST",
     "that ioctl request (0x4601, as the log writes it) or mmap on DEVICE fails with EINVAL", true,
     Fail},
    {"--readonly", "PATH", "creating, writing, renaming or removing at or below PATH fails (EROFS)",
     true,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return ReceiverPath(n, v, &o->readonly, e); }},
    {"--disk-limit", "PATH:BYTES",
     "the files at or below PATH grow by at most BYTES in all; past that ENOSPC", true, DiskLimit},
    {"--alloc-limit", "BYTES", "a memory allocation through the seam larger than BYTES fails",
     false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "bytes", 0, kLargestBytes, &o->allocLimit, e); }},
    {"--fb-line-length", "N", "the framebuffer's line length in bytes (720; 0: it reports none)",
     false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "bytes", 0, 65536, &o->fbLineLength, e); }},
    {"--fb-memory", "N", "its memory in bytes (line length x 576, never less)", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "bytes", 1, 1 << 28, &o->fbMemory, e); }},
    {"--fb-depth", "N", "the bits per pixel it reports after a mode set (8)", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "bits", 1, 32, &o->fbDepth, e); }},
    {"--nfs-delay", "MS", "a background NFS mount shows its share MS later (3000)", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "ms", 0, kSimLongestMs, &o->nfsDelayMs, e); }},
    {"--power-cut", "N", "the power fails at the program's Nth state-changing call (exit 86)",
     false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "a call", 1, kLargestCount, &o->powerCutAt, e); }},
    {"--count-state-changes", nullptr,
     "after the run print state-changes N: --power-cut stops at 1 to N", false,
     [](const std::string&, const std::string&, SimOptions*, SimToolRequests* r, std::string*) {
       r->countStateChanges = true;
       return true;
     }},
    {"--time-limit", "MS", "stop the run at virtual time MS with exit 124 (3600000; 0: never)",
     false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "ms", 0, kSimLongestMs, &o->timeLimitMs, e); }},
    {"--snapshot-at", "MS", "take the program's screen snapshot at the first sleep from MS on",
     false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Number(n, v, "ms", 0, kSimLongestMs, &o->snapshotAtMs, e); }},
    {"--scene", "NAME", "run a scene instead of the boot flow, one of", false,
     [](const std::string& n, const std::string& v, SimOptions* o, SimToolRequests*,
        std::string* e) { return Text(n, v, "a scene", &o->scene, e); }},
    {"--help", nullptr, "print this help and exit", false,
     [](const std::string&, const std::string&, SimOptions*, SimToolRequests* r, std::string*) {
       r->help = true;
       return true;
     }},
    {"--version", nullptr, "print the version and exit", false,
     [](const std::string&, const std::string&, SimOptions*, SimToolRequests* r, std::string*) {
       r->version = true;
       return true;
     }},
};

// A linear search by exact name; the caller passes only the part before any '='.
const Option* Find(const std::string& name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

const char* SimUsage() { return "Usage: tarvo-sim --root DIR [options] [--] [PROGRAM ARGS...]"; }

// Options are read up to "--" or the end and written into *options as they come. A null requests
// means only a run is acceptable, so --help and --version then fail with "not a run". On failure
// *error holds one message and parsing has stopped at the offending argument.
bool SimParseCommandLine(const std::vector<std::string>& args, SimOptions* options,
                         std::vector<std::string>* programArgs, std::string* error,
                         SimToolRequests* requests) {
  SimToolRequests ignored;
  SimToolRequests* tool = requests != nullptr ? requests : &ignored;
  std::vector<const Option*> seen;
  size_t i = 0;
  for (; i < args.size(); i++) {
    const std::string& arg = args[i];
    if (arg == "--") {
      i++;
      break;
    }
    // A lone "-" and any word not starting with '-' are refused, which keeps program arguments
    // behind "--".
    if (arg.size() < 2 || arg[0] != '-') {
      *error = "unexpected argument '" + arg + "': program arguments go after --";
      return false;
    }
    size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    // Only names starting with "--" are looked up; a single-dash word such as "-v" is reported as
    // unknown.
    const Option* option = arg.rfind("--", 0) == 0 ? Find(name) : nullptr;
    if (option == nullptr) {
      *error = "unknown option '" + name + "'; --help lists them";
      return false;
    }
    std::string value;
    if (option->value == nullptr) {
      if (equals != std::string::npos) {
        *error = name + " '" + arg.substr(equals + 1) + "': takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      value = args[++i];
    } else {
      *error = name + " needs a value: " + option->value;
      return false;
    }
    // Options are compared by table row, so a repeat is caught whether it used "--opt=V" or "--opt
    // V".
    for (const Option* before : seen) {
      if (before == option && !option->repeatable) {
        *error = name + " '" + value + "': given twice; accepts one";
        return false;
      }
    }
    seen.push_back(option);
    if (!option->set(name, value, options, tool, error)) return false;
    // Asked for help, the rest of the line does not matter.
    if (tool->help || tool->version) {
      if (requests != nullptr) return true;
      *error = name + ": not a run";
      return false;
    }
  }
  if (options->root.empty()) {
    *error = "--root DIR is required: the receiver's file system";
    return false;
  }
  // Everything after "--" goes to the program unchanged; with no "--" the loop ran to the end and
  // nothing is copied.
  programArgs->assign(args.begin() + static_cast<long>(i), args.end());
  // Arguments alone ("-- -v") go to the program under its own name.
  if (programArgs->empty() || (*programArgs)[0][0] == '-') {
    programArgs->insert(programArgs->begin(), "tarvo");
  }
  return true;
}

namespace {

// Wrapped help lines stay shorter than this many columns, unless a single word is longer.
constexpr size_t kHelpWidth = 79;

// text after a column of indent spaces, its lines broken between words before kHelpWidth.
std::string Wrap(const std::string& text, size_t indent) {
  std::string out;
  size_t column = indent;
  size_t i = 0;
  while (i < text.size()) {
    size_t space = text.find(' ', i);
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(i, space - i);
    // column > indent means the line already holds a word.
    if (column > indent && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += " ";
      column++;
    }
    out += word;
    column += word.size();
    i = space + 1;
  }
  return out + "\n";
}

}  // namespace

// Each option gets a left column of two spaces, the name and any value name, padded to column 27
// with at least one space, then its help wrapped with continuation lines at that column. The scene
// names passed in are appended to the help of --scene only.
std::string SimHelp(const std::string& scenes) {
  constexpr size_t kOptionColumn = 27;
  constexpr size_t kKeyColumn = 18;
  std::string text = std::string(SimUsage()) + "\n" +
                     Wrap(
                         "Runs the boot selector, or a scene, on a simulated receiver whose file "
                         "system is DIR. Program arguments go after -- (-- -v); --opt=VALUE is "
                         "--opt VALUE.",
                         0) +
                     "\nOptions:\n";
  for (const Option& option : kOptions) {
    std::string left = std::string("  ") + option.name;
    if (option.value != nullptr) left += std::string(" ") + option.value;
    // E.g. "  --fail DEVICE:REQUEST" has 23 characters and is padded to 27; a longer left column
    // pushes the help right by one space but still wraps as if it began at column 27.
    left.resize(std::max(left.size() + 1, kOptionColumn), ' ');
    std::string help = option.help;
    if (std::string(option.name) == "--scene") help += " " + scenes;
    text += left + Wrap(help, kOptionColumn);
  }
  text += "\nKeys:\n" +
          Wrap(
              "KEY in --keys is one of these names or a code 0x0000 to 0xffff; what the boot "
              "menu and the keypad dialog do with each:",
              0);
  for (const SimKeyName& key : SimKeyNames()) {
    std::string left = std::string("  ") + key.name;
    // Key name padded to 10 columns, then its code padded to column 18, where both the menu and
    // the keypad description begin.
    left.resize(10, ' ');
    left += SimKeyCodeText(key.code);
    left.resize(kKeyColumn, ' ');
    text += left + Wrap(std::string("menu: ") + key.menu, kKeyColumn);
    // The keypad line starts with 18 spaces itself, because Wrap indents only continuation lines.
    text += std::string(kKeyColumn, ' ') + Wrap(std::string("keypad: ") + key.keypad, kKeyColumn);
  }
  // Listed here as text only; these codes are not returned by this function.
  text += "\nExit status:\n" +
          Wrap(
              "the program's (0 or 255); 2 on a usage error; 86 after a power cut; 124 at the "
              "time limit.",
              0);
  return text;
}
