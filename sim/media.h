// Block devices, NFS shares and the mount table of the simulated receiver.
#pragma once

#include <cstdint>
#include <string>

#include "sim/shell.h"

// Media without a size file beside their directory have this many KiB.
inline constexpr int64_t kSimDefaultMediumKiB = 1000000;
// The root file system: the receiver's flash.
inline constexpr int64_t kSimRootKiB = 32768;

// The size in KiB of the file system that holds a resolved receiver path.
int64_t SimFileSystemKiB(const std::string& resolvedPath);

// Magic numbers statfs reports as a file system's type.
inline constexpr int64_t kSimExt2 = 0xEF53;
inline constexpr int64_t kSimNfs = 0x6969;
inline constexpr int64_t kSimFat = 0x4D44;
// The type of the file system that holds a resolved receiver path: FAT at or
// below a folder of SimOptions::fat, NFS on a share, else ext2.
int64_t SimFileSystemType(const std::string& resolvedPath);

// The shell's mount, umount and df.
int SimShellMount(SimShellCall& call);
int SimShellUmount(SimShellCall& call);
int SimShellDf(SimShellCall& call);
