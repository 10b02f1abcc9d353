// What tarvo-check and tarvo-config print: standard output gathered in blocks,
// table cells, and JSON strings that keep names exact.
#pragma once

#include <cstddef>
#include <cstdint>

struct Output {
  char buffer[4096];
  size_t used;
};

// Writes what is gathered to standard output.
void OutputFlush(Output* out);
void OutputBytes(Output* out, const char* bytes, size_t count);
void OutputText(Output* out, const char* text);
// text, then blanks to width and two more: a column of a table.
void OutputCell(Output* out, const char* text, int width);

// The length of the UTF-8 sequence at p, 0 when it is none: no overlong form,
// no surrogate, nothing above U+10FFFF.
size_t Utf8Length(const uint8_t* p);
bool IsUtf8(const char* text);

// A JSON string: UTF-8 characters as they are, control characters escaped, and
// a byte that is no UTF-8 as U+FFFD.
void OutputJson(Output* out, const char* text);
// "key": "text", and when text is no UTF-8, its exact bytes as "keyHex": "..",
// so that a program can still tell which file a name means.
void OutputJsonBytes(Output* out, const char* key, const char* text);
// The string, or null for none or "".
void OutputJsonOrNull(Output* out, const char* text);
void OutputJsonList(Output* out, const char* const* texts, int count);
