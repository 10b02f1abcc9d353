/*
 * Zeroes each byte up to 10, so the text ends at the first.
 */
#include "app/text_line.h"

size_t StripControl(char* text) {
  size_t length = strlen(text);
  for (size_t i = 0; i < length; i++) {
    if (static_cast<unsigned char>(text[i]) <= 10) text[i] = 0;
  }
  return length;
}
