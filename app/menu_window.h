// The menu's window on the entry list: which entries its six rows show, which
// row is highlighted and where the scroll bar's thumb stands. Arithmetic only:
// the menu draws what it says.
#pragma once

#include <cstdint>

inline constexpr int32_t kMenuRows = 6;
inline constexpr int32_t kMenuLastRow = kMenuRows - 1;
// The thumb's top with the first entry in the first row, and the length it
// shares out among the entries.
inline constexpr int32_t kMenuThumbTop = 54;
inline constexpr int32_t kMenuTrackLength = 452;

struct MenuWindow {
  int32_t lastIndex;  // the list's last entry
  int32_t top;        // entry in the first row
  int32_t row;        // highlighted row, 0..kMenuLastRow
  int32_t step;       // thumb pixels per entry
  int32_t thumbY;     // the thumb's top
};

// What a key did: nothing, moved the highlight within the rows, or scrolled
// the rows under a highlight that stays in the first or last row.
enum class MenuMove { kNone, kRow, kScroll };

// The window on entries 0..lastIndex with selected (at most lastIndex)
// highlighted: in its own row when that is one of the first six, else in the
// last row.
MenuWindow MenuWindowAt(int32_t lastIndex, int32_t selected);

// One entry down or up; at either end of the list nothing moves.
MenuMove MenuWindowDown(MenuWindow& w);
MenuMove MenuWindowUp(MenuWindow& w);

inline int32_t MenuWindowSelected(const MenuWindow& w) { return w.top + w.row; }
