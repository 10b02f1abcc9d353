/*
 * Gathers text for standard output in a fixed buffer and writes it as table cells or JSON. Every
 * writer goes through OutputBytes, which fills Output::buffer and calls OutputFlush whenever it is
 * full. One byte is always kept for the terminator OutputFlush adds before printing. The caller
 * must call OutputFlush at the end, or the last block stays unprinted. The JSON writers check
 * UTF-8 with Utf8Length, pass valid sequences through unchanged and replace each invalid byte with
 * U+FFFD. OutputJsonBytes adds the raw bytes in hex, so the exact name survives.
 */
#include "app/tool_output.h"

#include <cstring>

#include "platform/platform.h"

namespace {

const char kHex[] = "0123456789abcdef";

}  // namespace

void OutputFlush(Output* out) {
  if (out->used == 0) return;
  out->buffer[out->used] = 0;
  SysPrintOut(out->buffer);
  out->used = 0;
}

void OutputBytes(Output* out, const char* bytes, size_t count) {
  while (count > 0) {
    // One byte is held back for the terminator that OutputFlush writes at buffer[used], so room
    // reaches 0 at used 4095.
    size_t room = sizeof out->buffer - 1 - out->used;
    if (room == 0) {
      OutputFlush(out);
      continue;
    }
    size_t n = count < room ? count : room;
    memcpy(out->buffer + out->used, bytes, n);
    out->used += n;
    bytes += n;
    count -= n;
  }
}

void OutputText(Output* out, const char* text) { OutputBytes(out, text, strlen(text)); }

void OutputCell(Output* out, const char* text, int width) {
  OutputText(out, text);
  // Pads to width plus two blanks: "ab" at width 4 gets four blanks, and text of width + 2 or
  // longer gets none.
  for (int n = static_cast<int>(strlen(text)); n < width + 2; n++) OutputText(out, " ");
}

size_t Utf8Length(const uint8_t* p) {
  uint8_t c = p[0];
  // The lead byte gives the length: 0xC3 gives 2 and 0xE2 gives 3, while ASCII and continuation
  // bytes give 0. Callers handle ASCII before calling.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || c > 0xF4 || c == 0xC0 || c == 0xC1) return 0;
  // A NUL terminator fails this test, so a sequence cut short by the string's end is rejected
  // before any byte past the NUL is read.
  for (size_t i = 1; i < n; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  // These second-byte bounds reject overlong forms after E0 and F0, surrogates after ED, and code
  // points above U+10FFFF after F4.
  if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
      (c == 0xF4 && p[1] > 0x8F)) {
    return 0;
  }
  return n;
}

bool IsUtf8(const char* text) {
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    size_t n = *p < 0x80 ? 1 : Utf8Length(p);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

void OutputJson(Output* out, const char* text) {
  OutputText(out, "\"");
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    uint8_t c = *p;
    if (c == '"' || c == '\\') {
      char unit[2] = {'\\', static_cast<char>(c)};
      OutputBytes(out, unit, 2);
      p++;
    } else if (c < 0x20 || c == 0x7F) {
      char unit[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      OutputBytes(out, unit, 6);
      p++;
    } else if (c < 0x80) {
      OutputBytes(out, reinterpret_cast<const char*>(p), 1);
      p++;
    } else if (size_t n = Utf8Length(p)) {
      OutputBytes(out, reinterpret_cast<const char*>(p), n);
      p += n;
    } else {
      OutputText(out, "\\ufffd");
      p++;
    }
  }
  OutputText(out, "\"");
}

void OutputJsonBytes(Output* out, const char* key, const char* text) {
  OutputText(out, "\"");
  OutputText(out, key);
  OutputText(out, "\": ");
  OutputJson(out, text);
  if (IsUtf8(text)) return;
  OutputText(out, ", \"");
  OutputText(out, key);
  OutputText(out, "Hex\": \"");
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; p++) {
    char unit[2] = {kHex[*p >> 4], kHex[*p & 15]};
    OutputBytes(out, unit, 2);
  }
  OutputText(out, "\"");
}

void OutputJsonOrNull(Output* out, const char* text) {
  if (text != nullptr && text[0] != 0) {
    OutputJson(out, text);
  } else {
    OutputText(out, "null");
  }
}

void OutputJsonList(Output* out, const char* const* texts, int count) {
  OutputText(out, "[");
  for (int i = 0; i < count; i++) {
    if (i > 0) OutputText(out, ", ");
    OutputJson(out, texts[i]);
  }
  OutputText(out, "]");
}
