/*
 * Writes minimal ELF executables and startable image trees for the simulated receiver. ElfProgram
 * builds one zero-filled buffer holding the ELF header, one or two program headers, an optional
 * interpreter path and a short code block, all inside one loadable segment at a fixed base.
 * LayOutStartableImage puts such a program at /bin/sh beside a shell-script init.
 */
#include "tests/support/test_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Writes the low size bytes of value, most significant first when bigEndian.
void PutField(std::string* bytes, size_t at, uint64_t value, int size, bool bigEndian) {
  for (int i = 0; i < size; i++) {
    int shift = 8 * (bigEndian ? size - 1 - i : i);
    (*bytes)[at + i] = static_cast<char>((value >> shift) & 0xFF);
  }
}

}  // namespace

std::string ElfProgram(const ElfLayout& layout) {
  const bool wide = layout.bits == 64;
  const bool big = layout.bigEndian;
  const size_t headerSize = wide ? 64 : 52;
  const size_t entrySize = wide ? 56 : 32;
  const size_t entries = layout.loader.empty() ? 1 : 2;
  const size_t nameAt = headerSize + entries * entrySize;
  const size_t nameSize = layout.loader.empty() ? 0 : layout.loader.size() + 1;
  // A 32-bit layout with a 12-byte loader: two 32-byte entries end at 116, the name with its NUL
  // takes 13, code starts at 129, the file is 141 bytes and the entry point 0x10000081.
  const size_t codeAt = nameAt + nameSize;
  // li r0,1; li r3,0; sc: exit(0) on PowerPC Linux.
  const std::string code("\x38\x00\x00\x01\x38\x60\x00\x00\x44\x00\x00\x02", 12);
  const uint64_t base = 0x10000000;

  std::string b(codeAt + code.size(), '\0');
  b.replace(0, 4,
            "\x7f"
            "ELF");
  b[4] = wide ? 2 : 1;
  b[5] = big ? 2 : 1;
  b[6] = 1;  // EI_VERSION
  // e_type, e_machine and e_version follow the identification bytes; the section-header fields
  // stay zero, so the file has no sections.
  PutField(&b, 16, layout.type, 2, big);
  PutField(&b, 18, layout.machine, 2, big);
  PutField(&b, 20, 1, 4, big);
  if (wide) {
    PutField(&b, 24, base + codeAt, 8, big);
    PutField(&b, 32, headerSize, 8, big);
    PutField(&b, 52, headerSize, 2, big);
    PutField(&b, 54, entrySize, 2, big);
    PutField(&b, 56, entries, 2, big);
  } else {
    PutField(&b, 24, base + codeAt, 4, big);
    PutField(&b, 28, headerSize, 4, big);
    PutField(&b, 40, headerSize, 2, big);
    PutField(&b, 42, entrySize, 2, big);
    PutField(&b, 44, entries, 2, big);
  }
  // type, offset, address, size in the file and in memory, flags, alignment.
  auto entry = [&](size_t at, uint32_t type, uint64_t offset, uint64_t size, uint32_t flags) {
    PutField(&b, at, type, 4, big);
    if (wide) {
      PutField(&b, at + 4, flags, 4, big);
      PutField(&b, at + 8, offset, 8, big);
      PutField(&b, at + 16, base + offset, 8, big);
      PutField(&b, at + 24, base + offset, 8, big);
      PutField(&b, at + 32, size, 8, big);
      PutField(&b, at + 40, size, 8, big);
      // Alignment 0x10000 for the loadable segment, 1 for the interpreter; address and offset
      // differ by base, keeping them congruent modulo the alignment.
      PutField(&b, at + 48, type == 1 ? 0x10000 : 1, 8, big);
    } else {
      PutField(&b, at + 4, offset, 4, big);
      PutField(&b, at + 8, base + offset, 4, big);
      PutField(&b, at + 12, base + offset, 4, big);
      PutField(&b, at + 16, size, 4, big);
      PutField(&b, at + 20, size, 4, big);
      PutField(&b, at + 24, flags, 4, big);
      PutField(&b, at + 28, type == 1 ? 0x10000 : 1, 4, big);
    }
  };
  entry(headerSize, 1, 0, b.size(), 5);  // PT_LOAD, read and execute
  if (!layout.loader.empty()) {
    entry(headerSize + entrySize, 3, nameAt, nameSize, 4);  // PT_INTERP
    // The name's terminating NUL comes from the zero-filled buffer.
    b.replace(nameAt, layout.loader.size(), layout.loader);
  }
  b.replace(codeAt, code.size(), code);
  return b;
}

std::string Patched(std::string bytes, size_t at, const std::string& with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

void WriteFile(const SimRoot& root, const std::string& path, const std::string& content,
               unsigned mode) {
  root.Write(path, content);
  if (chmod(root.Host(path).c_str(), mode) != 0) abort();
}

void LayOutStartableImage(const SimRoot& root, const std::string& dir) {
  WriteFile(root, dir + "/sbin/init", "#!/bin/sh\necho started\n", 0755);
  WriteFile(root, dir + "/bin/sh", ElfProgram(), 0755);
  // A failed unlink when there is no earlier link is ignored.
  unlink(root.Host(dir + "/go").c_str());  // laid out again over an earlier one
  root.Link(dir + "/go", "sbin/init");
}
