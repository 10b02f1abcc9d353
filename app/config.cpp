/*
 * Reads the receiver's boot configuration, a fixed run of text lines, from a file or from memory
 * into BootSettings, and writes it back. Both readers wrap their bytes in a Source and go through
 * Read, which fills fields line by line with ReadField and can record each raw line in a
 * ConfigSeen. ConfigLoad and ConfigSave work on the shared global bootSettings. Saving formats the
 * lines, follows symbolic links to the final file and hands it to ReplaceFile with a ".new"
 * temporary beside it.
 */
#include "app/config.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "app/durable_file.h"
#include "app/text_line.h"
#include "platform/format.h"
#include "platform/platform.h"

BootSettings bootSettings;

namespace {

constexpr int kPathSize = 256;
constexpr int kMaxLinkHops = 8;

// The file's bytes, from the file itself or from memory.
struct Source {
  SysFile* file;
  const char* bytes;
  size_t size;
  size_t at;
};

// Memory sources return -1 once their bytes are used up, so both kinds of source end the same way.
int NextByte(Source& in) {
  if (in.file != nullptr) return SysFgetc(in.file);
  if (in.at >= in.size) return -1;
  return static_cast<unsigned char>(in.bytes[in.at++]);
}

// Reads the next line into a field; a missing line leaves the field as it was.
template <size_t N>
void ReadField(Source& in, char (&field)[N], ConfigSeen* seen) {
  int c = NextByte(in);
  if (c < 0) return;
  char line[kConfigLineSize];
  size_t kept = 0;
  size_t length = 0;
  int last = -1;
  while (c >= 0 && c != '\n') {
    // Bytes beyond the buffer are dropped but still counted, so a recorded length can exceed the
    // kept text.
    if (kept + 1 < sizeof line) line[kept++] = static_cast<char>(c);
    length++;
    last = c;
    c = NextByte(in);
  }
  line[kept] = 0;
  // Only the first kConfigLines lines are recorded; later lines are still read into their fields.
  if (seen != nullptr && seen->lines < kConfigLines) {
    ConfigLineSeen& l = seen->line[seen->lines++];
    memcpy(l.text, line, kept + 1);
    l.length = length;
    // A carriage return is noted here because StripControl runs afterwards on the kept copy.
    l.endsInCarriageReturn = last == '\r';
  }
  StripControl(line);
  CopyField(field, line);
}

void ApplyDefaults(BootSettings& s) {
  s.menuOff = false;
  s.pictureOff = false;
  CopyField(s.version, kConfigVersion);
  CopyField(s.imageName, "FlashImage");
  CopyField(s.secondName, "dummy");
  CopyField(s.nfsExport, "no");
  CopyField(s.nfsServer, "no");
  CopyField(s.boxAddress, "no");
}

void Read(Source& in, bool opened, BootSettings& s, ConfigSeen* seen) {
  if (seen != nullptr) {
    memset(seen, 0, sizeof *seen);
    seen->opened = opened;
  }
  if (opened) {
    ReadField(in, s.version, seen);
    // Every other field is read only under a matching version line.
    if (strcmp(s.version, kConfigVersion) == 0) {
      if (seen != nullptr) seen->counts = true;
      char scratch[kConfigLineSize] = "";
      ReadField(in, s.imageName, seen);
      ReadField(in, s.secondName, seen);
      ReadField(in, scratch, seen);
      if (strcmp(scratch, "no") == 0) s.menuOff = true;
      ReadField(in, scratch, seen);
      if (strcmp(scratch, "no") == 0) s.pictureOff = true;
      ReadField(in, s.nfsExport, seen);
      ReadField(in, s.nfsServer, seen);
      ReadField(in, s.boxAddress, seen);
    }
  }
  // Defaults apply to every field when the version line is missing or differs.
  if (strcmp(s.version, kConfigVersion) != 0) ApplyDefaults(s);
}

// The file the configuration path finally names, following symbolic links,
// so that the new file replaces the link's target and not the link.
bool ResolveLinks(const char* path, char* resolved) {
  if (FormatText(resolved, kPathSize, "%s", path) >= kPathSize) return false;
  for (int hop = 0; hop < kMaxLinkHops; hop++) {
    char target[kPathSize];
    ssize_t n = SysReadlink(resolved, target, sizeof target);
    // A failed readlink ends the walk with success, taking the current path as the final file.
    if (n < 0) return true;
    // A result this long may have been cut short, so it is refused rather than used.
    if (n >= kPathSize - 1) return false;
    if (target[0] == '/') {
      memcpy(resolved, target, static_cast<size_t>(n) + 1);
      continue;
    }
    // A relative target replaces the last component, so "/etc/a" linking to "b" becomes "/etc/b".
    char* slash = strrchr(resolved, '/');
    size_t dirLength = slash == nullptr ? 0 : static_cast<size_t>(slash - resolved) + 1;
    if (dirLength + static_cast<size_t>(n) >= kPathSize) return false;
    memmove(resolved + dirLength, target, static_cast<size_t>(n) + 1);
  }
  // Reaching eight hops counts as failure, which stops link loops.
  return false;
}

}  // namespace

void BootSettingsReset() { memset(&bootSettings, 0, sizeof bootSettings); }

void ConfigRead(const char* path, BootSettings& settings, ConfigSeen* seen) {
  Source in = {path[0] != 0 ? SysFopen(path, "r") : nullptr, nullptr, 0, 0};
  Read(in, in.file != nullptr, settings, seen);
  if (in.file != nullptr) SysFclose(in.file);
}

void ConfigReadText(const char* bytes, size_t size, BootSettings& settings, ConfigSeen* seen) {
  Source in = {nullptr, bytes, size, 0};
  Read(in, true, settings, seen);
}

void ConfigLoad(const char* path) { ConfigRead(path, bootSettings, nullptr); }

int ConfigFormat(const BootSettings& s, char (&text)[kConfigTextSize]) {
  int length = FormatText(text, sizeof text, "%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n", s.version,
                          s.imageName, s.imageName, s.menuOff ? "no" : "yes",
                          s.pictureOff ? "no" : "yes", s.nfsExport, s.nfsServer, s.boxAddress);
  // Both a formatting error and cut-off output give -1, so ConfigSave writes nothing.
  return length < 0 || length >= static_cast<int>(sizeof text) ? -1 : length;
}

bool ConfigReplace(const char* path, const char* text, size_t length) {
  char target[kPathSize];
  char temporary[kPathSize];
  if (!ResolveLinks(path, target)) return false;
  if (FormatText(temporary, sizeof temporary, "%s.new", target) >= kPathSize) return false;

  // A new file gets 0644; an existing one keeps all its mode bits, the special ones included.
  mode_t permissions = 0644;
  SysFileStatus old;
  if (SysStat(target, &old) == 0) permissions = old.mode & 07777;

  return ReplaceFile(target, temporary, text, length, permissions);
}

void ConfigSave(const char* path) {
  // An empty path means there is no configuration file, as in ConfigRead.
  if (path[0] == 0) return;
  char text[kConfigTextSize];
  int length = ConfigFormat(bootSettings, text);
  if (length < 0) return;
  ConfigReplace(path, text, static_cast<size_t>(length));
}
