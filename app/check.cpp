/*
 * Runs the tarvo-check command. It parses the command line into one Request, then lists each
 * checked medium's tarvo folder by following the receiver's own mount-point paths through
 * LookUpPath. Next it passes every line of every name through ListLine and ImageCanStart. Media
 * are checked in cf, usb, hdd, nfs order and names in byte order, so the indices read from the
 * shared boot entry table follow the menu's numbering. Each Row is printed as soon as it is
 * judged, while a Tally and the highlighted entry are gathered for the summary and configuration
 * sections printed after all rows. The exit status comes from the parse result, the problem count,
 * unread media and the preview.
 */
#include "app/check.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/boot_picture.h"
#include "app/config.h"
#include "app/config_inspect.h"
#include "app/discovery.h"
#include "app/path_lookup.h"
#include "app/preflight.h"
#include "app/tool_output.h"
#include "fb/text.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

// Every per-medium array here is indexed 0 to 3 in cf, usb, hdd, nfs order; kNfs is the index of
// nfs.
constexpr int kMedia = 4;
constexpr int kNfs = 3;
// In the menu's order.
const char* const kMediumNames[kMedia] = {"cf", "usb", "hdd", "nfs"};
// AtOrBelow matches these as whole path components, and none is a prefix of another, so MediumAt
// finds at most one medium for a path.
const char* const kMountPoints[kMedia] = {"/mnt/cf", "/mnt/usb", "/hdd", "/mnt/nfs"};
const char* const kMediumWords[kMedia] = {"the CompactFlash card", "the USB medium",
                                          "the hard disk", "the NFS share"};
// What the receiver reads below a medium's mount point, as long as its kernel
// follows, must still make one path here with DIR in front.
constexpr size_t kMostDirLength = 512;
constexpr size_t kLocalSize = kMostDirLength + kKernelPathSize;
// A folder entry's name has at most 255 bytes, and so has each line of it.
constexpr size_t kLineSize = 256;
// /mnt/usb and /mnt/nfs are the longest mount points and have the same length; sizeof counts the
// terminating zero, and a line has at most 255 bytes.
constexpr size_t kReceiverPathSize = sizeof "/mnt/usb/tarvo/" + kLineSize;
// Leaves 32 bytes past a local image root for the picture file, whose longest path,
// /root/platform/kernel/bild, has 26 characters.
constexpr size_t kPicturePathSize = kLocalSize + 32;
// Holds a picture's path inside the image, at most 26 characters plus the zero byte.
constexpr size_t kInsidePathSize = 32;
// What ShowText makes of a name: up to four characters a byte.
constexpr size_t kShownSize = 4 * kLineSize + 4;
// Room for a preflight reason plus three names rendered by ShowText.
constexpr size_t kNoteSize = kPreflightReasonSize + 3 * kShownSize;
constexpr int kPictureColumn = 26;  // "/root/platform/kernel/bild"
// The four bytes CheckPicture expects at the start of a picture that reads.
constexpr uint8_t kSequenceHeader[4] = {0x00, 0x00, 0x01, 0xB3};
constexpr int64_t kFatType = 0x4D44;  // MSDOS_SUPER_MAGIC: FAT, also as vfat
// The version of the JSON document's form; a program reading it checks it.
constexpr int kJsonVersion = 2;

const char kUsage[] =
    "Usage: tarvo-check [--model dm7020|other] [--config FILE] [--json] [--preview FILE.png]\n"
    "                   [MEDIUM=DIR ...]\n";

const char kHelp[] =
    "Reports what the receiver will do with every entry of the media's tarvo folders:\n"
    "its place in the menu or why the menu leaves it out, whether it can start, the\n"
    "boot picture that plays, and what looks wrong. It runs the receiver's own rules\n"
    "and only reads.\n"
    "\n"
    "  MEDIUM=DIR          DIR holds the tarvo folder of MEDIUM: cf, usb, hdd or nfs,\n"
    "                      DIR at most 512 bytes long. Media are checked in the\n"
    "                      menu's order, cf, usb, hdd, nfs. Links on them lead where\n"
    "                      they lead on the receiver, /hdd/... into hdd's DIR. On the\n"
    "                      receiver, without any: its /mnt/cf, /mnt/usb, /hdd and\n"
    "                      /mnt/nfs as they are mounted now; on a PC, give at least one.\n"
    "  --model dm7020|other\n"
    "                      the model whose launcher (/sbin/init or /go) and boot\n"
    "                      pictures count; by default the one /proc/bus/dreambox\n"
    "                      names, other when it cannot be read\n"
    "  --config FILE       the receiver's tarvo.cfg: which entry the menu highlights,\n"
    "                      what boots without a key, whether pictures play, the NFS\n"
    "                      mount, and what in the file changes the receiver's\n"
    "                      behaviour unseen. On the receiver, without media named,\n"
    "                      its own by default\n"
    "  --json              one JSON document instead of the table\n"
    "  --preview FILE.png  also write the menu's first frame for these media, drawn by\n"
    "                      the tarvo-sim beside this program (PC build only); with\n"
    "                      --config, the page with the highlighted entry\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "\n"
    "Exit status: 0 when every entry is listed and can start, 1 when at least one has\n"
    "a problem, 2 on bad usage, or when a medium has no tarvo folder or cannot be\n"
    "read, or the preview cannot be written.\n";

// One medium's tarvo folder: its names, each ending in a zero byte, and the
// same sorted.
struct NameList {
  // Every name back to back, each with its zero byte; used counts the bytes filled, capacity those
  // allocated.
  char* bytes;
  size_t used;
  size_t capacity;
  // Made only after the whole folder is read, pointing into bytes, then sorted; stays null for an
  // empty folder.
  const char** names;
  int count;
};

// Grows bytes to at least needed, starting from 4096 and doubling. For example, capacity 0 with
// 5000 needed goes 4096, then 8192. Because the bytes move here, names can only point into them
// once reading has ended.
bool Grow(NameList* list, size_t needed) {
  if (needed <= list->capacity) return true;
  size_t size = list->capacity < 4096 ? 4096 : list->capacity;
  while (size < needed) size *= 2;
  char* grown = static_cast<char*>(SysAlloc(size));
  if (grown == nullptr) return false;
  if (list->used > 0) memcpy(grown, list->bytes, list->used);
  SysFree(list->bytes);
  list->bytes = grown;
  list->capacity = size;
  return true;
}

// strcmp compares the bytes as unsigned: ls's order in the C locale.
int CompareNames(const void* a, const void* b) {
  return strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

// kUnreadable leaves errno set to the cause, which ReadMedium hands to CannotRead.
enum class Folder { kRead, kUnreadable, kNoMemory };

// Every name in the folder but "." and "..", in byte order; errno tells why it
// is unreadable.
Folder ReadFolder(const char* path, NameList* list) {
  SysDir* dir = SysOpenDir(path);
  if (dir == nullptr) return Folder::kUnreadable;
  Folder read = Folder::kRead;
  const char* name = nullptr;
  int result;
  // SysReadDir gives 1 for each entry; any other result ends the loop, and only a negative one
  // counts as a read failure.
  while ((result = SysReadDir(dir, &name)) == 1) {
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    size_t size = strlen(name) + 1;
    if (!Grow(list, list->used + size)) {
      read = Folder::kNoMemory;
      break;
    }
    memcpy(list->bytes + list->used, name, size);
    list->used += size;
    list->count++;
  }
  // errno is saved before the folder is closed so that closing cannot replace the cause of a read
  // error. It is restored for the caller.
  int error = errno;
  SysCloseDir(dir);
  if (read == Folder::kRead && result < 0) read = Folder::kUnreadable;
  // An empty folder returns kRead with count 0 and names left null; on failure the names read so
  // far stay in bytes for the caller to free.
  if (read != Folder::kRead || list->count == 0) {
    errno = error;
    return read;
  }
  // The pointers are made only now, after Grow has stopped moving bytes. Each one starts where the
  // previous name's zero byte ends.
  list->names = static_cast<const char**>(SysAlloc(list->count * sizeof *list->names));
  if (list->names == nullptr) return Folder::kNoMemory;
  const char* p = list->bytes;
  for (int i = 0; i < list->count; i++) {
    list->names[i] = p;
    p += strlen(p) + 1;
  }
  // Only the pointers are reordered; bytes keep the folder's order.
  qsort(list->names, list->count, sizeof *list->names, CompareNames);
  return Folder::kRead;
}

// Indexed like kMediumNames; dir stays null for a medium neither named nor found mounted, and
// every loop over media skips those.
struct Medium {
  const char* dir;         // null: not checked
  bool named;              // given on the command line
  bool read;               // its tarvo folder was listed
  bool fat;                // on a FAT file system
  char tarvo[kLocalSize];  // the folder listed, here
  // Why it was not read, or "": a mount point not named that has no tarvo folder has none.
  char problem[kNoteSize];
  NameList list;
  bool* cannotStart;  // for each name, from the report; null without memory for it
};

// Where the model came from. It goes into the report's first line, and only a model not forced by
// --model allows the closing hint to suggest the other one.
enum class ModelFrom { kOption, kModelFile, kDefault };

// The entry the menu highlights when the configuration is known.
struct Highlight {
  int32_t index;  // 0: the flash firmware
  int medium;
  char name[kLineSize];
  // Stored as an int and cast where compared, since the Verdict enum is declared below this
  // struct.
  int verdict;          // a Verdict
  char why[kNoteSize];  // its problem, when it cannot start or is not judged
};

// Everything one run shares. TarvoCheckMain allocates it zeroed, so every medium starts unnamed
// and the highlight starts at index 0, the flash firmware, until Report meets the configured
// entry.
struct Request {
  int model;  // -1: the model file's
  ModelFrom modelFrom;
  bool json;
  const char* preview;
  const char* config;  // the configuration to judge by, null for none
  bool anyNamed;
  bool root;  // running as root, as the receiver does
  Medium media[kMedia];
  ConfigInspection inspection;
  Highlight highlight;
  PathLookupWork work;
};

// True for top itself or a path continuing with '/': /hdd/img is below /hdd, /hddx is not.
bool AtOrBelow(const char* path, const char* top) {
  size_t n = strlen(top);
  return strncmp(path, top, n) == 0 && (path[n] == 0 || path[n] == '/');
}

// The medium a receiver path lies on, by its mount point; -1 for none.
int MediumAt(const char* path) {
  for (int m = 0; m < kMedia; m++) {
    if (AtOrBelow(path, kMountPoints[m])) return m;
  }
  return -1;
}

// Where a path of the receiver lies here. With media named, a path on a
// medium's mount point lies in its DIR and every other path outside what can
// be seen here; with none, on the receiver, every path is its own.
bool OnTheMedia(const void* context, const char* path, char* out, size_t size) {
  const Request* r = static_cast<const Request*>(context);
  const char* local = path;
  const char* dir = "";
  if (r->anyNamed) {
    int m = MediumAt(path);
    if (m < 0 || r->media[m].dir == nullptr) return false;
    dir = r->media[m].dir;
    local = path + strlen(kMountPoints[m]);
  }
  size_t a = strlen(dir), b = strlen(local);
  // A result that would not fit with its terminating zero is refused rather than cut.
  if (a + b >= size) return false;
  memcpy(out, dir, a);
  memcpy(out + a, local, b + 1);
  return true;
}

// Each line ls writes for a name: the name split at its line feeds.
struct Lines {
  const char* name;
  const char* next;
  char line[kLineSize];
};

// For example, "ab\ncd" gives ab, then cd. "ab\n" gives ab and then an empty line, because next
// then points at the terminating zero.
bool NextLine(Lines* l) {
  if (l->next == nullptr) return false;
  const char* end = strchr(l->next, '\n');
  size_t length = end != nullptr ? static_cast<size_t>(end - l->next) : strlen(l->next);
  // Never longer on Linux; a line cut here is still judged too long, as the whole one is.
  if (length >= sizeof l->line) length = sizeof l->line - 1;
  memcpy(l->line, l->next, length);
  l->line[length] = 0;
  l->next = end != nullptr ? end + 1 : nullptr;
  return true;
}

// ls -1 leaves out names beginning with "."; the whole name is one entry then.
bool Hidden(const char* name) { return name[0] == '.'; }

// Writes everything to standard error; every caller then returns Parse::kBad, which ends the run
// with status 2.
void BadUsage(const char* what) {
  char line[kShownSize + 128];
  FormatText(line, sizeof line, "tarvo-check: %s\n", what);
  SysPrintErr(line);
  SysPrintErr(kUsage);
  SysPrintErr("Try 'tarvo-check --help' for more information.\n");
}

// An argument in a message, shown safely.
void BadArgument(const char* format, const char* argument) {
  // kShownSize holds the rendered form, up to four bytes for each byte of the argument.
  char shown[kShownSize];
  ShowText(argument, shown, sizeof shown);
  char what[kShownSize + 96];
  FormatText(what, sizeof what, format, shown);
  BadUsage(what);
}

// "--name value" or "--name=value"; null (and a message) when the value is missing.
const char* OptionValue(const char* name, int argc, char** argv, int* i) {
  // For example, --model=dm7020 gives the text after '=', while --model dm7020 takes the next
  // argument and moves *i past it. --model= gives an empty value, which every caller rejects.
  const char* arg = argv[*i];
  size_t length = strlen(name);
  if (arg[length] == '=') return arg + length + 1;
  if (*i + 1 < argc) return argv[++*i];
  BadArgument("option '%s' needs a value", name);
  return nullptr;
}

// The name must end the argument or be followed by '=', so --modelx is not taken for --model.
bool IsOption(const char* arg, const char* name) {
  size_t length = strlen(name);
  return strncmp(arg, name, length) == 0 && (arg[length] == 0 || arg[length] == '=');
}

// Needs at least one character before the suffix, in any case: a.PNG passes, .png alone does not.
bool EndsInPng(const char* path) {
  size_t n = strlen(path);
  return n > 4 && strcasecmp(path + n - 4, ".png") == 0;
}

bool TakeMedium(const char* arg, Request* r) {
  // The medium's name is the text before the first '='. The folder is everything after it and may
  // itself hold '='; for example, usb=/media/stick gives m 1.
  const char* equals = strchr(arg, '=');
  int m = -1;
  for (int i = 0; i < kMedia && equals != nullptr; i++) {
    size_t length = strlen(kMediumNames[i]);
    if (static_cast<size_t>(equals - arg) == length && strncmp(arg, kMediumNames[i], length) == 0) {
      m = i;
    }
  }
  if (equals == nullptr) {
    BadArgument("'%s' is no MEDIUM=DIR", arg);
    return false;
  }
  if (m < 0) {
    BadArgument("unknown medium in '%s': accepts cf, usb, hdd or nfs", arg);
    return false;
  }
  const char* dir = equals + 1;
  Medium& medium = r->media[m];
  SysFileStatus status;
  // A repeated medium is refused before its folder is looked at. The folder must exist and be a
  // folder now, and the 512-byte limit keeps DIR plus a kernel path within kLocalSize.
  if (medium.named) {
    BadArgument("medium '%s' named twice", kMediumNames[m]);
  } else if (dir[0] == 0) {
    BadArgument("'%s' names no folder", arg);
  } else if (strlen(dir) > kMostDirLength) {
    BadArgument("the folder of '%s' is longer than 512 bytes", kMediumNames[m]);
  } else if (SysStat(dir, &status) != 0) {
    BadArgument("'%s': no such folder", arg);
  } else if (!S_ISDIR(status.mode)) {
    BadArgument("'%s': not a folder", arg);
  } else {
    medium.dir = dir;
    medium.named = true;
    // Naming any medium makes OnTheMedia map paths into the named DIRs and stops TarvoCheckMain
    // from falling back on the mount points.
    r->anyNamed = true;
    return true;
  }
  return false;
}

enum class Parse { kRun, kDone, kBad };

// An argument not starting with '-', or any argument after --, is a MEDIUM=DIR; a lone '-' is an
// unknown option. A later --model, --config or --preview replaces an earlier one. kDone ends the
// run with status 0, kBad with 2.
Parse ParseCommandLine(int argc, char** argv, const CheckBuild& build, Request* r) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-') {
      if (!TakeMedium(arg, r)) return Parse::kBad;
    } else if (strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      SysPrintOut(kUsage);
      SysPrintOut(kHelp);
      return Parse::kDone;
    } else if (strcmp(arg, "--version") == 0) {
      char line[64];
      FormatText(line, sizeof line, "tarvo-check %s\n", build.version);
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
        BadArgument("--model '%s': accepts dm7020 or other", value);
        return Parse::kBad;
      }
    } else if (IsOption(arg, "--config")) {
      const char* value = OptionValue("--config", argc, argv, &i);
      if (value == nullptr) return Parse::kBad;
      SysFileStatus status;
      if (value[0] == 0 || SysStat(value, &status) != 0) {
        BadArgument("--config '%s': no such file", value);
        return Parse::kBad;
      }
      r->config = value;
    } else if (IsOption(arg, "--preview")) {
      const char* value = OptionValue("--preview", argc, argv, &i);
      if (value == nullptr) return Parse::kBad;
      // Checked here so that Preview can call build.preview without testing it again.
      if (build.preview == nullptr) {
        BadUsage("--preview: this build draws no preview; the PC build of tarvo-check does");
        return Parse::kBad;
      }
      if (value[0] == 0) {
        BadUsage("--preview needs a file name");
        return Parse::kBad;
      }
      if (!EndsInPng(value)) {
        BadArgument("--preview '%s': the preview's file name must end in .png", value);
        return Parse::kBad;
      }
      r->preview = value;
    } else {
      BadArgument("unknown option '%s'", arg);
      return Parse::kBad;
    }
  }
  if (build.needsMedia && !r->anyNamed) {
    BadUsage(
        "name at least one medium, such as usb=/media/stick: this machine has no receiver's "
        "media at /mnt/cf, /mnt/usb, /hdd or /mnt/nfs");
    return Parse::kBad;
  }
  return Parse::kRun;
}

// A line that names no folder cannot start either.
enum class Verdict { kCannotStart, kStarts, kNotJudged };

// One line of a listing, checked.
struct Row {
  int medium;
  const char* name;  // the folder name the line belongs to
  const char* line;
  bool hidden;
  // -1 when not listed; otherwise bootEntries.lastIndex, read right after ListLine listed the
  // line.
  int32_t index;  // in the menu, when listed
  bool isName;
  Verdict verdict;
  bool otherModels;               // its launcher is missing, but the other model's would start
  char picture[kInsidePathSize];  // "" for none
  // At most one listing reason from CheckRow plus the start note from JudgeImage.
  const char* problems[2];
  int problemCount;
  // At most the split note, the font note, the preflight's warnings and the picture note. Each
  // entry points at a literal or at this row's own buffers, so a Row is only used in the iteration
  // that fills it.
  const char* warnings[3 + kMostPreflightWarnings];
  int warningCount;
  char startNote[kNoteSize];
  char split[kNoteSize];
  char pictureNote[kNoteSize];
  PreflightWarnings preflight;
};

// Null for kListed, so the caller's if adds no problem for a listed line.
const char* WhyNotListed(ListingLine listing) {
  switch (listing) {
    case ListingLine::kListed:
      break;
    case ListingLine::kEmpty:
      return "not listed: an empty line";
    case ListingLine::kTooLong:
      return "not listed: longer than 27 characters";
    case ListingLine::kControlByte:
      return "not listed: holds a control byte";
    case ListingLine::kNotAName:
      return "not listed: \".\" and \"..\" are never image names";
    case ListingLine::kNoSlotLeft:
      return "not listed: past the 98th image";
  }
  return nullptr;
}

// Only a run as another user turns EACCES or EPERM into not judged. As root, which the receiver
// runs as, such an error counts against the entry.
bool NotThisUsersToRead(const Request& r, int error) {
  return !r.root && (error == EACCES || error == EPERM);
}

const char kAsThisUser[] = " here as this user; the receiver runs as root";

// The picture the hand-off would play, and what is odd about it.
void CheckPicture(const Request& r, const char* root, int model, Row* row) {
  char path[kPicturePathSize];
  // As another user than root a picture may be there that the receiver would play.
  if (!r.root) {
    // Tries the files in OpenBootPicture's order and stops at the first that opens. If an earlier
    // file is closed to this user, OpenBootPicture would fall through to a later one that the
    // receiver, as root, never reaches. So the row gets a warning and no picture.
    const char* const* files = BootPictureFiles(model);
    for (int i = 0; files[i] != nullptr; i++) {
      FormatText(path, sizeof path, "%s%s", root, files[i]);
      SysFileStatus status;
      int fd = SysStat(path, &status) == 0 ? SysOpen(path, O_RDONLY | O_NONBLOCK) : -1;
      // errno is taken whether stat or open failed. ENOENT, for example, simply moves on to the
      // next file.
      int error = errno;
      if (fd >= 0) {
        SysClose(fd);
        break;
      }
      if (NotThisUsersToRead(r, error)) {
        FormatText(row->pictureNote, sizeof row->pictureNote, "picture %s cannot be read%s",
                   files[i], kAsThisUser);
        row->warnings[row->warningCount++] = row->pictureNote;
        return;
      }
    }
  }
  int fd = -1;
  int64_t size = -1;
  // path gets the file tried last. Stripping the image root gives its place inside the image: root
  // /s/tarvo/a with path /s/tarvo/a/boot/bootlogo.mvi gives /boot/bootlogo.mvi.
  BootPicture found = OpenBootPicture(root, model, path, sizeof path, &fd, &size);
  // No picture file at all is reported as nothing.
  if (found == BootPicture::kNone) return;
  const char* inside = path + strlen(root);
  const char* odd = nullptr;
  if (found == BootPicture::kNotRegular) {
    odd = "is not a regular file: no picture plays";
  } else if (found == BootPicture::kTooLarge) {
    odd = "is larger than 4 MiB: no picture plays";
  } else {
    uint8_t head[sizeof kSequenceHeader];
    size_t got = 0;
    ssize_t n = 1;
    // Reads up to the header's four bytes. n starts at 1 so that the loop runs; it ends at 0 at
    // end of file or negative on an error.
    while (got < sizeof head && (n = SysRead(fd, head + got, sizeof head - got)) > 0) {
      got += static_cast<size_t>(n);
    }
    SysClose(fd);
    if (n < 0) {
      odd = "cannot be read: no picture plays";
    } else {
      // A readable picture is recorded even when empty. ReadWhole takes zero bytes as whole, so
      // ShowBootPicture still plays it, and the empty file only earns a warning.
      FormatText(row->picture, sizeof row->picture, "%s", inside);
      if (size == 0) {
        odd = "is empty";
      } else if (got < sizeof head || memcmp(head, kSequenceHeader, sizeof head) != 0) {
        odd = "does not begin with an MPEG sequence header (00 00 01 B3)";
      }
    }
  }
  if (odd == nullptr) return;
  FormatText(row->pictureNote, sizeof row->pictureNote, "picture %s %s", inside, odd);
  row->warnings[row->warningCount++] = row->pictureNote;
}

// For an image whose launcher is missing: a single folder in it that holds
// the launcher, as when an image was copied in with the folder around it.
void OneFolderTooDeep(const char* root, int model, char* hint, size_t size) {
  // Counts every entry but . and ... Only with exactly one does it look for that entry plus the
  // model's launcher, for example root/image/go. lstat means a launcher that is a link counts even
  // if it leads nowhere. hint stays empty in every other case.
  hint[0] = 0;
  SysDir* dir = SysOpenDir(root);
  if (dir == nullptr) return;
  char inner[kLineSize] = "";
  int folders = 0;
  const char* name = nullptr;
  while (SysReadDir(dir, &name) == 1) {
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    if (++folders == 1) FormatText(inner, sizeof inner, "%s", name);
  }
  SysCloseDir(dir);
  if (folders != 1) return;
  const char* launcher = model == 1 ? "/sbin/init" : "/go";
  char path[kLocalSize + kLineSize + 16];
  FormatText(path, sizeof path, "%s/%s%s", root, inner, launcher);
  SysFileStatus status;
  if (SysLstat(path, &status) != 0) return;
  char shown[kShownSize];
  ShowText(inner, shown, sizeof shown);
  FormatText(hint, size, "; the image seems to be one folder too deep: %s%s is there", shown,
             launcher);
}

// Where a link on the media leads that the receiver cannot follow, and why a
// path stops being followed, in the report's words.
constexpr char kOutsideTheMedia[] =
    " lies outside the receiver's media: the receiver looks for it in its own flash memory, not "
    "on this machine";

// Any lookup result that is not about links gives the empty text.
const char* LinkTrouble(PathLookup lookup) {
  switch (lookup) {
    case PathLookup::kLoop:
      return " leads through a loop of links";
    case PathLookup::kTooDeep:
      return " leads through more than 5 links inside one another, the kernel's limit";
    case PathLookup::kTooManyLinks:
      return " leads through more than 40 links, the kernel's limit";
    case PathLookup::kTooLong:
      return " has too long a path to follow";
    default:
      return "";
  }
}

// Whether the image folder of a line is there as the receiver will find it,
// following links as it will; local gets where it lies here. Otherwise
// row->startNote says why.
bool FindImageFolder(Request* r, const Medium& medium, Row* row, char* local, size_t size) {
  // LookUpPath follows the receiver's path, such as /mnt/usb/tarvo/img, through OnTheMedia. entry
  // names the same place here and is used only in messages.
  char receiverPath[kReceiverPathSize];
  FormatText(receiverPath, sizeof receiverPath, "%s/tarvo/%s", kMountPoints[row->medium],
             row->line);
  char entry[kLocalSize + kLineSize];
  char shownEntry[kShownSize * 2];
  FormatText(entry, sizeof entry, "%s/%s", medium.tarvo, row->line);
  ShowText(entry, shownEntry, sizeof shownEntry);
  PathFound found;
  PathLookup lookup = LookUpPath(receiverPath, {OnTheMedia, r}, &found, &r->work);
  char target[kShownSize];
  ShowText(found.path, target, sizeof target);
  // Shows where a link led, as " -> target", only when a link was followed.
  char led[kShownSize + 8] = "";
  if (found.throughLink) FormatText(led, sizeof led, " -> %s", target);
  const char* why = nullptr;
  // Every outcome except success and the two not-judged cases keeps this verdict.
  row->verdict = Verdict::kCannotStart;
  switch (lookup) {
    case PathLookup::kFound:
      // Success needs a folder and a path that OnTheMedia can map here; local then holds it.
      if (S_ISDIR(found.status.mode) && OnTheMedia(r, found.path, local, size)) return true;
      why = " is not a folder";
      break;
    case PathLookup::kMissing:
      why = " is missing";
      break;
    // A link into a medium the receiver has but that was not named here cannot be judged. A link
    // leading anywhere else lies outside every medium.
    case PathLookup::kOutside: {
      int m = MediumAt(found.path);
      if (m >= 0) {
        row->verdict = Verdict::kNotJudged;
        FormatText(row->startNote, sizeof row->startNote,
                   "not judged: %s%s lies on %s, which is not given here: add %s=DIR", shownEntry,
                   led, kMediumWords[m], kMediumNames[m]);
        return false;
      }
      why = kOutsideTheMedia;
      break;
    }
    case PathLookup::kLoop:
    case PathLookup::kTooDeep:
    case PathLookup::kTooManyLinks:
    case PathLookup::kTooLong:
      // These notes name only the entry, without the " -> " part.
      led[0] = 0;
      why = LinkTrouble(lookup);
      break;
    case PathLookup::kUnreadable:
      if (NotThisUsersToRead(*r, found.error)) {
        row->verdict = Verdict::kNotJudged;
        FormatText(row->startNote, sizeof row->startNote, "not judged: %s cannot be read%s",
                   shownEntry, kAsThisUser);
        return false;
      }
      why = " cannot be read";
      break;
  }
  FormatText(row->startNote, sizeof row->startNote, "cannot start: %s%s%s", shownEntry, led, why);
  return false;
}

void JudgeImage(Request* r, const Medium& medium, int model, Row* row) {
  // Leaves the verdict set, the start note as a problem when the image does not start, the
  // preflight's warnings when it does, and the picture checked unless the row was not judged.
  char root[kLocalSize];
  if (!FindImageFolder(r, medium, row, root, sizeof root)) {
    row->problems[row->problemCount++] = row->startNote;
    return;
  }
  SysFsStatus fs;
  PreflightOptions options;
  // On a FAT image root every file counts as executable, as the receiver's mount makes it, so
  // preflight leaves execute bits unjudged there.
  options.everyFileExecutable = SysStatfs(root, &fs) == 0 && fs.type == kFatType;
  char reason[kPreflightReasonSize];
  PreflightFailure failure;
  bool starts =
      ImageCanStart(root, model, options, reason, sizeof reason, &failure, &row->preflight);
  if (starts) {
    row->verdict = Verdict::kStarts;
    for (int i = 0; i < row->preflight.count; i++) {
      row->warnings[row->warningCount++] = row->preflight.texts[i];
    }
  } else if (failure.problem == PreflightProblem::kUnreadable &&
             NotThisUsersToRead(*r, failure.error)) {
    row->verdict = Verdict::kNotJudged;
    FormatText(row->startNote, sizeof row->startNote, "not judged: %s%s", reason, kAsThisUser);
  } else {
    row->verdict = Verdict::kCannotStart;
    char hint[kShownSize + 96] = "";
    // Only a missing launcher leads to the look for a nested folder and the try with the other
    // model, where 1 - model swaps 0 and 1. otherModels feeds the closing hint.
    if (failure.role == PreflightRole::kLauncher && failure.problem == PreflightProblem::kMissing &&
        failure.reached[0] == 0) {
      OneFolderTooDeep(root, model, hint, sizeof hint);
      char other[kPreflightReasonSize];
      row->otherModels =
          ImageCanStart(root, 1 - model, options, other, sizeof other, nullptr, nullptr);
    }
    FormatText(row->startNote, sizeof row->startNote, "cannot start: %s%s", reason, hint);
  }
  // Not-judged rows carry their note as a problem too, so they count in the problem tally and make
  // the exit status 1.
  if (row->verdict != Verdict::kStarts) row->problems[row->problemCount++] = row->startNote;
  // Of an image this user cannot read, its picture cannot be known either.
  if (row->verdict == Verdict::kNotJudged) return;
  CheckPicture(*r, root, model, row);
  // The hand-off checks the image before its picture: one that cannot start shows none.
  if (row->verdict != Verdict::kStarts) row->picture[0] = 0;
}

// Whether discovery lists the medium at all: NFS only when the configuration asks for it.
bool Searched(const Request& r, int medium) {
  // Without a configuration every medium, NFS included, counts as searched.
  return r.config == nullptr || medium != kNfs || NfsWanted(r.inspection.settings);
}

void CheckRow(Request* r, const Medium& medium, int model, Row* row) {
  // index stays -1 unless ListLine lists the line. isName stays true for hidden and NFS-off lines,
  // so their images are still judged.
  row->index = -1;
  row->isName = true;
  // Either is checked all the same, so that renaming it or switching NFS on shows what would
  // follow.
  if (row->hidden) {
    row->problems[row->problemCount++] =
        "not listed: a hidden name, beginning with \".\", which ls -1 leaves out";
  } else if (!Searched(*r, row->medium)) {
    row->problems[row->problemCount++] = "not listed: the configuration switches NFS off";
  } else {
    // ListLine runs once for each line, in the order Report walks media and names, so
    // bootEntries.lastIndex after kListed is this line's menu index.
    ListingLine listing = ListLine(row->line);
    if (listing == ListingLine::kListed) row->index = bootEntries.lastIndex;
    if (const char* why = WhyNotListed(listing)) row->problems[row->problemCount++] = why;
    // An empty line, ".", or ".." names no folder: no image check, and "-" under START.
    row->isName = listing != ListingLine::kEmpty && listing != ListingLine::kNotAName;
    // Checked on each line of a split name; row->name is the whole folder name, while row->line is
    // one of its parts.
    if (strchr(row->name, '\n') != nullptr) {
      char shown[kShownSize];
      ShowText(row->name, shown, sizeof shown);
      FormatText(row->split, sizeof row->split,
                 "a line of the name \"%s\", which ls splits at its line feeds", shown);
      row->warnings[row->warningCount++] = row->split;
    }
    if (listing == ListingLine::kListed && !FBCanDrawText(row->line)) {
      row->warnings[row->warningCount++] =
          "the menu's font cannot draw this name: its row stays empty";
    }
  }
  if (row->isName) JudgeImage(r, medium, model, row);
}

void PutJsonRow(Output* out, const Row& row, bool first) {
  // first decides the leading comma. Unlisted rows get listed false and index null. startable is
  // null only for not-judged rows, and false also for lines naming no folder, whose verdict stays
  // the zeroed kCannotStart.
  OutputText(out, first ? "\n  {\"medium\": " : ",\n  {\"medium\": ");
  OutputJson(out, kMediumNames[row.medium]);
  OutputText(out, ", ");
  OutputJsonBytes(out, "name", row.line);
  char index[16] = "null";
  if (row.index >= 0) FormatText(index, sizeof index, "%d", static_cast<int>(row.index));
  OutputText(
      out, row.index >= 0 ? ", \"listed\": true, \"index\": " : ", \"listed\": false, \"index\": ");
  OutputText(out, index);
  OutputText(out, ", \"startable\": ");
  OutputText(out, row.verdict == Verdict::kStarts        ? "true"
                  : row.verdict == Verdict::kCannotStart ? "false"
                                                         : "null");
  OutputText(out, ", \"picture\": ");
  OutputJsonOrNull(out, row.picture);
  OutputText(out, ", \"problems\": ");
  OutputJsonList(out, row.problems, row.problemCount);
  OutputText(out, ", \"warnings\": ");
  OutputJsonList(out, row.warnings, row.warningCount);
  OutputText(out, "}");
}

void PutTextRow(Output* out, const Row& row, int nameWidth) {
  char cell[kShownSize];
  // Columns are medium 6, menu index 4, name nameWidth, start 5, then picture kPictureColumn and
  // the notes. START shows "-" for a line naming no folder and "?" for not judged.
  OutputCell(out, kMediumNames[row.medium], 6);
  if (row.index >= 0) {
    FormatText(cell, sizeof cell, "%d", static_cast<int>(row.index));
  } else {
    FormatText(cell, sizeof cell, "-");
  }
  OutputCell(out, cell, 4);
  ShowText(row.line, cell, sizeof cell);
  OutputCell(out, cell, nameWidth);
  OutputCell(out,
             !row.isName                            ? "-"
             : row.verdict == Verdict::kStarts      ? "yes"
             : row.verdict == Verdict::kCannotStart ? "no"
                                                    : "?",
             5);
  const char* picture = row.picture[0] != 0 ? row.picture : "-";
  // With no notes the picture is the row's last cell, so it is written as plain text rather than
  // as a kPictureColumn-wide cell.
  if (row.problemCount + row.warningCount == 0) {
    OutputText(out, picture);
  } else {
    OutputCell(out, picture, kPictureColumn);
  }
  // Problems come first, then warnings prefixed "warning: ", all joined by "; ".
  for (int i = 0; i < row.problemCount + row.warningCount; i++) {
    if (i > 0) OutputText(out, "; ");
    if (i >= row.problemCount) OutputText(out, "warning: ");
    OutputText(out, i < row.problemCount ? row.problems[i] : row.warnings[i - row.problemCount]);
  }
  OutputText(out, "\n");
}

// The lines of a name as the report has them: one for a hidden name, which ls
// never writes, else each line ls writes.
struct EntryLines {
  Lines lines;
  bool hidden;
  bool done;
};

EntryLines LinesOf(const char* name) {
  // next starts at the name itself; hidden decides whether NextEntryLine splits it or gives it
  // once.
  EntryLines e = {{name, name, ""}, Hidden(name), false};
  return e;
}

bool NextEntryLine(EntryLines* e) {
  if (!e->hidden) return NextLine(&e->lines);
  if (e->done) return false;
  e->done = true;
  // A hidden name is copied whole, line feeds included, into the same buffer NextLine fills, so
  // callers read every line from lines.line.
  FormatText(e->lines.line, sizeof e->lines.line, "%s", e->lines.name);
  return true;
}

// The widest name a table row shows.
int NameColumn(const Request& r) {
  // Walks the names exactly as Report does, so every shown line fits; it is never narrower than
  // the header word.
  int width = 4;  // "NAME"
  for (const Medium& medium : r.media) {
    for (int i = 0; i < medium.list.count; i++) {
      EntryLines lines = LinesOf(medium.list.names[i]);
      while (NextEntryLine(&lines)) {
        char shown[kShownSize];
        ShowText(lines.lines.line, shown, sizeof shown);
        int n = static_cast<int>(strlen(shown));
        if (n > width) width = n;
      }
    }
  }
  return width;
}

const char* ModelWords(int model) {
  return model == 1 ? "the DM7020 (images start with /sbin/init)"
                    : "a model other than the DM7020 (images start with /go)";
}

const char* ModelFromWords(ModelFrom from) {
  switch (from) {
    case ModelFrom::kOption:
      return "as given with --model";
    case ModelFrom::kModelFile:
      return "as /proc/bus/dreambox says";
    case ModelFrom::kDefault:
      return "by default: no /proc/bus/dreambox here";
  }
  return "";
}

const char* ModelFromJson(ModelFrom from) {
  return from == ModelFrom::kOption      ? "option"
         : from == ModelFrom::kModelFile ? "model file"
                                         : "default";
}

// What the report says about a medium besides its entries.
const char* MediumNote(const Medium& medium) {
  return medium.fat ? "a FAT file system: the receiver's mount makes every file on it executable, "
                      "so execute bits are not judged"
                    : nullptr;
}

void PutMediaLines(Output* out, const Request& r) {
  for (int m = 0; m < kMedia; m++) {
    const Medium& medium = r.media[m];
    if (medium.dir == nullptr) continue;
    char shown[kShownSize * 2];
    ShowText(medium.dir, shown, sizeof shown);
    OutputText(out, "Medium ");
    OutputText(out, kMediumNames[m]);
    OutputText(out, ": ");
    OutputText(out, shown);
    // A problem takes precedence. A medium unread without a problem is an unnamed mount point
    // without tarvo, which ReadMedium accepts. A read medium may add the FAT note.
    if (medium.problem[0] != 0) {
      OutputText(out, ": ");
      OutputText(out, medium.problem);
    } else if (!medium.read) {
      OutputText(out, ": no tarvo folder, nothing to list");
    } else if (const char* note = MediumNote(medium)) {
      OutputText(out, ": ");
      OutputText(out, note);
    }
    OutputText(out, "\n");
  }
}

void PutJsonMedia(Output* out, const Request& r) {
  OutputText(out, ", \"media\": [");
  bool first = true;
  for (int m = 0; m < kMedia; m++) {
    const Medium& medium = r.media[m];
    if (medium.dir == nullptr) continue;
    OutputText(out, first ? "\n  {\"medium\": " : ",\n  {\"medium\": ");
    first = false;
    OutputJson(out, kMediumNames[m]);
    OutputText(out, ", ");
    OutputJsonBytes(out, "path", medium.dir);
    OutputText(
        out, medium.read ? ", \"read\": true, \"problem\": " : ", \"read\": false, \"problem\": ");
    OutputJsonOrNull(out, medium.problem);
    const char* note = MediumNote(medium);
    OutputText(out, ", \"notes\": ");
    // A list of zero or one item, the FAT note.
    OutputJsonList(out, &note, note != nullptr ? 1 : 0);
    OutputText(out, "}");
  }
  // An empty list closes on the same line.
  OutputText(out, first ? "]" : "\n]");
}

// What the configuration makes the receiver do with these media.
struct ConfigNote {
  char text[kNoteSize];
  const char* name;  // a stable name for scripts
  int line;          // the line of the file it is about, 0 for none
};

// Room for the configuration's own warnings plus the highlight notes ConfigNotes appends after
// them.
constexpr int kMostConfigNotes = kConfigMostWarnings + 2;

// The configuration's own warnings, then what it means on these media.
int ConfigNotes(const Request& r, ConfigNote* notes) {
  const ConfigInspection& c = r.inspection;
  int n = 0;
  for (int i = 0; i < c.warningCount; i++) {
    char text[kConfigWarningTextSize];
    ConfigWarningText(c.warnings[i], text);
    FormatText(notes[n].text, sizeof notes[n].text, "%s", text);
    notes[n].name = ConfigWarningName(c.warnings[i].code);
    notes[n++].line = c.warnings[i].line;
  }
  // At most one highlight note follows, chosen from the highlight Report recorded, so this runs
  // only after every row. Index 0 with a listable imageName other than FlashImage means no medium
  // listed it. An index above 0 whose row cannot start, or was not judged, quotes that row's first
  // problem.
  const Highlight& h = r.highlight;
  char shown[kShownSize];
  ShowText(c.settings.imageName, shown, sizeof shown);
  if (h.index == 0 && strcmp(c.settings.imageName, "FlashImage") != 0 &&
      JudgeListingName(c.settings.imageName) == ListingLine::kListed) {
    FormatText(notes[n].text, sizeof notes[n].text,
               "the image booted last, \"%s\", is listed on none of these media: the menu "
               "highlights the flash firmware",
               shown);
    notes[n].name = "image-not-on-media";
    notes[n++].line = 2;
  } else if (h.index > 0 && h.verdict == static_cast<int>(Verdict::kCannotStart)) {
    FormatText(notes[n].text, sizeof notes[n].text,
               "the image booted last, \"%s\", %s; without a key the flash firmware boots "
               "instead",
               shown, h.why);
    notes[n].name = "image-cannot-start";
    notes[n++].line = 2;
  } else if (h.index > 0 && h.verdict == static_cast<int>(Verdict::kNotJudged)) {
    FormatText(notes[n].text, sizeof notes[n].text,
               "the image booted last, \"%s\", is not judged here: %s", shown, h.why);
    notes[n].name = "image-not-judged";
    notes[n++].line = 2;
  }
  return n;
}

// The highlighted entry as the menu's row names it.
void HighlightWords(const Highlight& h, char* out, size_t size) {
  // For example: "0, the flash firmware", or "3, img on usb" for a listed image.
  if (h.index == 0) {
    FormatText(out, size, "0, the flash firmware");
    return;
  }
  char shown[kShownSize];
  ShowText(h.name, shown, sizeof shown);
  FormatText(out, size, "%d, %s on %s", static_cast<int>(h.index), shown, kMediumNames[h.medium]);
}

void PutTextConfig(Output* out, const Request& r) {
  const BootSettings& s = r.inspection.settings;
  const Highlight& h = r.highlight;
  char shown[kShownSize * 2];
  ShowText(r.config, shown, sizeof shown);
  OutputText(out, "Configuration ");
  OutputText(out, shown);
  OutputText(out, r.inspection.defaults ? ", which tarvo ignores for the defaults:\n" : ":\n");
  char entry[kShownSize + 64];
  HighlightWords(h, entry, sizeof entry);
  // For example, menu off and a highlighted entry that can start gives "boots at once". Menu off
  // with a highlighted image that cannot start gives the menu shown on it, and without a key the
  // flash firmware boots.
  bool cannotStart = h.index > 0 && h.verdict == static_cast<int>(Verdict::kCannotStart);
  // Rather than boot such an image unseen, the receiver shows the menu on it.
  bool atOnce = s.menuOff && !cannotStart;
  OutputText(out, atOnce      ? "  menu: switched off; boots at once entry "
                  : s.menuOff ? "  menu: switched off, but shown for the image booted last, entry "
                              : "  menu: shown, highlighting entry ");
  OutputText(out, entry);
  if (!atOnce) OutputText(out, ", which boots after 6 seconds without a key");
  if (cannotStart) OutputText(out, "; it cannot start, so the flash firmware boots");
  OutputText(out, "\n");
  OutputText(out, s.pictureOff
                      ? "  boot pictures: switched off\n"
                      : "  boot pictures: played (not on kernel 2.4.20, nor after green)\n");
  if (NfsWanted(s)) {
    // ShowText needs up to four bytes per byte, hence four times each setting's size.
    char nfs[4 * sizeof s.nfsServer + 4 * sizeof s.nfsExport + 4 * sizeof s.boxAddress + 64];
    char server[4 * sizeof s.nfsServer], exported[4 * sizeof s.nfsExport],
        address[4 * sizeof s.boxAddress];
    ShowText(s.nfsServer, server, sizeof server);
    ShowText(s.nfsExport, exported, sizeof exported);
    ShowText(s.boxAddress, address, sizeof address);
    FormatText(nfs, sizeof nfs, "  NFS: mounts %s:/%s on /mnt/nfs, the receiver's eth0 as %s\n",
               server, exported, address);
    OutputText(out, nfs);
  } else {
    OutputText(out, "  NFS: none\n");
  }
  // Without memory for the notes, the warnings are left out without a message.
  ConfigNote* notes = static_cast<ConfigNote*>(SysAlloc(kMostConfigNotes * sizeof(ConfigNote)));
  if (notes == nullptr) return;
  int count = ConfigNotes(r, notes);
  for (int i = 0; i < count; i++) {
    OutputText(out, "  warning: ");
    OutputText(out, notes[i].text);
    OutputText(out, "\n");
  }
  SysFree(notes);
}

void PutJsonConfig(Output* out, const Request& r) {
  const BootSettings& s = r.inspection.settings;
  const Highlight& h = r.highlight;
  OutputText(out, ", \"config\": {");
  OutputJsonBytes(out, "path", r.config);
  char line[128];
  // counts is false when tarvo ignores the file for the defaults; menu is false when the menu is
  // switched off.
  FormatText(line, sizeof line,
             ", \"counts\": %s, \"menu\": %s, \"highlighted\": {\"index\": %d, \"medium\": ",
             r.inspection.defaults ? "false" : "true", s.menuOff ? "false" : "true",
             static_cast<int>(h.index));
  OutputText(out, line);
  OutputJson(out, h.index == 0 ? "flash" : kMediumNames[h.medium]);
  OutputText(out, ", ");
  OutputJsonBytes(out, "name", h.index == 0 ? "FlashImage" : h.name);
  OutputText(out, "}, \"boots\": ");
  // boots is "flash" when flash is highlighted or the highlighted image cannot start,
  // "highlighted" when it starts, and null when it was not judged.
  bool flash = h.index == 0 || h.verdict == static_cast<int>(Verdict::kCannotStart);
  bool known = flash || h.verdict == static_cast<int>(Verdict::kStarts);
  OutputText(out, !known ? "null" : flash ? "\"flash\"" : "\"highlighted\"");
  // Rather than boot an image that cannot start unseen, the receiver shows the menu on it.
  bool atOnce = s.menuOff && !(h.index > 0 && h.verdict == static_cast<int>(Verdict::kCannotStart));
  OutputText(out, atOnce ? ", \"bootsAtOnce\": true" : ", \"bootsAtOnce\": false");
  OutputText(out,
             s.pictureOff ? ", \"pictures\": false, \"nfs\": " : ", \"pictures\": true, \"nfs\": ");
  if (NfsWanted(s)) {
    OutputText(out, "{");
    OutputJsonBytes(out, "server", s.nfsServer);
    OutputText(out, ", ");
    OutputJsonBytes(out, "export", s.nfsExport);
    OutputText(out, ", ");
    OutputJsonBytes(out, "address", s.boxAddress);
    OutputText(out, "}");
  } else {
    OutputText(out, "null");
  }
  OutputText(out, ", \"warnings\": [");
  ConfigNote* notes = static_cast<ConfigNote*>(SysAlloc(kMostConfigNotes * sizeof(ConfigNote)));
  int count = notes != nullptr ? ConfigNotes(r, notes) : 0;
  for (int i = 0; i < count; i++) {
    OutputText(out, i > 0 ? ", {\"name\": " : "{\"name\": ");
    OutputJson(out, notes[i].name);
    FormatText(line, sizeof line, ", \"line\": %d, \"text\": ", notes[i].line);
    OutputText(out, line);
    OutputJson(out, notes[i].text);
    OutputText(out, "}");
  }
  SysFree(notes);
  OutputText(out, "]}");
}

struct Tally {
  // entries counts every row. listed, problems, warnings and notJudged count rows, not notes, so a
  // row with two problems adds one.
  int entries, listed, problems, warnings, notJudged, otherModels;
};

// The line that suggests the other model, when images look made for it.
bool OtherModelHint(const Request& r, int model, const Tally& t, char* hint, size_t size) {
  // No hint when --model forced the model. For example, model 0 with two images that would start
  // only as DM7020 images gives "2 images have /sbin/init and no /go...".
  if (r.modelFrom == ModelFrom::kOption || t.otherModels == 0) return false;
  FormatText(hint, size,
             model == 1 ? "%d image%s /go and no /sbin/init, as images for other models do: "
                          "for another model than the DM7020, run again with --model other"
                        : "%d image%s /sbin/init and no /go, as DM7020 images do: for a DM7020, "
                          "run again with --model dm7020",
             t.otherModels, t.otherModels == 1 ? " has" : "s have");
  return true;
}

// Reports every line of every medium; returns the number of entries with a problem.
int Report(Request* r, int model) {
  // Collects the whole report, which is flushed once at the end.
  Output out;
  out.used = 0;
  if (r->json) {
    char head[160];
    FormatText(head, sizeof head, "{\"version\": %d, \"model\": \"%s\", \"modelFrom\": \"%s\"",
               kJsonVersion, model == 1 ? "dm7020" : "other", ModelFromJson(r->modelFrom));
    OutputText(&out, head);
    PutJsonMedia(&out, *r);
    OutputText(&out, ", \"entries\": [");
  } else {
    OutputText(&out, "Verdicts for ");
    OutputText(&out, ModelWords(model));
    OutputText(&out, ", ");
    OutputText(&out, ModelFromWords(r->modelFrom));
    OutputText(&out, "\n");
    PutMediaLines(&out, *r);
  }
  // Computed before any row is printed, since every row pads its name to this width.
  int nameWidth = NameColumn(*r);
  if (!r->json) {
    OutputCell(&out, "MEDIUM", 6);
    OutputCell(&out, "MENU", 4);
    OutputCell(&out, "NAME", nameWidth);
    OutputCell(&out, "START", 5);
    OutputCell(&out, "PICTURE", kPictureColumn);
    OutputText(&out, "NOTES\n");
  }
  Tally t = {0, 0, 0, 0, 0, 0};
  for (int m = 0; m < kMedia; m++) {
    Medium& medium = r->media[m];
    if (medium.list.count > 0) {
      // One flag per name, at the same index as the sorted names the preview receives. Zeroed
      // here, and left null without memory, which the preview accepts.
      medium.cannotStart = static_cast<bool*>(SysAlloc(medium.list.count * sizeof(bool)));
      if (medium.cannotStart != nullptr) memset(medium.cannotStart, 0, medium.list.count);
    }
    for (int i = 0; i < medium.list.count; i++) {
      EntryLines lines = LinesOf(medium.list.names[i]);
      while (NextEntryLine(&lines)) {
        Row row;
        // Zeroing sets verdict to kCannotStart, the counts to 0 and every note to empty.
        memset(&row, 0, sizeof row);
        row.medium = m;
        row.name = lines.lines.name;
        // row.line points into lines, which the next NextEntryLine overwrites, so the row is
        // judged and printed before the loop moves on.
        row.line = lines.lines.line;
        row.hidden = lines.hidden;
        CheckRow(r, medium, model, &row);
        // The preview's receiver holds the names; a line of a split name is none of them.
        if (medium.cannotStart != nullptr && row.isName && row.verdict == Verdict::kCannotStart &&
            strcmp(row.line, row.name) == 0) {
          medium.cannotStart[i] = true;
        }
        // Name and first problem are copied because the row's buffers end with this iteration.
        // Only a listed row, with index 0 or more, can match defaultIndex.
        if (r->config != nullptr && row.index >= 0 && row.index == bootEntries.defaultIndex) {
          Highlight& h = r->highlight;
          h.index = row.index;
          h.medium = m;
          FormatText(h.name, sizeof h.name, "%s", row.line);
          h.verdict = static_cast<int>(row.verdict);
          FormatText(h.why, sizeof h.why, "%s", row.problemCount > 0 ? row.problems[0] : "");
        }
        if (r->json) {
          PutJsonRow(&out, row, t.entries == 0);
        } else {
          PutTextRow(&out, row, nameWidth);
        }
        t.entries++;
        t.listed += row.index >= 0;
        t.problems += row.problemCount > 0;
        t.warnings += row.warningCount > 0;
        t.notJudged += row.isName && row.verdict == Verdict::kNotJudged;
        t.otherModels += row.otherModels;
      }
    }
  }
  char hint[256];
  bool hinted = OtherModelHint(*r, model, t, hint, sizeof hint);
  char line[256];
  if (r->json) {
    // With no rows the list closes on the same line.
    OutputText(&out, t.entries > 0 ? "\n], \"notes\": " : "], \"notes\": ");
    const char* notes = hint;
    OutputJsonList(&out, &notes, hinted ? 1 : 0);
    // Comes after every row, since it reads the highlight they set.
    if (r->config != nullptr) PutJsonConfig(&out, *r);
    FormatText(line, sizeof line,
               ", \"summary\": {\"entries\": %d, \"listed\": %d, \"withProblems\": %d, "
               "\"withWarnings\": %d, \"notJudged\": %d}}\n",
               t.entries, t.listed, t.problems, t.warnings, t.notJudged);
    OutputText(&out, line);
  } else {
    FormatText(line, sizeof line, "%d entries, %d listed, %d with problems, %d with warnings",
               t.entries, t.listed, t.problems, t.warnings);
    OutputText(&out, line);
    if (t.notJudged > 0) {
      FormatText(line, sizeof line, ", %d not judged here", t.notJudged);
      OutputText(&out, line);
    }
    OutputText(&out, "\n");
    if (hinted) {
      OutputText(&out, "Note: ");
      OutputText(&out, hint);
      OutputText(&out, "\n");
    }
    if (r->config != nullptr) PutTextConfig(&out, *r);
  }
  OutputFlush(&out);
  // Rows with any problem; TarvoCheckMain turns any count above 0 into exit status 1.
  return t.problems;
}

void CannotRead(const Request& r, int error, Medium* medium) {
  if (NotThisUsersToRead(r, error)) {
    FormatText(medium->problem, sizeof medium->problem, "tarvo cannot be read%s", kAsThisUser);
  } else {
    FormatText(medium->problem, sizeof medium->problem, "tarvo cannot be read: %s",
               strerror(error));
  }
}

// Lists the tarvo folder of a medium as the receiver lists it, following its
// links as the receiver does; false (having said why) when a named medium has
// none or it cannot be read.
bool ReadMedium(Request* r, int m) {
  Medium& medium = r->media[m];
  char receiverPath[32];
  // The receiver's path, such as /mnt/usb/tarvo, is followed as the receiver would. medium.tarvo
  // starts as DIR/tarvo and, when found, is replaced by where the lookup ended, mapped here.
  FormatText(receiverPath, sizeof receiverPath, "%s/tarvo", kMountPoints[m]);
  char shownDir[kShownSize * 2];
  ShowText(medium.dir, shownDir, sizeof shownDir);
  FormatText(medium.tarvo, sizeof medium.tarvo, "%s/tarvo", medium.dir);
  PathFound found;
  PathLookup lookup = LookUpPath(receiverPath, {OnTheMedia, r}, &found, &r->work);
  char target[kShownSize];
  ShowText(found.path, target, sizeof target);
  char led[kShownSize + 8] = "";
  if (found.throughLink) FormatText(led, sizeof led, " -> %s", target);
  const char* why = nullptr;
  switch (lookup) {
    case PathLookup::kFound:
      if (!S_ISDIR(found.status.mode)) {
        why = " is no folder, so the receiver finds no image there";
        break;
      }
      OnTheMedia(r, found.path, medium.tarvo, sizeof medium.tarvo);
      break;
    case PathLookup::kMissing:
      why = found.throughLink ? " is missing, so the receiver finds no image there" : nullptr;
      if (why == nullptr) {
        // An unnamed mount point without tarvo has nothing to list: no problem, and read stays
        // false.
        if (!medium.named) return true;
        // A DIR ending in tarvo, such as usb=/media/stick/tarvo, gets the hint to name the folder
        // above it.
        const char* last = strrchr(medium.dir, '/');
        last = last != nullptr ? last + 1 : medium.dir;
        FormatText(medium.problem, sizeof medium.problem,
                   strcmp(last, "tarvo") == 0
                       ? "no folder tarvo in it: give the folder that holds tarvo, not tarvo itself"
                       : "no folder tarvo in it, so the receiver finds no image there");
        return false;
      }
      break;
    case PathLookup::kOutside: {
      int other = MediumAt(found.path);
      if (other >= 0) {
        FormatText(medium.problem, sizeof medium.problem,
                   "tarvo%s lies on %s, which is not given here: add %s=DIR", led,
                   kMediumWords[other], kMediumNames[other]);
        return false;
      }
      why = kOutsideTheMedia;
      break;
    }
    case PathLookup::kLoop:
    case PathLookup::kTooDeep:
    case PathLookup::kTooManyLinks:
    case PathLookup::kTooLong:
      led[0] = 0;
      why = LinkTrouble(lookup);
      break;
    case PathLookup::kUnreadable:
      CannotRead(*r, found.error, &medium);
      return false;
  }
  if (why != nullptr) {
    FormatText(medium.problem, sizeof medium.problem, "tarvo%s%s", led, why);
    return false;
  }
  SysFsStatus fs;
  // Per medium and only for the report's note; JudgeImage tests each image root again.
  medium.fat = SysStatfs(medium.tarvo, &fs) == 0 && fs.type == kFatType;
  Folder read = ReadFolder(medium.tarvo, &medium.list);
  if (read == Folder::kUnreadable) {
    CannotRead(*r, errno, &medium);
    return false;
  }
  if (read == Folder::kNoMemory) {
    FormatText(medium.problem, sizeof medium.problem,
               "not enough memory for the names in its tarvo folder");
    return false;
  }
  medium.read = true;
  return true;
}

// Reads every medium to check; false when one of them could not be, each said
// on standard error too.
bool ReadMedia(Request* r) {
  // Every medium is tried even after one fails, so each problem reaches standard error.
  bool all = true;
  for (int m = 0; m < kMedia; m++) {
    Medium& medium = r->media[m];
    if (medium.dir == nullptr || ReadMedium(r, m)) continue;
    all = false;
    char shown[kShownSize * 2];
    ShowText(medium.dir, shown, sizeof shown);
    char line[kNoteSize + sizeof shown + 32];
    FormatText(line, sizeof line, "tarvo-check: %s=%s: %s\n", kMediumNames[m], shown,
               medium.problem);
    SysPrintErr(line);
  }
  return all;
}

bool Preview(const Request& r, const CheckBuild& build, int model) {
  // Only media with a dir are passed, packed from index 0 in menu order; cannotStart may be null.
  CheckedMedium media[kMedia];
  int count = 0;
  for (int m = 0; m < kMedia; m++) {
    const Medium& medium = r.media[m];
    if (medium.dir == nullptr) continue;
    media[count++] = {kMediumNames[m], medium.read, medium.list.names, medium.list.count,
                      medium.cannotStart};
  }
  return build.preview(model, media, count, r.config != nullptr ? &r.inspection.settings : nullptr,
                       r.preview);
}

}  // namespace

int TarvoCheckMain(int argc, char** argv, const CheckBuild& build) {
  // Row indices and the highlight are read from the shared table, lastIndex and defaultIndex, so
  // it starts zeroed.
  BootEntryTableReset();
  // Large: the lookup's buffers.
  Request* r = static_cast<Request*>(SysAlloc(sizeof(Request)));
  if (r == nullptr) {
    SysPrintErr("tarvo-check: not enough memory\n");
    return 2;
  }
  memset(r, 0, sizeof *r);
  r->model = -1;
  r->root = SysGeteuid() == 0;
  Parse parse = ParseCommandLine(argc, argv, build, r);
  // kDone gives 0 and kBad gives 2; a full run replaces this below.
  int status = parse == Parse::kDone ? 0 : 2;
  if (parse == Parse::kRun) {
    int model = r->model;
    r->modelFrom = ModelFrom::kOption;
    // A model file that opens fixes the model, 0 when its line is empty or names another model.
    // One that does not open gives 0, reported as the default.
    if (model < 0) {
      char line[kModelLineSize];
      bool known = ReadModelLine("/proc/bus/dreambox", line);
      model = known ? ModelOfLine(line) : 0;
      r->modelFrom = known ? ModelFrom::kModelFile : ModelFrom::kDefault;
    }
    if (!r->anyNamed) {
      // Without named media, each receiver mount point that is a folder is checked as itself;
      // ReadMedium then passes over those without tarvo quietly.
      for (int m = 0; m < kMedia; m++) {
        SysFileStatus fileStatus;
        if (SysStat(kMountPoints[m], &fileStatus) == 0 && S_ISDIR(fileStatus.mode)) {
          r->media[m].dir = kMountPoints[m];
        }
      }
    }
    // On the receiver, its own media are judged by its own configuration.
    if (r->config == nullptr && !build.needsMedia && !r->anyNamed) r->config = ConfigPathOf(model);
    if (r->config != nullptr) {
      ConfigInspect(r->config, &r->inspection);
      // Discovery's own choice of the entry to highlight follows from it.
      bootSettings = r->inspection.settings;
    }
    bool allRead = ReadMedia(r);
    // Problems give 1, but an unread medium or a failed preview raises the status to 2.
    status = Report(r, model) > 0 ? 1 : 0;
    if (!allRead) status = 2;
    if (r->preview != nullptr && !Preview(*r, build, model)) status = 2;
  }
  // Covers every medium, read or not; the members stay null where nothing was allocated.
  for (Medium& medium : r->media) {
    SysFree(medium.list.names);
    SysFree(medium.list.bytes);
    SysFree(medium.cannotStart);
  }
  SysFree(r);
  return status;
}
