// Finding the bootable images on the receiver's media.
#pragma once

#include <cstdint>

struct BootSettings;

// Takes over the framebuffer, names the flash entry and fills bootEntries
// from the media's tarvo folders, CompactFlash, USB, hard disk, then NFS.
// Returns whether the framebuffer was taken over; when not, nothing else
// was done and no menu can be shown.
bool Discover();

// Reads a listing of one medium's tarvo folder (ls -1 output) into the next
// slots of bootEntries. Returns whether the listing file opened, which is
// what makes the medium found.
bool ReadListing(const char* listingPath);

// What becomes of one line of a listing.
enum class ListingLine {
  kListed,
  kEmpty,
  kTooLong,      // more than 27 characters
  kControlByte,  // a byte of value 10 or less
  kNotAName,     // "." or "..": the tarvo folder itself or the medium's root
  kNoSlotLeft,   // 98 images are listed already
};

// What the menu makes of a line as a name, without listing it: kListed for a
// name it lists (kNoSlotLeft never comes from here).
ListingLine JudgeListingName(const char* line);

// Lists one line of a listing (its bytes up to the line feed) in the next slot
// of bootEntries, as the default when it names the image booted last, or says
// why the menu leaves it out. Only the line's first 28 bytes count, so a line
// cut there is judged as the whole line.
ListingLine ListLine(const char* line);

// Whether discovery tries NFS with these settings: the export is not "no", and
// neither the server nor the receiver's address could reach a command as an option.
bool NfsWanted(const BootSettings& settings);
