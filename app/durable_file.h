// Files that must be whole or not there at all, even across a power cut.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes text to temporary (a path in target's folder), makes it durable,
// gives it mode and renames it over target, then syncs the folder. On any
// failure temporary is removed, target stays as it was, and the result is false.
bool ReplaceFile(const char* target, const char* temporary, const char* text, size_t length,
                 mode_t mode);
