/*
 * Keeps highlight row, first shown entry and scroll thumb in step; moving past the first or last
 * row scrolls instead.
 */
#include "app/menu_window.h"

MenuWindow MenuWindowAt(int32_t lastIndex, int32_t selected) {
  MenuWindow w;
  w.lastIndex = lastIndex;
  w.top = 0;
  w.row = selected;
  if (w.row > kMenuLastRow) {
    w.top = w.row - kMenuLastRow;
    w.row = kMenuLastRow;
  }
  // With 20 entries and selected 8: step 452/20 = 22, top 3, row 5, thumbY 3*22+54 = 120.
  w.step = kMenuTrackLength / (lastIndex + 1);
  w.thumbY = w.top * w.step + kMenuThumbTop;
  return w;
}

MenuMove MenuWindowDown(MenuWindow& w) {
  if (MenuWindowSelected(w) >= w.lastIndex) return MenuMove::kNone;
  if (w.row < kMenuLastRow) {
    w.row++;
    return MenuMove::kRow;
  }
  w.top++;
  w.thumbY += w.step;
  return MenuMove::kScroll;
}

MenuMove MenuWindowUp(MenuWindow& w) {
  if (w.row > 0) {
    w.row--;
    return MenuMove::kRow;
  }
  if (w.top == 0) return MenuMove::kNone;
  w.top--;
  w.thumbY -= w.step;
  return MenuMove::kScroll;
}
