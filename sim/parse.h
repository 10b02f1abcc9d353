// Numbers as tarvo-sim's command line takes them, shared by the files of sim/.
#pragma once

#include <cstdint>
#include <string_view>

// The longest virtual time in ms anything accepts: ms * 1000 stays far from overflowing.
inline constexpr int64_t kSimLongestMs = 1000000000000;

// Decimal digits only (no sign, no space), at most most; never overflows.
inline bool SimParseDecimal(std::string_view text, int64_t most, int64_t* value) {
  if (text.empty()) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    int digit = c - '0';
    if (digit > most || n > (most - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

// "0x" and hexadecimal digits in either case, at most most; never overflows.
inline bool SimParseHex(std::string_view text, uint64_t most, uint64_t* value) {
  if (text.size() < 3 || text.substr(0, 2) != "0x") return false;
  uint64_t n = 0;
  for (char c : text.substr(2)) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0 || static_cast<uint64_t>(digit) > most ||
        n > (most - static_cast<uint64_t>(digit)) / 16) {
      return false;
    }
    n = n * 16 + static_cast<uint64_t>(digit);
  }
  *value = n;
  return true;
}
