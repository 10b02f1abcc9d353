// Reading and cleaning the text lines the program reads from files. Text
// buffers are passed as the arrays themselves, so each helper knows the size,
// terminator included.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

// Ends the text at its first byte of value 10 or less (carriage return 13
// stays). Returns the length measured before the change.
size_t StripControl(char* text);

// Reads one line into buffer, keeping what fits with its terminator before the
// line feed and skipping the rest of the line, the line feed included. Returns
// false at end of file when no byte was left to read. *ended, when given, says
// whether a line feed ended the line (not the end of the file).
template <size_t N>
bool ReadTextLine(SysFile* file, char (&buffer)[N], bool* ended = nullptr) {
  int c = SysFgetc(file);
  if (c < 0) return false;
  size_t n = 0;
  while (c >= 0 && c != '\n') {
    if (n + 1 < N) buffer[n++] = static_cast<char>(c);
    c = SysFgetc(file);
  }
  buffer[n] = 0;
  if (ended != nullptr) *ended = c == '\n';
  return true;
}

// Copies text into field, cutting what does not fit with its terminator.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  size_t n = strnlen(text, N - 1);
  memcpy(field, text, n);
  field[n] = 0;
}
