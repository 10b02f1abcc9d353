// A strict reader of one JSON document, for tests that check what a program
// printed: every value kind, \u escapes (code points above U+007F as UTF-8),
// and strings of valid UTF-8 only.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  long long number = 0;  // whole numbers only
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;  // in document order

  // The member named key; a null value when there is none.
  const Json& operator[](const std::string& key) const;
};

// Parses text as exactly one JSON value with nothing but blanks around it;
// false with *error saying where it went wrong.
bool ParseJson(const std::string& text, Json* value, std::string* error);
