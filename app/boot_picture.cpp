#include "app/boot_picture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

#include "app/boot_model.h"
#include "input/keys.h"
#include "input/wait_key.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace {

// Requests of the DVB video decoder and of its stream input, as the receiver numbers them.
constexpr uint32_t kVideoSelectSource = 0x80046F19;
constexpr uint32_t kVideoClearBuffer = 0x20006F22;
constexpr uint32_t kVideoPlay = 0x20006F16;
constexpr uint32_t kVideoSetBlank = 0x80046F1A;
constexpr uint32_t kInputSetAutoflush = 0x80046F02;
constexpr long kSourceMemory = 1;

constexpr size_t kSpareBytes = 100;
constexpr int kPathSize = 128;
// Zero bytes after the picture push the still frame through the decoder's input.
constexpr uint8_t kTrailer[128] = {};
constexpr int kShowTicks = 750;

// Without O_NONBLOCK a FIFO's open would wait for a writer that never comes.
int OpenPicture(const char* imageRoot, const char* file, char* path, size_t pathSize) {
  size_t n = static_cast<size_t>(FormatText(path, pathSize, "%s%s", imageRoot, file));
  // A path cut to fit would name another file.
  if (n >= pathSize) return -1;
  return SysOpen(path, O_RDONLY | O_NONBLOCK);
}

// The whole file or nothing: a picture cut short would play garbage. An empty file
// is whole.
bool ReadWhole(int fd, uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = SysRead(fd, buffer + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// At least one write call, also for no bytes: the decoder sees the picture's writes
// whatever their size.
void WriteAll(int fd, const uint8_t* bytes, size_t count) {
  do {
    ssize_t n = SysWrite(fd, bytes, count);
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  } while (count > 0);
}

void Request(int fd, uint32_t request, const char* label) {
  if (SysIoctlNone(fd, request) < 0) SysPerror(label);
}

void Request(int fd, uint32_t request, long value, const char* label) {
  if (SysIoctlValue(fd, request, value) < 0) SysPerror(label);
}

}  // namespace

const char* const* BootPictureFiles(int boxModel) {
  static const char* const dm7020[] = {"/boot/bootlogo.mvi", "/root/platform/kernel/bild", nullptr};
  return boxModel == 1 ? dm7020 : dm7020 + 1;
}

BootPicture OpenBootPicture(const char* imageRoot, int boxModel, char* path, size_t pathSize,
                            int* fd, int64_t* size) {
  int file = -1;
  const char* const* files = BootPictureFiles(boxModel);
  for (int i = 0; file < 0 && files[i] != nullptr; i++) {
    file = OpenPicture(imageRoot, files[i], path, pathSize);
  }
  if (file < 0) return BootPicture::kNone;
  SysFileStatus status;
  // Only a regular file has a size that reading it gives: a FIFO, a device or a
  // folder is no picture.
  bool regular = SysFstat(file, &status) == 0 && S_ISREG(status.mode);
  BootPicture found = !regular                            ? BootPicture::kNotRegular
                      : status.size > kLargestBootPicture ? BootPicture::kTooLarge
                                                          : BootPicture::kFound;
  if (found != BootPicture::kFound) {
    SysClose(file);
    file = -1;
  }
  *fd = file;
  *size = regular ? status.size : -1;
  return found;
}

int ShowBootPicture(const char* imageRoot) {
  char path[kPathSize];
  int file = -1;
  int64_t size = -1;
  BootPicture found = OpenBootPicture(imageRoot, BoxModel, path, sizeof path, &file, &size);
  if (found == BootPicture::kTooLarge) {
    char line[kPathSize + 96];
    FormatText(line, sizeof line, "Boot picture %s is %lld bytes, more than 4 MiB: not shown\n",
               path, static_cast<long long>(size));
    SysPrintErr(line);
  }
  if (found != BootPicture::kFound) return -1;
  uint8_t* picture = static_cast<uint8_t*>(SysAlloc(static_cast<size_t>(size) + kSpareBytes));
  if (picture == nullptr) {
    SysPrintErr("No memory for I-Frame\n");
    SysClose(file);
    return -1;
  }
  bool whole = ReadWhole(file, picture, static_cast<size_t>(size));
  SysClose(file);
  if (!whole) {
    SysFree(picture);
    return -1;
  }

  int input = SysOpen("/dev/video", O_WRONLY);
  if (input < 0) {
    SysPerror("DevVideo");
    SysFree(picture);
    return -1;
  }
  int decoder = SysOpen("/dev/dvb/card0/video0", O_RDWR);
  if (decoder < 0) {
    SysPerror("Fdv");
    SysClose(input);
    SysFree(picture);
    return -1;
  }

  Request(decoder, kVideoSelectSource, kSourceMemory, "vSELECT_SOURCE");
  Request(decoder, kVideoClearBuffer, "vCLEAR_BUFFER");
  Request(decoder, kVideoPlay, "vVIDEO_PLAY");
  // Twice on purpose: a decoder may hold a frame back until more of the stream
  // follows it; the second copy, then the zero bytes, push the first one out.
  WriteAll(input, picture, static_cast<size_t>(size));
  WriteAll(input, picture, static_cast<size_t>(size));
  WriteAll(input, kTrailer, sizeof kTrailer);
  Request(input, kInputSetAutoflush, 0, "vSET_AUTOFLUSH 0");
  Request(decoder, kVideoSetBlank, 0, "vSET_BLANK");
  Request(input, kInputSetAutoflush, 1, "vVIDEO_SET_AUTOFLUSH 1");

  WaitKey(kShowTicks, RC_GREEN);

  SysFree(picture);
  SysClose(decoder);
  SysClose(input);
  return 0;
}
