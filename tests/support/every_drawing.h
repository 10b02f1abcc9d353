// Every drawing operation of the graphics layer and the widgets, across the whole
// screen and over its edges where an operation clips, for tests that only care that
// nothing lands where it must not.
#pragma once

#include <cstdint>
#include <vector>

// The keypad is drawn with a maximum length of 0, so it takes no key. Returns the
// 64 x 64 block FBSaveRect read at (100, 100), zero where it read nothing.
std::vector<uint8_t> DrawWithEveryOperation();
