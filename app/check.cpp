#include "app/check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/boot_picture.h"
#include "app/discovery.h"
#include "app/preflight.h"
#include "fb/text.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

constexpr int kMedia = 4;
// In the menu's order.
const char* const kMediumNames[kMedia] = {"cf", "usb", "hdd", "nfs"};
const char* const kMountPoints[kMedia] = {"/mnt/cf", "/mnt/usb", "/hdd", "/mnt/nfs"};
constexpr size_t kMostDirLength = 512;
// A folder entry's name has at most 255 bytes, and so has each line of it.
constexpr size_t kLineSize = 256;
constexpr size_t kTarvoSize = kMostDirLength + sizeof "/tarvo";
constexpr size_t kRootSize = kTarvoSize + kLineSize;
constexpr size_t kPicturePathSize = kRootSize + 32;
constexpr size_t kInsidePathSize = 32;
// What ShowText makes of a name: up to four characters a byte.
constexpr size_t kShownSize = 4 * kLineSize + 4;
constexpr size_t kNoteSize = kPreflightReasonSize + kShownSize;
constexpr int kMostNameColumn = 32;
constexpr int kPictureColumn = 26;  // "/root/platform/kernel/bild"
constexpr uint8_t kSequenceHeader[4] = {0x00, 0x00, 0x01, 0xB3};

const char kUsage[] =
    "Usage: tarvo-check [--model dm7020|other] [--json] [--preview FILE.png] [MEDIUM=DIR ...]\n";

const char kHelp[] =
    "Reports what the receiver will do with every entry of the media's tarvo folders:\n"
    "its place in the menu or why the menu leaves it out, whether it can start, the\n"
    "boot picture that plays, and what looks wrong. It runs the receiver's own rules\n"
    "and only reads.\n"
    "\n"
    "  MEDIUM=DIR          DIR holds the tarvo folder of MEDIUM: cf, usb, hdd or nfs.\n"
    "                      Media are checked in the menu's order, cf, usb, hdd, nfs.\n"
    "                      Without any: the receiver's /mnt/cf, /mnt/usb, /hdd and\n"
    "                      /mnt/nfs as they are mounted now.\n"
    "  --model dm7020|other\n"
    "                      the model whose launcher (/sbin/init or /go) and boot\n"
    "                      pictures count; by default the one /proc/bus/dreambox\n"
    "                      names, other when it cannot be read\n"
    "  --json              one JSON document instead of the table\n"
    "  --preview FILE.png  also write the menu's first frame for these media, drawn by\n"
    "                      the tarvo-sim beside this program (PC build only)\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "Exit status: 0 when every entry is listed and can start, 1 when at least one has\n"
    "a problem, 2 on bad usage or when a folder or the preview cannot be read or\n"
    "written.\n";

// Standard output in blocks.
struct Output {
  char buffer[4096];
  size_t used;
};

void Flush(Output* out) {
  if (out->used == 0) return;
  out->buffer[out->used] = 0;
  SysPrintOut(out->buffer);
  out->used = 0;
}

void PutBytes(Output* out, const char* bytes, size_t count) {
  while (count > 0) {
    size_t room = sizeof out->buffer - 1 - out->used;
    if (room == 0) {
      Flush(out);
      continue;
    }
    size_t n = count < room ? count : room;
    memcpy(out->buffer + out->used, bytes, n);
    out->used += n;
    bytes += n;
    count -= n;
  }
}

void Put(Output* out, const char* text) { PutBytes(out, text, strlen(text)); }

void PutCell(Output* out, const char* text, int width) {
  Put(out, text);
  for (int n = static_cast<int>(strlen(text)); n < width + 2; n++) Put(out, " ");
}

// A JSON string: printable ASCII as it is, every other byte as \u00XX.
void PutJson(Output* out, const char* text) {
  Put(out, "\"");
  for (const char* p = text; *p != 0; p++) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (c == '"' || c == '\\') {
      char unit[2] = {'\\', static_cast<char>(c)};
      PutBytes(out, unit, 2);
    } else if (c >= 0x20 && c < 0x7F) {
      PutBytes(out, p, 1);
    } else {
      const char* hex = "0123456789abcdef";
      char unit[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      PutBytes(out, unit, 6);
    }
  }
  Put(out, "\"");
}

// One medium's tarvo folder: its names, each ending in a zero byte, and the
// same sorted.
struct NameList {
  char* bytes;
  size_t used;
  size_t capacity;
  const char** names;
  int count;
};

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

enum class Folder { kRead, kAbsent, kUnreadable, kNoMemory };

// The names ls -1 writes for the folder; errno tells why it is unreadable.
Folder ReadFolder(const char* path, NameList* list) {
  SysDir* dir = SysOpenDir(path);
  if (dir == nullptr) {
    return errno == ENOENT || errno == ENOTDIR ? Folder::kAbsent : Folder::kUnreadable;
  }
  Folder read = Folder::kRead;
  const char* name = nullptr;
  int result;
  while ((result = SysReadDir(dir, &name)) == 1) {
    // ls without -a leaves out every name beginning with ".", "." and ".." among them.
    if (name[0] == '.') continue;
    size_t size = strlen(name) + 1;
    if (!Grow(list, list->used + size)) {
      read = Folder::kNoMemory;
      break;
    }
    memcpy(list->bytes + list->used, name, size);
    list->used += size;
    list->count++;
  }
  int error = errno;
  SysCloseDir(dir);
  if (read == Folder::kRead && result < 0) read = Folder::kUnreadable;
  if (read != Folder::kRead || list->count == 0) {
    errno = error;
    return read;
  }
  list->names = static_cast<const char**>(SysAlloc(list->count * sizeof *list->names));
  if (list->names == nullptr) return Folder::kNoMemory;
  const char* p = list->bytes;
  for (int i = 0; i < list->count; i++) {
    list->names[i] = p;
    p += strlen(p) + 1;
  }
  qsort(list->names, list->count, sizeof *list->names, CompareNames);
  return Folder::kRead;
}

struct Medium {
  const char* dir;  // null: not checked
  bool named;       // given on the command line
  char tarvo[kTarvoSize];
  NameList list;
  bool found;
};

struct Request {
  int model;  // -1: the model file's
  bool json;
  const char* preview;
  bool anyNamed;
  Medium media[kMedia];
};

// Each line ls writes for a name: the name split at its line feeds.
struct Lines {
  const char* name;
  const char* next;
  char line[kLineSize];
};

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

void BadUsage(const char* what) {
  char line[kShownSize + 128];
  FormatText(line, sizeof line, "tarvo-check: %s\n", what);
  SysPrintErr(line);
  SysPrintErr(kUsage);
  SysPrintErr("Try 'tarvo-check --help' for more information.\n");
}

// An argument in a message, shown safely.
void BadArgument(const char* format, const char* argument) {
  char shown[kShownSize];
  ShowText(argument, shown, sizeof shown);
  char what[kShownSize + 96];
  FormatText(what, sizeof what, format, shown);
  BadUsage(what);
}

// "--name value" or "--name=value"; null (and a message) when the value is missing.
const char* OptionValue(const char* name, int argc, char** argv, int* i) {
  const char* arg = argv[*i];
  size_t length = strlen(name);
  if (arg[length] == '=') return arg + length + 1;
  if (*i + 1 < argc) return argv[++*i];
  BadArgument("option '%s' needs a value", name);
  return nullptr;
}

bool IsOption(const char* arg, const char* name) {
  size_t length = strlen(name);
  return strncmp(arg, name, length) == 0 && (arg[length] == 0 || arg[length] == '=');
}

bool TakeMedium(const char* arg, Request* r) {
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
    r->anyNamed = true;
    return true;
  }
  return false;
}

enum class Parse { kRun, kDone, kBad };

Parse ParseCommandLine(int argc, char** argv, const CheckBuild& build, Request* r) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-') {
      if (!TakeMedium(arg, r)) return Parse::kBad;
    } else if (strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (strcmp(arg, "--help") == 0) {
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
    } else if (IsOption(arg, "--preview")) {
      const char* value = OptionValue("--preview", argc, argv, &i);
      if (value == nullptr) return Parse::kBad;
      if (build.preview == nullptr) {
        BadUsage("--preview: this build draws no preview; the PC build of tarvo-check does");
        return Parse::kBad;
      }
      if (value[0] == 0) {
        BadUsage("--preview needs a file name");
        return Parse::kBad;
      }
      r->preview = value;
    } else {
      BadArgument("unknown option '%s'", arg);
      return Parse::kBad;
    }
  }
  return Parse::kRun;
}

// One line of a listing, checked.
struct Row {
  const char* medium;
  const char* name;  // the folder name the line belongs to
  const char* line;
  ListingLine listing;
  int32_t index;  // in the menu, when listed
  bool isName;
  bool startable;
  char picture[kInsidePathSize];  // "" for none
  const char* problems[2];
  int problemCount;
  const char* warnings[3];
  int warningCount;
  char cannotStart[kNoteSize];
  char split[kNoteSize];
  char pictureNote[kNoteSize];
};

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

// The picture the hand-off would play, and what is odd about it.
void CheckPicture(const char* root, int model, Row* row) {
  char path[kPicturePathSize];
  int fd = -1;
  int64_t size = -1;
  BootPicture found = OpenBootPicture(root, model, path, sizeof path, &fd, &size);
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
    while (got < sizeof head && (n = SysRead(fd, head + got, sizeof head - got)) > 0) {
      got += static_cast<size_t>(n);
    }
    SysClose(fd);
    if (n < 0) {
      odd = "cannot be read: no picture plays";
    } else {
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

void CheckRow(const Medium& medium, int model, Row* row) {
  row->listing = ListLine(row->line);
  row->index = row->listing == ListingLine::kListed ? bootEntries.lastIndex : -1;
  if (const char* why = WhyNotListed(row->listing)) row->problems[row->problemCount++] = why;
  if (strchr(row->name, '\n') != nullptr) {
    char shown[kShownSize];
    ShowText(row->name, shown, sizeof shown);
    FormatText(row->split, sizeof row->split,
               "a line of the name \"%s\", which ls splits at its line feeds", shown);
    row->warnings[row->warningCount++] = row->split;
  }
  row->isName = row->listing != ListingLine::kEmpty && row->listing != ListingLine::kNotAName;
  if (!row->isName) return;
  if (row->listing == ListingLine::kListed && !FBCanDrawText(row->line)) {
    row->warnings[row->warningCount++] =
        "the menu's font cannot draw this name: its row stays empty";
  }
  char root[kRootSize];
  FormatText(root, sizeof root, "%s/%s", medium.tarvo, row->line);
  char reason[kPreflightReasonSize];
  row->startable = ImageCanStart(root, model, reason, sizeof reason);
  if (!row->startable) {
    FormatText(row->cannotStart, sizeof row->cannotStart, "cannot start: %s", reason);
    row->problems[row->problemCount++] = row->cannotStart;
  }
  CheckPicture(root, model, row);
  // The hand-off checks the image before its picture: one that cannot start shows none.
  if (!row->startable) row->picture[0] = 0;
}

void PutJsonList(Output* out, const char* const* texts, int count) {
  Put(out, "[");
  for (int i = 0; i < count; i++) {
    if (i > 0) Put(out, ", ");
    PutJson(out, texts[i]);
  }
  Put(out, "]");
}

void PutJsonRow(Output* out, const Row& row, bool first) {
  Put(out, first ? "\n  {\"medium\": " : ",\n  {\"medium\": ");
  PutJson(out, row.medium);
  Put(out, ", \"name\": ");
  PutJson(out, row.line);
  char index[16] = "null";
  if (row.index >= 0) FormatText(index, sizeof index, "%d", static_cast<int>(row.index));
  Put(out, row.index >= 0 ? ", \"listed\": true, \"index\": " : ", \"listed\": false, \"index\": ");
  Put(out, index);
  Put(out, row.startable ? ", \"startable\": true, \"picture\": "
                         : ", \"startable\": false, \"picture\": ");
  if (row.picture[0] != 0) {
    PutJson(out, row.picture);
  } else {
    Put(out, "null");
  }
  Put(out, ", \"problems\": ");
  PutJsonList(out, row.problems, row.problemCount);
  Put(out, ", \"warnings\": ");
  PutJsonList(out, row.warnings, row.warningCount);
  Put(out, "}");
}

void PutTextRow(Output* out, const Row& row, int nameWidth) {
  char cell[kShownSize];
  PutCell(out, row.medium, 6);
  if (row.index >= 0) {
    FormatText(cell, sizeof cell, "%d", static_cast<int>(row.index));
  } else {
    FormatText(cell, sizeof cell, "-");
  }
  PutCell(out, cell, 4);
  ShowText(row.line, cell, sizeof cell);
  PutCell(out, cell, nameWidth);
  PutCell(out, !row.isName ? "-" : row.startable ? "yes" : "no", 5);
  const char* picture = row.picture[0] != 0 ? row.picture : "-";
  if (row.problemCount + row.warningCount == 0) {
    Put(out, picture);
  } else {
    PutCell(out, picture, kPictureColumn);
  }
  for (int i = 0; i < row.problemCount + row.warningCount; i++) {
    if (i > 0) Put(out, "; ");
    if (i >= row.problemCount) Put(out, "warning: ");
    Put(out, i < row.problemCount ? row.problems[i] : row.warnings[i - row.problemCount]);
  }
  Put(out, "\n");
}

// The widest name a table row shows, within kMostNameColumn.
int NameColumn(const Request& r) {
  int width = 4;  // "NAME"
  for (const Medium& medium : r.media) {
    for (int i = 0; i < medium.list.count; i++) {
      Lines lines = {medium.list.names[i], medium.list.names[i], ""};
      while (NextLine(&lines)) {
        char shown[kShownSize];
        ShowText(lines.line, shown, sizeof shown);
        int n = static_cast<int>(strlen(shown));
        if (n > width) width = n < kMostNameColumn ? n : kMostNameColumn;
      }
    }
  }
  return width;
}

// Reports every line of every medium; returns the number of entries with a problem.
int Report(const Request& r, int model) {
  Output out;
  out.used = 0;
  int nameWidth = NameColumn(r);
  if (r.json) {
    Put(&out, model == 1 ? "{\"model\": \"dm7020\", \"entries\": ["
                         : "{\"model\": \"other\", \"entries\": [");
  } else {
    PutCell(&out, "MEDIUM", 6);
    PutCell(&out, "MENU", 4);
    PutCell(&out, "NAME", nameWidth);
    PutCell(&out, "START", 5);
    PutCell(&out, "PICTURE", kPictureColumn);
    Put(&out, "NOTES\n");
  }
  int entries = 0, listed = 0, problems = 0, warnings = 0;
  for (int m = 0; m < kMedia; m++) {
    const Medium& medium = r.media[m];
    for (int i = 0; i < medium.list.count; i++) {
      Lines lines = {medium.list.names[i], medium.list.names[i], ""};
      while (NextLine(&lines)) {
        Row row;
        memset(&row, 0, sizeof row);
        row.medium = kMediumNames[m];
        row.name = lines.name;
        row.line = lines.line;
        CheckRow(medium, model, &row);
        if (r.json) {
          PutJsonRow(&out, row, entries == 0);
        } else {
          PutTextRow(&out, row, nameWidth);
        }
        entries++;
        listed += row.index >= 0;
        problems += row.problemCount > 0;
        warnings += row.warningCount > 0;
      }
    }
  }
  char summary[128];
  if (r.json) {
    FormatText(summary, sizeof summary, "\n], \"problems\": %d}\n", problems);
  } else {
    FormatText(summary, sizeof summary,
               "%d entries, %d listed, %d with problems, %d with warnings\n", entries, listed,
               problems, warnings);
  }
  Put(&out, summary);
  Flush(&out);
  return problems;
}

// Reads the tarvo folder of every medium to check; false (having said why) when one
// cannot be read.
bool ReadMedia(Request* r) {
  for (Medium& medium : r->media) {
    if (medium.dir == nullptr) continue;
    FormatText(medium.tarvo, sizeof medium.tarvo, "%s/tarvo", medium.dir);
    Folder read = ReadFolder(medium.tarvo, &medium.list);
    medium.found = read == Folder::kRead;
    if (read == Folder::kAbsent && medium.named) {
      char shown[kShownSize];
      ShowText(medium.tarvo, shown, sizeof shown);
      char line[kShownSize + 96];
      FormatText(line, sizeof line,
                 "tarvo-check: no folder %s: the receiver finds no image there\n", shown);
      SysPrintErr(line);
    } else if (read == Folder::kUnreadable) {
      char label[kShownSize + 32];
      FormatText(label, sizeof label, "tarvo-check: %s", medium.tarvo);
      SysPerror(label);
      return false;
    } else if (read == Folder::kNoMemory) {
      SysPrintErr("tarvo-check: not enough memory for the names of the media\n");
      return false;
    }
  }
  return true;
}

bool Preview(const Request& r, const CheckBuild& build, int model) {
  CheckedMedium media[kMedia];
  int count = 0;
  for (int m = 0; m < kMedia; m++) {
    const Medium& medium = r.media[m];
    if (medium.dir == nullptr) continue;
    media[count++] = {kMediumNames[m], medium.tarvo, medium.found, medium.list.names,
                      medium.list.count};
  }
  return build.preview(model, media, count, r.preview);
}

}  // namespace

int TarvoCheckMain(int argc, char** argv, const CheckBuild& build) {
  BootEntryTableReset();
  Request r;
  memset(&r, 0, sizeof r);
  r.model = -1;
  Parse parse = ParseCommandLine(argc, argv, build, &r);
  if (parse != Parse::kRun) return parse == Parse::kDone ? 0 : 2;

  int model = r.model;
  if (model < 0) {
    char line[kModelLineSize];
    model = ReadModelLine("/proc/bus/dreambox", line) ? ModelOfLine(line) : 0;
  }
  if (!r.anyNamed) {
    for (int m = 0; m < kMedia; m++) {
      SysFileStatus status;
      if (SysStat(kMountPoints[m], &status) == 0 && S_ISDIR(status.mode)) {
        r.media[m].dir = kMountPoints[m];
      }
    }
  }

  int status = 2;
  if (ReadMedia(&r)) {
    status = Report(r, model) > 0 ? 1 : 0;
    if (r.preview != nullptr && !Preview(r, build, model)) status = 2;
  }
  for (Medium& medium : r.media) {
    SysFree(medium.list.names);
    SysFree(medium.list.bytes);
  }
  return status;
}
