// The keypad dialog's fixed data: its twelve cells and its dictionary.
#pragma once

#include <cstdint>

// One cell of the 3 x 4 keypad. The widths centre the texts in the cell: for the
// groups of keys 1 to 9 and the digit labels they are what the font draws at the
// keypad's heights (a test holds them to it); the rest are stored as they are.
struct KeypadCell {
  const char* group;  // letters the key steps through
  int32_t groupWidth;
  const char* label;  // the digit the group ends in
  int32_t labelWidth;
};

inline constexpr int kKeypadCellCount = 12;
// Digit key k (1..9) is cell k - 1, key 0 cell 10; cells 9 and 11 have no key.
inline constexpr KeypadCell KeypadCells[] = {
    {"-+.", 17, "1", 6},   {"ABC", 35, "2", 13}, {"DEF", 33, "3", 13},  {"GHI", 28, "4", 13},
    {"JKL", 31, "5", 12},  {"MNO", 35, "6", 12}, {"PQRS", 43, "7", 13}, {"TUV", 35, "8", 13},
    {"WXYZ", 51, "9", 12}, {"", 2, "", 9},       {" ", 2, "0", 13},     {"", 2, "", 6},
};

// What blue turns a typed text into. Sorted by key in byte order: the search
// stops at the first key that sorts after the text.
struct KeypadWord {
  const char* key;   // as the keypad types it
  const char* word;  // replaces the whole text
};

inline constexpr int kKeypadDictionarySize = 23;
inline constexpr int kKeypadTextSize = 32;
inline constexpr KeypadWord KeypadDictionary[] = {
    {"BAK", "backup"},       {"BETA", "beta-test"}, {"CF", "compact-flash"},
    {"DEV", "development"},  {"DFLT", "default"},   {"EPG", "programme-guide"},
    {"EXP", "experimental"}, {"FAM", "family"},     {"HD", "hard-disk"},
    {"KID", "kids-profile"}, {"LIVE", "live-tv"},   {"MIN", "minimal"},
    {"NET", "network-boot"}, {"NEW", "newest"},     {"NFS", "nfs-share"},
    {"OLD", "previous"},     {"REC", "recordings"}, {"RESC", "rescue"},
    {"SAT", "satellite"},    {"STD", "standard"},   {"TST", "test-image"},
    {"USB", "usb-stick"},    {"WRK", "workshop"},
};

// The characters the outline font has glyphs for.
constexpr bool FontDraws(char c) {
  if (c < ' ' || c > 'z') return false;
  return c != '<' && c != '>' && c != '[' && c != '\\' && c != ']' && c != '^' && c != '_';
}

namespace keypad_checks {

constexpr int Length(const char* s) {
  int n = 0;
  while (s[n] != 0) n++;
  return n;
}

constexpr int Compare(const char* a, const char* b) {
  int i = 0;
  while (a[i] != 0 && a[i] == b[i]) i++;
  return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
}

// A character some key of the keypad can produce: a group letter or a digit label.
constexpr bool Typable(char c) {
  for (const KeypadCell& cell : KeypadCells) {
    for (int i = 0; cell.group[i] != 0; i++) {
      if (cell.group[i] == c) return true;
    }
    if (cell.label[0] == c) return true;
  }
  return false;
}

constexpr bool CellsValid() {
  for (const KeypadCell& cell : KeypadCells) {
    if (Length(cell.label) > 1) return false;
    for (int i = 0; cell.group[i] != 0; i++) {
      if (!FontDraws(cell.group[i])) return false;
    }
    if (cell.label[0] != 0 && !FontDraws(cell.label[0])) return false;
  }
  // The keys' cells all have letters to step through.
  for (int key = 0; key <= 9; key++) {
    if (Length(KeypadCells[key == 0 ? 10 : key - 1].group) == 0) return false;
    if (KeypadCells[key == 0 ? 10 : key - 1].label[0] != '0' + key) return false;
  }
  return true;
}

constexpr bool DictionaryValid() {
  for (int i = 0; i < kKeypadDictionarySize; i++) {
    const KeypadWord& pair = KeypadDictionary[i];
    if (Length(pair.key) == 0 || Length(pair.word) == 0) return false;
    if (Length(pair.word) > kKeypadTextSize - 1) return false;
    for (int j = 0; pair.key[j] != 0; j++) {
      if (!Typable(pair.key[j])) return false;
    }
    for (int j = 0; pair.word[j] != 0; j++) {
      if (!FontDraws(pair.word[j])) return false;
    }
    if (i > 0 && Compare(KeypadDictionary[i - 1].key, pair.key) >= 0) return false;
  }
  return true;
}

}  // namespace keypad_checks

static_assert(sizeof KeypadCells / sizeof KeypadCells[0] == kKeypadCellCount);
static_assert(sizeof KeypadDictionary / sizeof KeypadDictionary[0] == kKeypadDictionarySize);
static_assert(keypad_checks::CellsValid(),
              "every key needs a letter group ending in its digit, all of them drawable");
static_assert(keypad_checks::DictionaryValid(),
              "dictionary keys must be typable and in byte order, words drawable and short "
              "enough for the text buffer");
