// tarvo-check, the media doctor: what the receiver will do with every entry of
// the media's tarvo folders, decided by the receiver's own listing rules,
// pre-flight and boot-picture choice. It only reads.
#pragma once

struct BootSettings;

// One medium's tarvo folder as ls -1 lists it.
struct CheckedMedium {
  const char* medium;        // "cf", "usb", "hdd" or "nfs"
  bool found;                // the tarvo folder is there
  const char* const* names;  // its entries in byte order, hidden ones among them
  int count;
  // For each name, whether the report found that its image cannot start (the
  // menu greys it); null when that is not known.
  const bool* cannotStart;
};

// Writes the menu's first frame for these media (in menu order) as a PNG file:
// with settings, as the receiver shows it with that configuration, else with
// the flash entry highlighted. False when it could not, having said why on
// standard error.
using CheckPreview = bool (*)(int boxModel, const CheckedMedium* media, int mediaCount,
                              const BootSettings* settings, const char* pngPath);

// What a build of tarvo-check brings besides the checks.
struct CheckBuild {
  const char* version;
  CheckPreview preview;  // null in a build that draws no preview
  // A PC has no receiver's mount points: the media must be named.
  bool needsMedia = false;
};

// The program's entry. Returns 0 when every entry is listed and can start, 1 when
// at least one has a problem, 2 on bad usage, when a named medium has no tarvo
// folder, when a medium cannot be read (the others are reported all the same)
// or when the preview cannot be written.
int TarvoCheckMain(int argc, char** argv, const CheckBuild& build);
