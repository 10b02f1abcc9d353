// The configuration file: eight lines carrying the settings and the image
// booted last from one run to the next.
#pragma once

inline constexpr int kConfigPathSize = 64;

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
