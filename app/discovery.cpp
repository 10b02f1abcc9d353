#include "app/discovery.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/shell_quote.h"
#include "app/text_line.h"
#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/keys.h"
#include "input/wait_key.h"
#include "platform/format.h"
#include "platform/platform.h"
#include "resources/palette.h"

namespace {

constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 576;
// The model line's first five characters are a prefix the label leaves out.
constexpr size_t kModelPrefixLength = 5;
// A card larger than this in the CompactFlash slot is really a hard disk.
constexpr int64_t kLargestCardKiB = 20000000;
constexpr int kNfsAttempts = 14;
constexpr int kNfsAttemptTicks = 100;
constexpr int kNfsNotFoundTicks = 500;
constexpr int kMessageX = 300;
constexpr int kMessageY = 256;
constexpr int kMessageHeight = 42;

// Runs a medium's listing command and reads what it wrote; whether the medium was found.
bool ListMedium(const char* command, const char* listingPath) {
  // A listing left by an earlier run in this boot would show a medium that is
  // not there; one that cannot be removed may be such a listing.
  if (SysUnlink(listingPath) != 0 && errno != ENOENT) return false;
  SysShell(command);
  return ReadListing(listingPath);
}

void NameFlashEntry() {
  char version[kBootEntryNameLength + 1] = "";
  SysShell("uname -r > /tmp/rcf");
  SysFile* file = SysFopen("/tmp/rcf", "r");
  if (file != nullptr) {
    if (!ReadTextLine(file, version)) version[0] = 0;
    StripControl(version);
    // Deliberate, not a test left behind: under kernel 2.4.20 the hand-off leaves the
    // decoder alone and shows no boot picture, whatever the configuration says.
    if (strcmp(version, "2.4.20") == 0) skipPicture = true;
  }
  const char* model = strlen(modelLine) >= kModelPrefixLength ? modelLine + kModelPrefixLength : "";
  char label[kModelLineSize + sizeof version + 16];
  FormatText(label, sizeof label, "%s FlashImage %s", model, version);
  CopyField(bootEntries.entries[0], label);
  if (file != nullptr) SysFclose(file);
}

// On models other than the DM7020 the CompactFlash position may hold a hard
// disk. Returns whether it does (and then it has been unmounted from /mnt/cf).
bool CompactFlashIsDisk() {
  if (SysShell("df | grep /cf") != 0) return false;
  SysFsStatus fs;
  if (SysStatfs("/mnt/cf", &fs) != 0) return false;
  int64_t bytes = 0;
  int64_t kib = INT64_MAX;
  if (!__builtin_mul_overflow(fs.blockSize, fs.blocks, &bytes) && bytes <= INT64_MAX - 512) {
    kib = (bytes + 512) / 1024;
  }
  bool isDisk = false;
  if (kib > kLargestCardKiB) {
    isDisk = true;
    SysShell("umount /mnt/cf");
  }
  SysShell("umount /hdd");
  return isDisk;
}

void SearchNfs() {
  const BootSettings& s = bootSettings;
  FBDrawText(kMessageX, kMessageY, kMessageHeight, "Mounting NFS...", kPaletteLightGrey,
             kPaletteTransparent);

  char address[QuotedSize(sizeof s.boxAddress)];
  char server[QuotedSize(sizeof s.nfsServer)];
  char exported[QuotedSize(sizeof s.nfsExport)];
  ShellQuote(s.boxAddress, address, sizeof address);
  ShellQuote(s.nfsServer, server, sizeof server);
  ShellQuote(s.nfsExport, exported, sizeof exported);
  char command[sizeof address + sizeof server + sizeof exported + 96];
  FormatText(command, sizeof command, "/sbin/ifconfig eth0 %s up", address);
  SysShell(command);
  SysShell("mkdir /mnt/nfs");
  FormatText(command, sizeof command,
             "mount -t nfs %s:/%s /mnt/nfs -o rw,nolock,rsize=8192,wsize=8192 &", server, exported);
  SysShell(command);

  // The mount runs in the background, so an unreachable server never blocks the boot.
  for (int attempt = 0; attempt < kNfsAttempts; attempt++) {
    if (SysShell("df | grep /nfs") == 0) break;
    if (WaitKey(kNfsAttemptTicks, RC_RED) == RC_RED) break;
  }

  bootEntries.nfsFound =
      ListMedium("[ -d /mnt/nfs/tarvo ] && ls -1 /mnt/nfs/tarvo > /tmp/rc2", "/tmp/rc2");
  if (!bootEntries.nfsFound) {
    FBFillRect(0, 0, kScreenWidth, kScreenHeight, kPaletteBlack);
    FBDrawText(kMessageX, kMessageY, kMessageHeight, "NFS not found.", kPaletteRed,
               kPaletteTransparent);
    WaitKey(kNfsNotFoundTicks, RC_RED);
  }
  FBFillRect(0, 0, kScreenWidth, kScreenHeight, kPaletteBlack);
}

}  // namespace

ListingLine JudgeListingName(const char* line) {
  size_t length = strnlen(line, kBootEntryNameLength + 1);
  if (length == 0) return ListingLine::kEmpty;
  // A name cut to fit or at a control byte would name another folder.
  if (length > kBootEntryNameLength) return ListingLine::kTooLong;
  for (size_t i = 0; i < length; i++) {
    if (static_cast<unsigned char>(line[i]) <= 10) return ListingLine::kControlByte;
  }
  // ls writes a line feed in a name as it is, so these lines can come from a folder
  // name; they name the tarvo folder itself and the medium's root.
  if (strcmp(line, ".") == 0 || strcmp(line, "..") == 0) return ListingLine::kNotAName;
  return ListingLine::kListed;
}

ListingLine ListLine(const char* line) {
  ListingLine judged = JudgeListingName(line);
  if (judged != ListingLine::kListed) return judged;
  size_t length = strlen(line);
  BootEntryTable& t = bootEntries;
  if (t.lastIndex >= kBootEntryLastSlot) return ListingLine::kNoSlotLeft;
  t.lastIndex++;
  memcpy(t.entries[t.lastIndex], line, length + 1);
  if (strcmp(line, bootSettings.imageName) == 0) t.defaultIndex = t.lastIndex;
  return ListingLine::kListed;
}

bool ReadListing(const char* listingPath) {
  SysFile* file = SysFopen(listingPath, "r");
  if (file == nullptr) return false;
  // One byte more than an entry holds, so that a longer name shows as too long.
  char line[kBootEntryNameLength + 2];
  bool ended = false;
  while (ReadTextLine(file, line, &ended)) {
    // ls ends every name with a line feed: a last line without one was cut
    // short by a full /tmp and names another folder.
    if (!ended) break;
    ListLine(line);
  }
  SysFclose(file);
  return true;
}

bool Discover() {
  if (FBInit(kScreenWidth, kScreenHeight, 8, -1) != 0) return false;
  FBSetColor(kPaletteTransparent, 0, 0, 0);
  BootEntryTable& t = bootEntries;
  NameFlashEntry();

  char command[160];
  FormatText(command, sizeof command,
             "mount /dev/ide/host%d/bus0/target0/lun0/disc /mnt/cf || "
             "mount /dev/ide/host%d/bus0/target0/lun0/part1 /mnt/cf",
             BoxModel, BoxModel);
  SysShell(command);
  bool cfIsDisk = BoxModel == 0 && CompactFlashIsDisk();
  if (!cfIsDisk) {
    t.cfFound = ListMedium("[ -d /mnt/cf/tarvo ] && ls -1 /mnt/cf/tarvo > /tmp/rc4", "/tmp/rc4");
  }

  t.usbStart = t.lastIndex + 1;
  SysShell(
      "mount /dev/scsi/host0/bus0/target0/lun0/disc /mnt/usb || "
      "mount /dev/scsi/host0/bus0/target0/lun0/part1 /mnt/usb");
  t.usbFound = ListMedium("[ -d /mnt/usb/tarvo ] && ls -1 /mnt/usb/tarvo > /tmp/rc0", "/tmp/rc0");

  t.hddStart = t.lastIndex + 1;
  // The hard disk is the first IDE target unless the CompactFlash slot took that place.
  int target = BoxModel == 1 || cfIsDisk ? 0 : 1;
  FormatText(command, sizeof command,
             "mount /dev/ide/host0/bus0/target%d/lun0/disc /hdd || "
             "mount /dev/ide/host0/bus0/target%d/lun0/part1 /hdd",
             target, target);
  SysShell(command);
  t.hddFound = ListMedium("[ -d /hdd/tarvo ] && ls -1 /hdd/tarvo > /tmp/rc1", "/tmp/rc1");

  t.nfsStart = t.lastIndex + 1;
  if (NfsWanted(bootSettings)) SearchNfs();

  SysShell("rm -f /tmp/rc*");
  return true;
}

// A value that begins with "-" would reach mount or ifconfig as an option. The export
// follows "server:/" and never can.
bool NfsWanted(const BootSettings& s) {
  return strcmp(s.nfsExport, "no") != 0 && s.nfsServer[0] != '-' && s.boxAddress[0] != '-';
}
