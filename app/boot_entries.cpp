/*
 * Owns the shared boot entry table and maps an entry index to its medium. It does this by testing
 * the range starts in order; any index of 0 or below counts as flash.
 */
#include "app/boot_entries.h"

#include <cstring>

BootEntryTable bootEntries;

void BootEntryTableReset() { memset(&bootEntries, 0, sizeof bootEntries); }

BootSource BootSourceOf(int32_t index) {
  const BootEntryTable& t = bootEntries;
  if (index <= 0) return BootSource::kFlash;
  if (index < t.usbStart) return BootSource::kCf;
  if (index < t.hddStart) return BootSource::kUsb;
  if (index < t.nfsStart) return BootSource::kHdd;
  return BootSource::kNfs;
}
