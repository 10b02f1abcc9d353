// Whether a chosen image can start at all. The start script changes root into
// the image for good: a launcher that cannot run there leaves the receiver with
// no system. The hand-off and tarvo-check both ask this, and nothing else.
#pragma once

#include <cstddef>

// Room for every reason ImageCanStart gives.
inline constexpr size_t kPreflightReasonSize = 1024;

// Whether the image whose folder is imageRoot can start on the DM7020
// (boxModel 1, launcher /sbin/init) or on another model (0, launcher /go).
// The launcher must resolve inside the image, as the kernel resolves it after
// chroot, to a regular file with an execute bit: a "#!" script whose
// interpreter is such an ELF program, or an ELF program, whose loader (if it
// names one) is such an ELF program too. Only reads, through the platform seam.
// reason gets what is wrong, in printable ASCII, cut to reasonSize with "..."
// at the end, e.g. "/sbin/init -> /bin/busybox is missing inside the image";
// "" when the image can start.
bool ImageCanStart(const char* imageRoot, int boxModel, char* reason, size_t reasonSize);

// text for a message line: printable ASCII as it is, a backslash or double
// quote behind a backslash, every other byte as \xHH; cut as reasons are.
void ShowText(const char* text, char* out, size_t size);
