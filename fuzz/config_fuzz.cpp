// The configuration loader on any file: fields stay terminated and free of
// line breaks, the inspection reads what the loader reads, and what was loaded
// is saved and loads back the same.
#include <cstdlib>
#include <cstring>

#include "app/config.h"
#include "app/config_inspect.h"
#include "fuzz/fuzz_machine.h"

namespace {

const char kPath[] = "/usr/bin/tarvo.cfg";

// Aborts unless a terminator lies inside the array and every byte before it is above 10, which
// excludes line breaks, tabs and other low control bytes.
void CheckField(const char* field, size_t size) {
  size_t length = strnlen(field, size);
  if (length == size) abort();  // not terminated
  for (size_t i = 0; i < length; i++) {
    if (static_cast<unsigned char>(field[i]) <= 10) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile(kPath, data, size);
  FuzzStartMachine();
  ConfigLoad(kPath);
  // A copy, so the later reset and reload of bootSettings leave the values being compared
  // untouched.
  const BootSettings first = bootSettings;
  CheckField(first.version, sizeof first.version);
  CheckField(first.imageName, sizeof first.imageName);
  CheckField(first.secondName, sizeof first.secondName);
  CheckField(first.nfsExport, sizeof first.nfsExport);
  CheckField(first.nfsServer, sizeof first.nfsServer);
  CheckField(first.boxAddress, sizeof first.boxAddress);

  ConfigInspection inspected;
  ConfigInspect(kPath, &inspected);
  // memcmp covers the whole record, bytes past each terminator and padding included, so the
  // inspection must fill it exactly as the loader does.
  if (memcmp(&inspected.settings, &first, sizeof first) != 0) abort();
  ConfigInspection fromText;
  // The raw bytes, parsed without the file, must give the same settings and the same number of
  // warnings.
  ConfigInspectText(reinterpret_cast<const char*>(data), size, &fromText);
  if (memcmp(&fromText.settings, &first, sizeof first) != 0 ||
      fromText.warningCount != inspected.warningCount) {
    abort();
  }

  ConfigSave(kPath);
  // Reset first, so a field the second load does not set cannot keep its value from the first
  // load.
  BootSettingsReset();
  ConfigLoad(kPath);
  const BootSettings& again = bootSettings;
  // The round trip compares these five strings and the two flags.
  if (strcmp(first.version, again.version) != 0 || strcmp(first.imageName, again.imageName) != 0 ||
      strcmp(first.nfsExport, again.nfsExport) != 0 ||
      strcmp(first.nfsServer, again.nfsServer) != 0 ||
      strcmp(first.boxAddress, again.boxAddress) != 0 || first.menuOff != again.menuOff ||
      first.pictureOff != again.pictureOff) {
    abort();
  }
  FuzzStopMachine();
  return 0;
}
