// The configuration file: eight lines carrying the settings and the image
// booted last from one run to the next.
#pragma once

#include <cstddef>

inline constexpr int kConfigPathSize = 64;
inline constexpr int kConfigLines = 8;
// A line is read up to 127 bytes; the rest of it is skipped.
inline constexpr size_t kConfigLineSize = 128;
// Room for the eight lines the save writes.
inline constexpr size_t kConfigTextSize = 512;
inline constexpr char kConfigVersion[] = "1.9";

struct BootSettings {
  char version[11 + 1];
  char imageName[31 + 1];
  char secondName[31 + 1];  // read and kept, never used
  bool menuOff;             // line 4 was exactly "no"
  bool pictureOff;          // line 5 was exactly "no"
  char nfsExport[131 + 1];  // "no" switches NFS off
  char nfsServer[19 + 1];
  char boxAddress[19 + 1];
};

extern BootSettings bootSettings;

void BootSettingsReset();

// Fills bootSettings from the file, or from the defaults when the file is
// missing, unreadable or of another version. An empty path reads nothing.
void ConfigLoad(const char* path);

// Writes bootSettings to the file. The old file is replaced only by a
// complete new one; when that cannot be done it stays as it was, silently.
void ConfigSave(const char* path);

// What reading saw of one line before it became a value.
struct ConfigLineSeen {
  char text[kConfigLineSize];  // the bytes kept, before StripControl
  size_t length;               // the whole line's length, its line feed left out
  bool endsInCarriageReturn;   // its last byte, kept or skipped, is a carriage return
};

// What reading saw of the file: the lines in the order read. Only line 1 is
// read when it is not the version.
struct ConfigSeen {
  bool opened;
  bool counts;  // line 1 was the version, so the file was read on
  int lines;
  ConfigLineSeen line[kConfigLines];
};

// ConfigLoad's reading into any record: settings as it stands (fields of lines
// the file lacks stay as they are), the defaults when the file does not count.
// seen, when given, gets what was read. The Text form reads the bytes of a file
// that is not on disk (yet).
void ConfigRead(const char* path, BootSettings& settings, ConfigSeen* seen);
void ConfigReadText(const char* bytes, size_t size, BootSettings& settings, ConfigSeen* seen);

// The text ConfigSave writes for settings; its length, or -1 when it does not fit.
int ConfigFormat(const BootSettings& settings, char (&text)[kConfigTextSize]);

// Replaces the file at path (the target of its links) by text the way
// ConfigSave does: whole or not at all, keeping the old file's mode. False,
// with the file as it was, when that cannot be done.
bool ConfigReplace(const char* path, const char* text, size_t length);
