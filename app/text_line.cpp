#include "app/text_line.h"

#include <cstring>

#include "platform/platform.h"

size_t StripControl(char* text) {
  size_t length = strlen(text);
  for (size_t i = 0; i < length; i++) {
    if (static_cast<unsigned char>(text[i]) <= 10) text[i] = 0;
  }
  return length;
}

bool ReadTextLine(SysFile* file, char* buffer, size_t size, bool* ended) {
  int c = SysFgetc(file);
  if (c < 0) return false;
  size_t n = 0;
  while (c >= 0 && c != '\n') {
    if (n + 1 < size) buffer[n++] = static_cast<char>(c);
    c = SysFgetc(file);
  }
  if (size > 0) buffer[n] = 0;
  if (ended != nullptr) *ended = c == '\n';
  return true;
}

void CopyField(char* field, size_t capacity, const char* text) {
  size_t n = strnlen(text, capacity);
  memcpy(field, text, n);
  field[n] = 0;
}
