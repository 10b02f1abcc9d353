#include "app/start_script.h"

#include <fcntl.h>

#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/boot_picture.h"
#include "app/config.h"
#include "app/durable_file.h"
#include "app/preflight.h"
#include "app/shell_quote.h"
#include "input/rc.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

constexpr int kRootSize = 96;
constexpr size_t kQuotedNameSize = QuotedSize(kBootEntryNameLength);
// Every line holds the image root at most once, quoted or not.
constexpr size_t kScriptSize = 6 * (kRootSize + kQuotedNameSize + 64);

struct Medium {
  const char* folder;
  const char* otherMounts;
};

// The first medium whose test holds; an NFS entry is NFS even where the hard disk's test holds too.
Medium MediumOf(int32_t index) {
  const BootEntryTable& t = bootEntries;
  if (t.nfsFound && index >= t.nfsStart) return {"/mnt/nfs/tarvo/", "/hdd /mnt/usb /mnt/cf"};
  if (t.hddFound && index >= t.hddStart) return {"/hdd/tarvo/", "/mnt/usb /mnt/cf /mnt/nfs"};
  if (t.usbFound && index >= t.usbStart) return {"/mnt/usb/tarvo/", "/hdd /mnt/cf /mnt/nfs"};
  return {"/mnt/cf/tarvo/", "/hdd /mnt/usb /mnt/nfs"};
}

// The script's text; false when it does not fit (it is never cut).
bool ComposeScript(const Medium& medium, const char* name, char* script, size_t size) {
  // Only the name is quoted, so the rest of each word keeps its shell meaning.
  char quotedName[kQuotedNameSize];
  if (!ShellQuote(name, quotedName, sizeof quotedName)) return false;
  char root[kRootSize + kQuotedNameSize];
  FormatText(root, sizeof root, "%s%s", medium.folder, quotedName);
  // ":  unt" is the shell's null command on purpose, not a broken umount: the
  // other media stay mounted for the image, and the line still names them.
  int length;
  if (BoxModel == 1) {
    length = FormatText(script, size,
                        "#!/bin/sh\n\n"
                        ":  unt %s\n"
                        "rm -f %s/lib/modules/$(uname -r)/.*\n"
                        "mount -n -t devfs none %s/dev\n"
                        "rm -f /tmp/tvo\n"
                        "exec chroot %s /sbin/init \"$*\"\n",
                        medium.otherMounts, root, root, root);
  } else {
    length = FormatText(script, size,
                        "#!/bin/sh\n\n"
                        ":  unt %s\n"
                        "killall -9 rcS init smbd nmbd inetd\n"
                        "rm -f /tmp/tvo\n"
                        "chroot %s ../go\n",
                        medium.otherMounts, root);
  }
  return length > 0 && static_cast<size_t>(length) < size;
}

// Says why the flash firmware boots instead of the chosen image, also in a
// file that can be read once it is up; that file is a courtesy, not a must.
void ReportCannotStart(const char* name, const char* reason) {
  char shownName[4 * kBootEntryNameLength + 1];
  ShowText(name, shownName, sizeof shownName);
  char line[sizeof shownName + kPreflightReasonSize + 48];
  FormatText(line, sizeof line, "tarvo: image \"%s\" cannot start: %s\n", shownName, reason);
  SysPrintErr(line);
  int fd = SysOpen("/tmp/tarvo.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  SysWrite(fd, line, strlen(line));
  SysClose(fd);
}

void ImageRootOf(int32_t index, char (&imageRoot)[kRootSize]) {
  FormatText(imageRoot, sizeof imageRoot, "%s%s", MediumOf(index).folder,
             bootEntries.entries[index]);
}

}  // namespace

bool EntryCanStart(int32_t index, char* reason, size_t reasonSize, PreflightFailure* failure) {
  char imageRoot[kRootSize];
  ImageRootOf(index, imageRoot);
  return ImageCanStart(imageRoot, BoxModel, reason, reasonSize, failure);
}

bool HandOff(int32_t index) {
  const char* name = bootEntries.entries[index];
  Medium medium = MediumOf(index);
  char imageRoot[kRootSize];
  ImageRootOf(index, imageRoot);

  // ls lists files too, a folder may be gone since, and an image may lack what
  // its start needs: a script that changes root into it would leave the
  // receiver with no system at all, so the flash firmware boots on instead.
  // The menu has checked the entry already; the media may have changed since.
  char reason[kPreflightReasonSize];
  if (!EntryCanStart(index, reason, sizeof reason)) {
    ReportCannotStart(name, reason);
    RcClose();
    return false;
  }

  if (!bootSettings.pictureOff && !skipPicture) ShowBootPicture(imageRoot);
  RcClose();

  // The caller runs /tmp/tvo as root: it appears whole, or not at all.
  char script[kScriptSize];
  if (!ComposeScript(medium, name, script, sizeof script)) return false;
  if (!ReplaceFile("/tmp/tvo", "/tmp/tvo.new", script, strlen(script), 0755)) return false;
  SysShell("chmod 755 /tmp/tvo");
  return true;
}
