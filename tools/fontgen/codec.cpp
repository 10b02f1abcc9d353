/*
 * Turns a glyph's columns of ink into a byte stream, reads such streams back, and checks a whole
 * font block against the font's rules. Within a stream, each column is a list of (start row,
 * length) pairs followed by a repeat byte. A repeat byte of 128 plus a count repeats the column
 * and goes on to the next one, and 192 plus a count repeats it and ends the glyph. Encode produces
 * this form, Decode reads it with bounds and ordering checks, and Validate decodes every code
 * reached through a 128-entry index and gathers each broken rule as text instead of stopping at
 * the first.
 */
#include "codec.h"

#include <cstdio>
#include <cstring>

namespace fontgen {
namespace {

// Indexed by ASCII code. A zero marks a code without a glyph, such as the control codes, '<', '>',
// '[' to '_' and '{' to 127, and HasGlyph and Validate rely on that zero.
constexpr int kAdvances[128] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 0
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 16
    35, 11, 11, 18, 37, 33, 29, 11, 18, 18, 25, 26, 11, 25, 11, 33,  // space to slash
    37, 18, 38, 37, 39, 35, 36, 37, 37, 36, 11, 11, 0,  25, 0,  32,  // digits to ?
    36, 56, 44, 39, 44, 43, 43, 42, 47, 18, 36, 44, 43, 50, 45, 45,  // @ to O
    42, 45, 44, 39, 44, 48, 47, 63, 47, 48, 43, 0,  0,  0,  0,  0,   // P to _
    11, 31, 32, 29, 32, 31, 23, 32, 33, 13, 22, 33, 13, 41, 33, 32,  // ` to o
    33, 32, 30, 29, 21, 33, 33, 43, 33, 33, 31, 0,  0,  0,  0,  0,   // p to 127
};

// Validate requires the block to hold these bytes exactly, starting at the index entry of their
// code.
const std::vector<uint8_t> kSpace = {0xE3};
const std::vector<uint8_t> kHyphen = {0x3C, 0x04, 0x98, 0xC1};
const std::vector<uint8_t> kCapitalI = {0x1E, 0x04, 0x75, 0x04, 0x84, 0x1E, 0x5B,
                                        0x89, 0x1E, 0x04, 0x75, 0x04, 0x84, 0xC1};
const std::vector<uint8_t> kNone;

// strchr also finds the terminating zero of the set, so without the code != 0 test, code 0 would
// belong to every set.
bool Contains(const char* set, int code) { return code != 0 && std::strchr(set, code); }

// Writes one pair per maximal run of ink, lowest row first, which is the rising, non-overlapping
// order Decode demands; an empty column writes nothing. Example: ink in rows 30..32 and row 40
// gives 30,3,40,1.
void AppendRuns(const Column& column, std::vector<uint8_t>& out) {
  for (int r = 0; r < kRows;) {
    if (!column[r]) {
      ++r;
      continue;
    }
    int end = r;
    while (end < kRows && column[end]) ++end;
    out.push_back(static_cast<uint8_t>(r));
    out.push_back(static_cast<uint8_t>(end - r));
    r = end;
  }
}

std::string Describe(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "code %d '%c'", code, code);
  return text;
}

}  // namespace

// Codes outside 0..127, negative char values included, get 0 and so count as having no glyph.
int Advance(int code) { return code >= 0 && code < 128 ? kAdvances[code] : 0; }
bool HasGlyph(int code) { return Advance(code) > 0; }

const std::vector<uint8_t>& FixedStream(int code) {
  switch (code) {
    case ' ':
      return kSpace;
    case '-':
      return kHyphen;
    case 'I':
      return kCapitalI;
    default:
      return kNone;
  }
}

// The first matching set wins, and anything unlisted falls back to rows 1..122. Of the listed
// cases, only '$' may reach row 123.
InkLimits LimitsOf(int code) {
  if (Contains("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", code)) return {30, 120};
  if (Contains("acemnorsuvwxz", code)) return {30, 83};
  if (Contains("gpqy", code)) return {1, 83};
  if (code == 'j') return {1, 122};
  if (Contains("bdfhiklt", code)) return {30, 122};
  if (Contains(",;&", code)) return {20, 122};
  if (code == '$') return {27, 123};
  return {1, 122};
}

// Groups equal neighbouring columns, at most 63 per group so that the count fits the low six bits
// Decode reads with b & 63. Example: columns A A A B B give runs(A), 131, runs(B), 194. A glyph
// with no columns gives an empty stream.
std::vector<uint8_t> Encode(const Glyph& glyph) {
  std::vector<uint8_t> out;
  const int count = static_cast<int>(glyph.columns.size());
  for (int c = 0; c < count;) {
    int end = c + 1;
    while (end < count && end - c < 63 && glyph.columns[end] == glyph.columns[c]) ++end;
    AppendRuns(glyph.columns[c], out);
    out.push_back(static_cast<uint8_t>((end == count ? 192 : 128) + (end - c)));
    c = end;
  }
  return out;
}

bool Decode(const uint8_t* data, int size, int position, Glyph& glyph, std::string& why, int* end) {
  glyph.columns.clear();
  Column column{};
  int lowestFree = 0;  // runs go bottom-up and may not overlap
  for (;;) {
    if (position >= size) {
      why = "stream runs past the block";
      return false;
    }
    const uint8_t b = data[position];
    if (b <= 127) {
      if (position + 1 >= size) {
        why = "run length past the block";
        return false;
      }
      const int length = data[position + 1];
      if (length == 0 || b + length > kRows) {
        why = "run outside rows 0..131 or empty";
        return false;
      }
      // A run may start exactly where the previous one ended, although AppendRuns never writes
      // touching runs.
      if (b < lowestFree) {
        why = "runs overlap or are not in rising order";
        return false;
      }
      for (int r = b; r < b + length; ++r) column[r] = 1;
      lowestFree = b + length;
      position += 2;
      continue;
    }
    // Every byte from 128 up closes the column and appends it b & 63 times, so a count of 0 adds
    // no column.
    for (int n = b & 63; n > 0; --n) glyph.columns.push_back(column);
    column = Column{};
    lowestFree = 0;
    ++position;
    // Only bytes 193..255 end the glyph; 192 itself carries on with the next column.
    if (b > 192) {
      if (end) *end = position;
      return true;
    }
  }
}

// For each code, a mismatch with the advance table, a start outside the block or a failed decode
// skips that code's later checks. Every other fault is recorded and checking continues.
std::vector<std::string> Validate(const uint32_t (&index)[128], const uint8_t* data) {
  std::vector<std::string> faults;
  auto fault = [&](int code, const std::string& what) {
    faults.push_back(Describe(code) + ": " + what);
  };
  std::vector<int> owner(kBlockSize, -1);
  int highestInk = -1;
  int highestCode = 0;
  for (int code = 0; code < 128; ++code) {
    // An index entry of 0 means no stream, so no stream may start at byte 0 of the block.
    if (HasGlyph(code) != (index[code] != 0)) {
      fault(code, HasGlyph(code) ? "has no stream" : "must not have a glyph");
      continue;
    }
    if (!index[code]) continue;
    if (index[code] >= static_cast<uint32_t>(kBlockSize)) {
      fault(code, "starts outside the block");
      continue;
    }
    Glyph glyph;
    std::string why;
    int end = 0;
    if (!Decode(data, kBlockSize, static_cast<int>(index[code]), glyph, why, &end)) {
      fault(code, why);
      continue;
    }
    if (static_cast<int>(glyph.columns.size()) != Advance(code)) {
      fault(code, "column count " + std::to_string(glyph.columns.size()) + " is not the advance " +
                      std::to_string(Advance(code)));
    }
    const InkLimits limits = LimitsOf(code);
    // high stays at -1 for an inkless glyph, which skips the limits check and leads to the no-ink
    // fault instead.
    int low = kRows;
    int high = -1;
    for (const Column& column : glyph.columns) {
      for (int r = 0; r < kRows; ++r) {
        if (!column[r]) continue;
        if (r < low) low = r;
        if (r > high) high = r;
      }
    }
    if (high >= 0 && (low < limits.lowest || high > limits.highest)) {
      fault(code, "ink in rows " + std::to_string(low) + ".." + std::to_string(high));
    }
    if (code != ' ' && high < 0) fault(code, "has no ink");
    if (high > highestInk) {
      highestInk = high;
      highestCode = code;
    }
    const std::vector<uint8_t>& fixed = FixedStream(code);
    if (!fixed.empty() && std::memcmp(data + index[code], fixed.data(), fixed.size()) != 0) {
      fault(code, "differs from the printed stream");
    }
    // The backquote borrows the double quote's stream; no other sharing.
    if (code == '`') {
      if (index[code] != index['"']) fault(code, "does not share the double quote's stream");
      continue;
    }
    // Claims bytes from the stream's start up to the position after its last byte. Each byte that
    // is already owned adds its own fault, so an overlap of n bytes is reported n times.
    for (int p = static_cast<int>(index[code]); p < end; ++p) {
      if (owner[p] >= 0) fault(code, "overlaps " + Describe(owner[p]));
      owner[p] = code;
    }
  }
  // Also fails when no glyph has any ink, since highestInk then stays -1.
  if (highestInk != 123 || highestCode != '$') {
    faults.push_back("the dollar sign must hold the highest ink, row 123");
  }
  return faults;
}

}  // namespace fontgen
