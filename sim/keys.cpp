// The remote's buttons as --keys names them, and the parsing of --keys.
#include "sim/keys.h"

#include <cstdio>

#include "sim/parse.h"

namespace {

// The hold a press gets when its item has no *HOLDMS.
constexpr int64_t kDefaultHoldMs = 100;

// What the buttons send, kept apart from the program's own table on purpose:
// this is the hardware the program has to understand. What the menu and the
// keypad do is what --help and docs/simulator.md tell.
constexpr char kCountDown[] = "restarts the count-down";
constexpr char kNothing[] = "nothing";
// Each entry pairs a --keys name with the 16-bit code its button sends and two descriptions of its
// effect; ParseKey takes the first entry whose name matches, so a repeated name would never be
// reached.
constexpr SimKeyName kKeys[] = {
    {"0", 0x5C00, kCountDown, "types a space or 0 (pressed again: the other)"},
    {"1", 0x5C01, kCountDown, "types -, +, . or 1 (pressed again: the next)"},
    {"2", 0x5C02, kCountDown, "types A, B, C or 2 (pressed again: the next)"},
    {"3", 0x5C03, kCountDown, "types D, E, F or 3 (pressed again: the next)"},
    {"4", 0x5C04, kCountDown, "types G, H, I or 4 (pressed again: the next)"},
    {"5", 0x5C05, kCountDown, "types J, K, L or 5 (pressed again: the next)"},
    {"6", 0x5C06, kCountDown, "types M, N, O or 6 (pressed again: the next)"},
    {"7", 0x5C07, kCountDown, "types P, Q, R, S or 7 (pressed again: the next)"},
    {"8", 0x5C08, kCountDown, "types T, U, V or 8 (pressed again: the next)"},
    {"9", 0x5C09, kCountDown, "types W, X, Y, Z or 9 (pressed again: the next)"},
    {"right", 0x5C2E, kCountDown, "moves on to the next position"},
    {"left", 0x5C2F, kCountDown, "deletes the last character"},
    {"up", 0x5C0E, "moves the highlight up (scrolling at the top); restarts the count-down",
     kNothing},
    {"down", 0x5C0F, "moves the highlight down (scrolling at the bottom); restarts the count-down",
     kNothing},
    {"ok", 0x5C30, "boots the highlighted image; on one that cannot start, restarts the count-down",
     "accepts the text; nothing while it is empty"},
    {"hide", 0x5C28, "hides the screen until pressed again; the count-down stops meanwhile",
     "hides the screen until pressed again"},
    {"key16", 0x5C0C, kCountDown, kNothing},
    {"green", 0x5C55,
     "boots the highlighted image without its boot picture (as ok otherwise); ends a boot picture "
     "that shows",
     kNothing},
    {"yellow", 0x5C52,
     "opens the settings page (up and down move its bar, ok flips shown and hidden, green saves "
     "and red goes back to the menu, as do 60 s without a key)",
     kNothing},
    {"red", 0x5C2D, "restarts the count-down; before the menu, ends the wait for the NFS share",
     kNothing},
    {"blue", 0x5C3B, kCountDown,
     "accepts the text and replaces a dictionary key (SAT) by its word; nothing while it is "
     "empty"},
    {"plus", 0x5C16, kCountDown, kNothing},
    {"minus", 0x5C17, kCountDown, kNothing},
    {"help", 0x5C82, kCountDown, kNothing},
    {"key24", 0x5C27, kCountDown, kNothing},
    {"quit", 0x5C20, "nothing (the count-down goes on)",
     "ends the entry at once, leaving out the character being typed"},
    {"key83", 0x5C53, kCountDown, kNothing},
    {"key84", 0x5C54, kCountDown, kNothing},
};

std::string KeyNameList() {
  std::string names;
  // Space-separated, in table order, with no leading space.
  for (const SimKeyName& key : kKeys) names += std::string(names.empty() ? "" : " ") + key.name;
  return names;
}

// The key of a press; *why says what is wrong with it.
bool ParseKey(const std::string& text, SimKeyPress* press, std::string* why) {
  // Names are tried before codes, so "0" is the button named 0 (0x5C00), not a number.
  for (const SimKeyName& key : kKeys) {
    if (text == key.name) {
      press->code = key.code;
      press->name = key.name;
      return true;
    }
  }
  uint64_t code = 0;
  // Only a lower-case 0x prefix is read as a code; "0X5C00" falls through to unknown key.
  if (text.rfind("0x", 0) == 0) {
    if (!SimParseHex(text, 0xFFFF, &code)) {
      *why = "code " + text + " is not 0x0000 to 0xffff";
      return false;
    }
    press->code = static_cast<uint16_t>(code);
    // A press given by number is named by its code text, so "0x5c30" logs under that name even
    // though it is the ok button's code.
    press->name = SimKeyCodeText(press->code);
    return true;
  }
  *why = "unknown key " + (text.empty() ? std::string("(none)") : text);
  return false;
}

bool ParsePress(const std::string& text, SimKeyPress* press, std::string* why) {
  // The first colon splits time from key; everything after it, any further colon included, is the
  // key.
  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    *why = "no colon";
    return false;
  }
  if (!SimParseDecimal(text.substr(0, colon), kSimLongestMs, &press->atMs)) {
    *why = "time " + text.substr(0, colon) + " is not 0 to " + std::to_string(kSimLongestMs);
    return false;
  }
  std::string key = text.substr(colon + 1);
  press->holdMs = kDefaultHoldMs;
  size_t star = key.find('*');
  if (star != std::string::npos) {
    std::string hold = key.substr(star + 1);
    // Example: "1500:ok*2000" gives atMs 1500, holdMs 2000 and code 0x5C30, and "200:3" keeps the
    // default hold of 100. A hold of 0 is refused, so every press is down for at least 1 ms.
    if (!SimParseDecimal(hold, kSimLongestMs, &press->holdMs) || press->holdMs == 0) {
      *why = "hold " + hold + " is not 1 to " + std::to_string(kSimLongestMs);
      return false;
    }
    key.resize(star);
  }
  return ParseKey(key, press, why);
}

}  // namespace

std::span<const SimKeyName> SimKeyNames() { return kKeys; }

std::string SimKeyCodeText(uint16_t code) {
  // A 16-bit code has at most four hex digits, so "0x", the digits and the terminator fit in 7 of
  // the 8 bytes.
  char text[8];
  snprintf(text, sizeof text, "0x%04x", code);
  return text;
}

std::string SimKeysAccepted() {
  return "comma-separated MS:KEY or MS:KEY*HOLDMS, MS 0 to " + std::to_string(kSimLongestMs) +
         ", HOLDMS 1 to " + std::to_string(kSimLongestMs) + " (default " +
         std::to_string(kDefaultHoldMs) + "), KEY one of " + KeyNameList() +
         " or a code 0x0000 to 0xffff";
}

// Parses the whole script into a local list and appends it to *keys only when every item succeeds,
// so a failing script leaves *keys as it was and presses from earlier calls stay ahead of the new
// ones.
bool SimParseKeys(const std::string& script, std::vector<SimKeyPress>* keys, std::string* error) {
  std::vector<SimKeyPress> parsed;
  size_t i = 0;
  for (;;) {
    // An empty script, or an empty item from a doubled or trailing comma, fails with "no colon".
    size_t comma = script.find(',', i);
    std::string item = script.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    SimKeyPress press;
    std::string why;
    if (!ParsePress(item, &press, &why)) {
      // The press, not the whole script, which may hold thousands.
      *error = "--keys '" + item + "': " + why + "; accepts " + SimKeysAccepted();
      return false;
    }
    parsed.push_back(std::move(press));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  keys->insert(keys->end(), parsed.begin(), parsed.end());
  return true;
}
