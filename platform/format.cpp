/*
 * Formats text into a caller's buffer the way snprintf does, using no floating point. FormatTextV
 * walks the format once. Plain bytes go straight to a Sink. Each % conversion is read into a Field
 * of flags, width and precision, its argument is fetched at the size the length letters give, and
 * PutInteger or PutField lays it out. Every byte passes through Put, which stores a byte only
 * while room for the terminator remains but counts it either way, so the returned length is that
 * of the whole text even when the buffer is short.
 */
#include "platform/format.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// length counts every byte offered, stored or not; out receives at most size - 1 of them.
struct Sink {
  char* out;
  size_t size;
  size_t length;
};

void Put(Sink* o, char c) {
  // Keeps the last slot for the terminator: with size 4, bytes 0 to 2 are stored and later ones
  // only counted; with size 0 none are stored.
  if (o->length + 1 < o->size) o->out[o->length] = c;
  o->length++;
}

void PutRepeated(Sink* o, char c, int count) {
  for (int i = 0; i < count; i++) Put(o, c);
}

void PutBytes(Sink* o, const char* text, size_t n) {
  for (size_t i = 0; i < n; i++) Put(o, text[i]);
}

// How one conversion lays out its field: flags, width and precision.
struct Field {
  bool left, zero, plus, space, alternate;
  int width;
  int precision;  // -1: none given
};

// Pads text (prefix then digits) to the width as the flags say.
void PutField(Sink* o, const Field& s, const char* prefix, const char* digits, size_t n,
              int leadingZeros) {
  int prefixLength = static_cast<int>(strlen(prefix));
  int body = prefixLength + leadingZeros + static_cast<int>(n);
  // Worked case: width 6, prefix "-", digits "42" gives body 3 and pad 3, so the output is
  // "-00042" with the 0 flag and "   -42" without it.
  int pad = s.width > body ? s.width - body : 0;
  if (!s.left && !s.zero) PutRepeated(o, ' ', pad);
  PutBytes(o, prefix, static_cast<size_t>(prefixLength));
  if (!s.left && s.zero) PutRepeated(o, '0', pad);
  PutRepeated(o, '0', leadingZeros);
  PutBytes(o, digits, n);
  if (s.left) PutRepeated(o, ' ', pad);
}

void PutInteger(Sink* o, Field s, unsigned long long value, bool negative, char conversion) {
  // 24 bytes hold the 20 decimal digits of the largest unsigned long long. Digits are filled from
  // the end backwards, so digits + sizeof digits - n is the first one.
  char digits[24];
  size_t n = 0;
  const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = conversion == 'x' || conversion == 'X' ? 16 : 10;
  bool zeroValue = value == 0;
  while (value != 0) {
    digits[sizeof digits - 1 - n++] = symbols[value % base];
    value /= base;
  }
  // Zero with precision 0 prints no digits, as printf does; otherwise it prints a single 0.
  if (zeroValue && s.precision != 0) digits[sizeof digits - 1 - n++] = '0';
  const char* prefix = "";
  if (negative) {
    prefix = "-";
  } else if (conversion == 'd' || conversion == 'i') {
    prefix = s.plus ? "+" : s.space ? " " : "";
  } else if (s.alternate && !zeroValue && base == 16) {
    prefix = conversion == 'X' ? "0X" : "0x";
  }
  int leadingZeros = 0;
  if (s.precision >= 0) {
    s.zero = false;  // a precision overrides the 0 flag
    if (s.precision > static_cast<int>(n)) leadingZeros = s.precision - static_cast<int>(n);
  }
  PutField(o, s, prefix, digits + sizeof digits - n, n, leadingZeros);
}

// Reads a width or precision: digits, or * from the arguments.
int ReadNumber(const char** f, va_list* args) {
  if (**f == '*') {
    (*f)++;
    return va_arg(*args, int);
  }
  int n = 0;
  while (**f >= '0' && **f <= '9') {
    // Once n reaches INT_MAX / 10, further digits are skipped instead of overflowing int.
    if (n < INT_MAX / 10) n = n * 10 + (**f - '0');
    (*f)++;
  }
  return n;
}

}  // namespace

int FormatTextV(char* out, size_t size, const char* format, va_list argList) {
  Sink o = {out, size, 0};
  va_list args;
  // ReadNumber advances the list through a pointer, so a local copy is walked and the caller's
  // list is left as it was.
  va_copy(args, argList);
  for (const char* f = format; *f != 0; f++) {
    if (*f != '%') {
      Put(&o, *f);
      continue;
    }
    const char* start = f++;
    Field s = {false, false, false, false, false, 0, -1};
    for (;; f++) {
      if (*f == '-') {
        s.left = true;
      } else if (*f == '0') {
        s.zero = true;
      } else if (*f == '+') {
        s.plus = true;
      } else if (*f == ' ') {
        s.space = true;
      } else if (*f == '#') {
        s.alternate = true;
      } else {
        break;
      }
    }
    s.width = ReadNumber(&f, &args);
    if (s.width < 0) {  // a negative * width means the - flag
      s.left = true;
      // Negating INT_MIN would overflow, so that width becomes INT_MAX.
      s.width = s.width == INT_MIN ? INT_MAX : -s.width;
    }
    if (*f == '.') {
      f++;
      s.precision = ReadNumber(&f, &args);
      if (s.precision < 0) s.precision = -1;
    }
    if (s.left) s.zero = false;
    int longs = 0;  // 'h': -1, 'hh': -2, 'l': 1, 'll', 'z', 'j', 't': 2
    if (*f == 'h') {
      longs = f[1] == 'h' ? -2 : -1;
      f += f[1] == 'h' ? 2 : 1;
    } else if (*f == 'l') {
      longs = f[1] == 'l' ? 2 : 1;
      f += f[1] == 'l' ? 2 : 1;
    } else if (*f == 'z' || *f == 'j' || *f == 't') {
      // 'j' always takes long long; 'z' and 't' take it only where size_t is as wide, and long
      // otherwise.
      longs = sizeof(size_t) == sizeof(unsigned long long) || *f == 'j' ? 2 : 1;
      f++;
    }
    char c = *f;
    if (c == 'd' || c == 'i') {
      long long v = longs >= 2   ? va_arg(args, long long)
                    : longs == 1 ? va_arg(args, long)
                                 : va_arg(args, int);
      // The int argument is cut back to short, so %hd of 70000 prints 4464.
      if (longs == -1) v = static_cast<short>(v);
      if (longs == -2) v = static_cast<signed char>(v);
      // Negating in unsigned arithmetic gives the magnitude of LLONG_MIN, which -v would overflow.
      unsigned long long magnitude =
          v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      PutInteger(&o, s, magnitude, v < 0, c);
    } else if (c == 'u' || c == 'x' || c == 'X') {
      unsigned long long v = longs >= 2   ? va_arg(args, unsigned long long)
                             : longs == 1 ? va_arg(args, unsigned long)
                                          : va_arg(args, unsigned);
      if (longs == -1) v = static_cast<unsigned short>(v);
      if (longs == -2) v = static_cast<unsigned char>(v);
      PutInteger(&o, s, v, false, c);
    } else if (c == 'c') {
      char byte = static_cast<char>(va_arg(args, int));
      PutField(&o, s, "", &byte, 1, 0);
    } else if (c == 's') {
      const char* text = va_arg(args, const char*);
      if (text == nullptr) text = "(null)";
      size_t n = s.precision >= 0 ? strnlen(text, static_cast<size_t>(s.precision)) : strlen(text);
      PutField(&o, s, "", text, n, 0);
    } else if (c == '%' && f == start + 1) {
      Put(&o, '%');
    } else {
      // Not one of ours: shown as it stands, so that it is seen.
      if (c == 0) f--;
      // When the format ends right after the % and its flags, f first steps back one byte, so the
      // copy stops before the terminator and the loop's f++ lands on it and ends the loop.
      PutBytes(&o, start, static_cast<size_t>(f - start + 1));
    }
  }
  va_end(args);
  // The terminator goes right after the text when it fits, otherwise in the last byte; size 0
  // writes nothing.
  if (size != 0) out[o.length < size ? o.length : size - 1] = 0;
  // The count is capped so that a very long text still returns a non-negative int.
  return o.length > INT_MAX ? INT_MAX : static_cast<int>(o.length);
}

int FormatText(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatTextV(out, size, format, args);
  va_end(args);
  return length;
}
