// --power-cut N: the machine loses power at the program's Nth state-changing
// call, before that call acts. What was never made durable is lost: every
// file falls back to its content at its last fsync (or before the run), and
// every rename not followed by an fsync of its target's folder is undone.
#pragma once

#include <string>

// At SimStart: notes what the root holds, when a cut is wanted.
void SimCutStart();
// Counts one state-changing call; the Nth one cuts the power, which ends the
// process with kSimPowerCutStatus.
void SimStateChange();
// Before an fsync of this host descriptor.
void SimCutFsync(int hostFd);
// Before a file is removed: keeps its inode, so a file made later cannot
// take its number and its content.
void SimCutKeep(const std::string& hostPath);
// Around a rename of host paths: Before keeps the file it replaces, After
// (when it succeeded) notes it as undone by a cut until its folder is synced.
void SimCutBeforeRename(const std::string& to);
void SimCutAfterRename(const std::string& from, const std::string& to);
