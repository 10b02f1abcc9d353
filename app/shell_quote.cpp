/*
 * Turns a value into one shell word. PlainByte decides whether every byte may stand bare;
 * ShellQuote then copies the value unchanged or wraps it in single quotes, and leaves an empty
 * result when it overflows.
 */
#include "app/shell_quote.h"

#include <cstring>

namespace {

bool PlainByte(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && strchr("._+-/:,=@%", c) != nullptr;
}

}  // namespace

bool ShellQuote(const char* value, char* out, size_t size) {
  if (size == 0) return false;
  bool plain = true;
  for (const char* p = value; *p != 0; p++)
    plain = plain && PlainByte(static_cast<unsigned char>(*p));
  size_t n = 0;
  auto put = [&](const char* text) {
    size_t length = strlen(text);
    // `>=` keeps room for the closing zero: with size 4, "abc" fits but "abcd" does not.
    if (n + length >= size) return false;
    memcpy(out + n, text, length);
    n += length;
    return true;
  };
  bool fits = true;
  if (plain) {
    fits = put(value);
  } else {
    fits = put("'");
    for (const char* p = value; fits && *p != 0; p++) {
      char one[2] = {*p, 0};
      // A single quote closes the quoting, adds an escaped quote and reopens it, so `it's` becomes
      // `'it'\''s'`.
      fits = put(*p == '\'' ? "'\\''" : one);
    }
    fits = fits && put("'");
  }
  out[fits ? n : 0] = 0;
  return fits;
}
