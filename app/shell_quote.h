// Values from outside (image folder names from removable media, network
// settings from the configuration) on shell command lines.
#pragma once

#include <cstddef>

// A value of one word holds at most this many bytes once quoted: every byte
// may become four ('\'') and the quotes enclose them.
inline constexpr size_t QuotedSize(size_t length) { return 4 * length + 2 + 1; }

// Writes value as one shell word: unchanged when it is empty or every byte is
// a letter, a digit or one of ._+-/:,=@%; otherwise in single quotes, each
// single quote written as '\''. False, with an empty result, when it does not fit.
bool ShellQuote(const char* value, char* out, size_t size);
