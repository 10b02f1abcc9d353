// The listing reader on any listing, read into a table that may already hold
// entries: every entry it keeps is a whole name of 1 to 27 bytes with no line
// break, never "." or "..", and the table never runs past its last slot.
#include <cstdlib>
#include <cstring>

#include "app/boot_entries.h"
#include "app/config.h"
#include "app/discovery.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  FuzzStartMachine();
  // The recorded image's name, then how full the table already is.
  size_t nameLength = input.Byte() % 32;
  for (size_t i = 0; i < nameLength; i++)
    bootSettings.imageName[i] = static_cast<char>(input.Byte());
  int32_t filled = input.InRange(0, kBootEntryLastSlot);
  for (int32_t i = 1; i <= filled; i++) strcpy(bootEntries.entries[i], "x");
  bootEntries.lastIndex = filled;
  std::string listing = input.Rest();
  FuzzWriteFile("/tmp/rc0", reinterpret_cast<const uint8_t*>(listing.data()), listing.size());

  if (!ReadListing("/tmp/rc0")) abort();
  const BootEntryTable& t = bootEntries;
  if (t.lastIndex < filled || t.lastIndex > kBootEntryLastSlot) abort();
  if (t.defaultIndex < 0 || t.defaultIndex > t.lastIndex) abort();
  for (int32_t i = filled + 1; i <= t.lastIndex; i++) {
    size_t length = strnlen(t.entries[i], kBootEntryNameLength + 1);
    if (length == 0 || length > kBootEntryNameLength) abort();
    for (size_t k = 0; k < length; k++) {
      if (static_cast<unsigned char>(t.entries[i][k]) <= 10) abort();
    }
    if (strcmp(t.entries[i], ".") == 0 || strcmp(t.entries[i], "..") == 0) abort();
    // Each kept name is a whole line of the listing, or a line's text up to
    // a zero byte (which no file name can hold, so ls never writes one).
    std::string name = "\n" + std::string(t.entries[i]);
    std::string text = "\n" + listing;
    if (text.find(name + '\n') == std::string::npos &&
        text.find(name + '\0') == std::string::npos) {
      abort();
    }
  }
  FuzzStopMachine();
  return 0;
}
