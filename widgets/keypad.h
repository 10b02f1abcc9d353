// Text entry with the digit keys, telephone style, on a keypad drawn at the right of
// the screen.
#pragma once

#include <cstdint>

#include "resources/keypad.h"

// The entered text; each call overwrites it.
extern char keypadText[kKeypadTextSize];

// Lets the user type a text on the line whose top left is (x, y), at most maxLength
// (clamped to 30) character positions. OK or blue accept it, blue also replaces a
// dictionary key by its word; a quit request ends the entry. Needs the screen and
// the remote control open; on a screen that is not ready it takes no key and returns
// the empty text.
const char* KeypadEntry(int32_t x, int32_t y, int32_t maxLength);
