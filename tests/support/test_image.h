// Images the tests make themselves: ELF programs written byte by byte (never
// copied from this machine) and image folders that can start.
#pragma once

#include <string>

#include "tests/support/sim_root.h"

struct ElfLayout {
  int bits = 32;
  bool bigEndian = true;
  std::string loader;  // the loader entry's name; none when empty
  int machine = 20;    // e_machine: EM_PPC; 3 x86, 62 x86-64, 40 ARM, 8 MIPS, 21 PPC64 ...
  int type = 2;        // e_type: ET_EXEC; 3 a shared object, 1 an object file
};

// A small program: the ELF header, a loadable segment, the loader entry when
// asked for, and three PowerPC instructions. 32-bit big-endian PowerPC by
// default, the receiver's own processor.
std::string ElfProgram(const ElfLayout& layout = {});

// bytes with those at `at` replaced.
std::string Patched(std::string bytes, size_t at, const std::string& with);

// A file with this content and mode (permission bits), its folders made.
void WriteFile(const SimRoot& root, const std::string& path, const std::string& content,
               unsigned mode);

// An image that starts on every model in folder dir (a receiver path):
// /sbin/init a script for /bin/sh, /bin/sh a small static program, /go a link
// to sbin/init.
void LayOutStartableImage(const SimRoot& root, const std::string& dir);
