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

constexpr char kVersion[] = "1.9";
// Lines longer than this are cut; the rest of the line is skipped.
constexpr size_t kLineSize = 128;
constexpr int kPathSize = 256;
constexpr int kMaxLinkHops = 8;

// Reads the next line into a field; a missing line leaves the field as it was.
template <size_t N>
void ReadField(SysFile* file, char (&field)[N]) {
  char line[kLineSize];
  if (!ReadTextLine(file, line)) return;
  StripControl(line);
  CopyField(field, line);
}

void ApplyDefaults() {
  BootSettings& s = bootSettings;
  s.menuOff = false;
  s.pictureOff = false;
  CopyField(s.version, kVersion);
  CopyField(s.imageName, "FlashImage");
  CopyField(s.secondName, "dummy");
  CopyField(s.nfsExport, "no");
  CopyField(s.nfsServer, "no");
  CopyField(s.boxAddress, "no");
}

// The file the configuration path finally names, following symbolic links,
// so that the new file replaces the link's target and not the link.
bool ResolveLinks(const char* path, char* resolved) {
  if (FormatText(resolved, kPathSize, "%s", path) >= kPathSize) return false;
  for (int hop = 0; hop < kMaxLinkHops; hop++) {
    char target[kPathSize];
    ssize_t n = SysReadlink(resolved, target, sizeof target);
    if (n < 0) return true;
    if (n >= kPathSize - 1) return false;
    if (target[0] == '/') {
      memcpy(resolved, target, static_cast<size_t>(n) + 1);
      continue;
    }
    char* slash = strrchr(resolved, '/');
    size_t dirLength = slash == nullptr ? 0 : static_cast<size_t>(slash - resolved) + 1;
    if (dirLength + static_cast<size_t>(n) >= kPathSize) return false;
    memmove(resolved + dirLength, target, static_cast<size_t>(n) + 1);
  }
  return false;
}

}  // namespace

void BootSettingsReset() { memset(&bootSettings, 0, sizeof bootSettings); }

void ConfigLoad(const char* path) {
  BootSettings& s = bootSettings;
  SysFile* file = path[0] != 0 ? SysFopen(path, "r") : nullptr;
  if (file != nullptr) {
    ReadField(file, s.version);
    if (strcmp(s.version, kVersion) == 0) {
      char scratch[kLineSize] = "";
      ReadField(file, s.imageName);
      ReadField(file, s.secondName);
      ReadField(file, scratch);
      if (strcmp(scratch, "no") == 0) s.menuOff = true;
      ReadField(file, scratch);
      if (strcmp(scratch, "no") == 0) s.pictureOff = true;
      ReadField(file, s.nfsExport);
      ReadField(file, s.nfsServer);
      ReadField(file, s.boxAddress);
    }
    SysFclose(file);
  }
  if (strcmp(s.version, kVersion) != 0) ApplyDefaults();
}

void ConfigSave(const char* path) {
  if (path[0] == 0) return;
  const BootSettings& s = bootSettings;
  char text[512];
  int length = FormatText(text, sizeof text, "%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n", s.version,
                          s.imageName, s.imageName, s.menuOff ? "no" : "yes",
                          s.pictureOff ? "no" : "yes", s.nfsExport, s.nfsServer, s.boxAddress);
  if (length < 0 || length >= static_cast<int>(sizeof text)) return;

  char target[kPathSize];
  char temporary[kPathSize];
  if (!ResolveLinks(path, target)) return;
  if (FormatText(temporary, sizeof temporary, "%s.new", target) >= kPathSize) return;

  mode_t permissions = 0644;
  SysFileStatus old;
  if (SysStat(target, &old) == 0) permissions = old.mode & 07777;

  ReplaceFile(target, temporary, text, static_cast<size_t>(length), permissions);
}
