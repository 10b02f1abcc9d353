/*
 * Reads one JSON document into a Json tree by recursive descent. ParseJson sets up a Reader over
 * the text and calls Value, which looks at the first byte and reads a literal, string, whole
 * number, array or object, recursing for each item and member. Every step moves the one cursor,
 * at, and Fail reports that cursor's byte offset through the caller's error string.
 */
#include "tests/support/json.h"

#include <cctype>

namespace {

// The length of the UTF-8 sequence at text[at], 0 when it is none: no overlong
// form, no surrogate, nothing above U+10FFFF.
size_t Utf8Length(const std::string& text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(at);
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  // 0xC0 and 0xC1 can only lead overlong two-byte forms, and leads above 0xF4 pass U+10FFFF; a
  // sequence that would run off the text is rejected before any of its bytes is read.
  if (n == 0 || c > 0xF4 || c == 0xC0 || c == 0xC1 || at + n > text.size()) return 0;
  for (size_t i = 1; i < n; i++) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // The second byte closes what the lead byte cannot: after 0xE0 below 0xA0 is overlong, after
  // 0xED above 0x9F a surrogate, after 0xF0 below 0x90 overlong, after 0xF4 above 0x8F past
  // U+10FFFF. So E0 80 80 gives 0 while C3 A9 gives 2.
  unsigned next = byte(at + 1);
  if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) || (c == 0xF0 && next < 0x90) ||
      (c == 0xF4 && next > 0x8F)) {
    return 0;
  }
  return n;
}

struct Reader {
  const std::string& text;
  size_t at;
  std::string* error;

  bool Fail(const std::string& what) {
    *error = what + " at byte " + std::to_string(at);
    return false;
  }
  void Blanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r')) {
      at++;
    }
  }
  bool Literal(const char* word) {
    std::string w(word);
    if (text.compare(at, w.size(), w) != 0) return Fail("expected " + w);
    at += w.size();
    return true;
  }
  bool String(std::string* out) {
    if (at >= text.size() || text[at] != '"') return Fail("expected a string");
    at++;
    for (;;) {
      if (at >= text.size()) return Fail("unended string");
      unsigned char c = static_cast<unsigned char>(text[at++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("control byte in a string");
      // The cursor has already passed the lead byte, so the sequence starts at at - 1 and only its
      // other n - 1 bytes are skipped.
      if (c >= 0x80) {
        size_t n = Utf8Length(text, at - 1);
        if (n == 0) return Fail("a byte that is not UTF-8");
        out->append(text, at - 1, n);
        at += n - 1;
        continue;
      }
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        continue;
      }
      if (at >= text.size()) return Fail("unended escape");
      char e = text[at++];
      // The two strings match position by position: an escape letter's index in simple picks its
      // byte in meant, so \n becomes a newline byte.
      const std::string simple = "\"\\/bfnrt";
      const std::string meant = "\"\\/\b\f\n\r\t";
      if (simple.find(e) != std::string::npos) {
        out->push_back(meant[simple.find(e)]);
        continue;
      }
      if (e != 'u' || at + 4 > text.size()) return Fail("bad escape");
      unsigned code = 0;
      for (int i = 0; i < 4; i++) {
        char h = text[at++];
        if (!isxdigit(static_cast<unsigned char>(h))) return Fail("bad \\u escape");
        code = code * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(h))
                                                     ? h - '0'
                                                     : tolower(h) - 'a' + 10);
      }
      if (code < 0x80) {
        out->push_back(static_cast<char>(code));
      } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
      } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
      }
    }
  }
  bool Value(Json* v) {
    Blanks();
    if (at >= text.size()) return Fail("expected a value");
    char c = text[at];
    if (c == 'n') return Literal("null");
    if (c == 't' || c == 'f') {
      v->kind = Json::kBool;
      v->boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == '"') {
      v->kind = Json::kString;
      return String(&v->text);
    }
    if (c == '-' || isdigit(static_cast<unsigned char>(c))) {
      size_t start = at;
      if (c == '-') at++;
      while (at < text.size() && isdigit(static_cast<unsigned char>(text[at]))) at++;
      // A lone minus fails, and so does a leading zero in a longer number: "0" passes, "007" and
      // "-07" fail.
      if (at == start || text[at - 1] == '-') return Fail("bad number");
      if (at - start > 1 && text[start + (c == '-')] == '0') return Fail("leading zero");
      v->kind = Json::kNumber;
      v->number = std::stoll(text.substr(start, at - start));
      return true;
    }
    bool array = c == '[';
    if (!array && c != '{') return Fail("unexpected byte");
    v->kind = array ? Json::kArray : Json::kObject;
    at++;
    Blanks();
    // An empty container closes here, so a comma right before the bracket later fails for want of
    // a value or key.
    if (at < text.size() && text[at] == (array ? ']' : '}')) {
      at++;
      return true;
    }
    for (;;) {
      Json item;
      if (array) {
        if (!Value(&item)) return false;
        v->items.push_back(std::move(item));
      } else {
        std::string key;
        Blanks();
        if (!String(&key)) return false;
        Blanks();
        if (!Literal(":") || !Value(&item)) return false;
        v->members.emplace_back(std::move(key), std::move(item));
      }
      Blanks();
      if (at < text.size() && text[at] == ',') {
        at++;
        continue;
      }
      return Literal(array ? "]" : "}");
    }
  }
};

}  // namespace

// Returns the first member with that name, so a duplicate key is never reached; a missing key, or
// any value that is not an object, gets a shared static null.
const Json& Json::operator[](const std::string& key) const {
  static const Json kMissing;
  for (const auto& [name, value] : members) {
    if (name == key) return value;
  }
  return kMissing;
}

bool ParseJson(const std::string& text, Json* value, std::string* error) {
  Reader r{text, 0, error};
  *value = Json();
  if (!r.Value(value)) return false;
  r.Blanks();
  if (r.at != text.size()) return r.Fail("more after the value");
  return true;
}
