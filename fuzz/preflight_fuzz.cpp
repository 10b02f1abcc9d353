// The pre-flight on any image: files, links and folders at a few paths, with
// any bytes in the files (ELF headers and "#!" lines among them) and any link
// texts. It never reads out of bounds or loops, and its reason is printable
// ASCII within its buffer, and empty when the image can start; its warnings
// likewise, and none when the image cannot start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/preflight.h"
#include "fuzz/fuzz_machine.h"
#include "sim/sim.h"

namespace {

const char* const kPaths[] = {"/sbin/init",   "/go",   "/bin/sh", "/bin/busybox", "/lib/ld.so.1",
                              "/lib64/ld.so", "/sbin", "/bin",    "/lib",         "/bin/bash"};
constexpr size_t kMostBytes = 2048;

// Makes the folders above a path inside the image; false when one of them is
// not a plain folder: a link there could lead what is written below it out of
// the fuzz root.
bool PlainParents(const std::string& image, const std::string& inside) {
  for (size_t i = 1; i < inside.size(); i++) {
    if (inside[i] != '/') continue;
    std::string dir = image + inside.substr(0, i);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) {
      if (mkdir(dir.c_str(), 0755) != 0) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
  }
  return true;
}

void Write(const std::string& host, const std::string& bytes, mode_t mode) {
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
  fchmod(fd, mode);
  close(fd);
}

bool Printable(const char* text, size_t length) {
  for (size_t i = 0; i < length; i++) {
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  FuzzStartMachine();
  const std::string image = SimHostPath("/img");
  std::error_code ignored;
  std::filesystem::remove_all(image, ignored);
  mkdir(image.c_str(), 0755);

  uint8_t flags = input.Byte();
  int model = flags & 1;
  PreflightOptions options;
  options.everyFileExecutable = (flags & 2) != 0;
  size_t reasonSize = 1 + input.Byte() % kPreflightReasonSize;
  while (input.Left() > 0) {
    uint8_t kind = input.Byte();
    std::string inside = kPaths[input.Byte() % (sizeof kPaths / sizeof kPaths[0])];
    size_t length = (input.Byte() | input.Byte() << 8) % kMostBytes;
    std::string bytes;
    for (size_t i = 0; i < length && input.Left() > 0; i++)
      bytes += static_cast<char>(input.Byte());
    if (!PlainParents(image, inside)) continue;
    std::string host = image + inside;
    switch (kind % 4) {
      case 0:
        Write(host, bytes, 0755);
        break;
      case 1:
        Write(host, bytes, 0644);
        break;
      case 2:
        bytes.resize(strnlen(bytes.c_str(), bytes.size()));
        if (!bytes.empty() && symlink(bytes.c_str(), host.c_str()) != 0) continue;
        break;
      case 3:
        mkdir(host.c_str(), 0755);
        break;
    }
  }

  char reason[kPreflightReasonSize + 8];
  memset(reason, '#', sizeof reason);
  PreflightWarnings warnings;
  memset(&warnings, '#', sizeof warnings);
  bool starts = ImageCanStart("/img", model, options, reason, reasonSize, nullptr, &warnings);
  size_t length = strnlen(reason, reasonSize);
  if (length >= reasonSize || !Printable(reason, length)) abort();
  if (warnings.count < 0 || warnings.count > kMostPreflightWarnings) abort();
  if (!starts && warnings.count != 0) abort();
  for (int w = 0; w < warnings.count; w++) {
    size_t n = strnlen(warnings.texts[w], kPreflightReasonSize);
    if (n == 0 || n >= kPreflightReasonSize || !Printable(warnings.texts[w], n)) abort();
  }
  for (size_t i = reasonSize; i < sizeof reason; i++) {
    if (reason[i] != '#') abort();
  }
  // A buffer of fewer than four bytes holds not even "...".
  if (starts ? length != 0 : length == 0 && reasonSize >= 4) abort();
  FuzzStopMachine();
  return 0;
}
