#include "app/menu.h"

#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/escape_key.h"
#include "app/menu_look.h"
#include "app/menu_window.h"
#include "app/preflight.h"
#include "app/screen_reason.h"
#include "app/settings_page.h"
#include "app/start_script.h"
#include "app/text_line.h"
#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/keys.h"
#include "input/wait_key.h"
#include "resources/palette.h"

namespace {

constexpr int kScrollGrey = 128;
// An image that cannot start: no colour, so it reads as switched off, yet
// brighter than the blue, so it reads as well on black.
constexpr int kUnavailableGrey = 112;
constexpr int kFirstGrey = 16;

constexpr int kTextHeight = 68;

constexpr int kTrackX = 650;
constexpr int kTrackY = 50;
constexpr int kThumbX = 654;
constexpr int kThumbWidth = 12;

constexpr int kLabelX = 55;
constexpr int kLabelY = 500;
constexpr int kLabelWidth = 50;
constexpr int kLabelHeight = 40;
constexpr int kLabelTextHeight = 28;

// Why the highlighted image cannot start: one line below the list and the
// medium label, clear of the bar in the last row (it reaches 518) and inside
// what a TV shows (its lowest 5 % of rows, 547 on, may be cut off).
constexpr int kReasonX = 135;
constexpr int kReasonY = 520;
constexpr int kReasonHeight = 28;
constexpr int kReasonWidth = 684 - kReasonX;

constexpr int kWaitTicks = 600;

enum class Verdict : uint8_t { kUnchecked, kStarts, kCannotStart };

// Whether each entry can start, checked when its row first comes into view
// rather than for the whole list before the first frame, and its reason as
// the TV words it.
struct EntryVerdicts {
  Verdict verdict[kBootEntrySlots];
  char reason[kBootEntrySlots][kScreenReasonSize];
};
EntryVerdicts verdicts;

bool CanStart(int32_t index) {
  if (index <= 0) return true;
  Verdict& v = verdicts.verdict[index];
  if (v == Verdict::kUnchecked) {
    char reason[kPreflightReasonSize];
    PreflightFailure failure;
    bool starts = EntryCanStart(index, reason, sizeof reason, &failure);
    v = starts ? Verdict::kStarts : Verdict::kCannotStart;
    if (!starts) ScreenReason(failure, kReasonHeight, kReasonWidth, verdicts.reason[index]);
  }
  return v == Verdict::kStarts;
}

void DrawEntry(int row, int32_t index, bool highlighted) {
  int colour = highlighted ? kPaletteLightGrey : CanStart(index) ? kMenuBlue : kUnavailableGrey;
  char name[kBootEntryNameLength + 1];
  memcpy(name, bootEntries.entries[index], sizeof name);
  StripControl(name);
  FBDrawText(kMenuTextX, MenuRowTop(row) + 1, kTextHeight, name, colour, kPaletteTransparent);
}

void DrawThumb(const MenuWindow& w) {
  FBFillRect(kThumbX, w.thumbY, kThumbWidth, kMenuRows * w.step, kScrollGrey);
}

// After a scroll: all six rows again, the highlighted one in its own colour.
void RedrawRows(const MenuWindow& w) {
  for (int row = 0; row < kMenuRows; row++) {
    DrawEntry(row, w.top + row, row == w.row);
  }
  FBFillRect(kThumbX, kMenuThumbTop, kThumbWidth, kMenuTrackLength, kPaletteTransparent);
  DrawThumb(w);
}

// The flash entry has no medium to name.
void DrawMediumLabel(int32_t index) {
  switch (BootSourceOf(index)) {
    case BootSource::kFlash:
      break;
    case BootSource::kCf:
      FBDrawText(66, kLabelY, kLabelTextHeight, "CF", kPaletteLightGrey, kPaletteTransparent);
      break;
    case BootSource::kUsb:
      FBDrawText(60, kLabelY, kLabelTextHeight, "USB", kPaletteLightGrey, kPaletteTransparent);
      break;
    case BootSource::kHdd:
      FBDrawText(60, kLabelY, kLabelTextHeight, "HDD", kPaletteLightGrey, kPaletteTransparent);
      break;
    case BootSource::kNfs:
      FBDrawText(60, kLabelY, kLabelTextHeight, "NFS", kPaletteLightGrey, kPaletteTransparent);
      break;
  }
}

void SetPalette() {
  FBSetColor(kMenuBlue, 40, 50, 240);
  FBSetColor(kMenuGreen, 40, 90, 40);
  for (int i = kFirstGrey; i <= 255; i++) FBSetColor(i, i, i, i);
  FBSetCMap();
}

// What the loop has drawn over the first frame.
struct Shown {
  int32_t row;       // where the bar stands
  int32_t reasonOf;  // the entry whose reason is at the bottom; -1 for none
};

// Banner, list, bar, scroll bar and the label's underline; keeps the screen
// under the label in label. The loop then takes the bar to stand in row 0.
Shown DrawFirstFrame(const MenuWindow& w, uint8_t* label) {
  SetPalette();
  DrawMenuBanner();
  int32_t visible = w.lastIndex < kMenuLastRow ? w.lastIndex : kMenuLastRow;
  for (int row = 0; row <= visible; row++) DrawEntry(row, w.top + row, false);
  DrawMenuBar(w.row);
  DrawEntry(w.row, MenuWindowSelected(w), true);
  FBFrameRect(kTrackX, kTrackY, 20, 460, kScrollGrey);
  if (w.lastIndex > kMenuLastRow) DrawThumb(w);
  FBSaveRect(kLabelX, kLabelY, kLabelWidth, kLabelHeight, label);
  return {0, -1};
}

// The bar leaves row from for the window's row, clearing from's band to the TV picture.
void MoveBar(int32_t from, const MenuWindow& w) {
  FBFillRect(kMenuBarX, MenuRowTop(from) - 4, kMenuBarWidth, kMenuBandHeight, kPaletteTransparent);
  DrawEntry(from, w.top + from, false);
  DrawMenuBar(w.row);
  DrawEntry(w.row, MenuWindowSelected(w), true);
}

void ShowMediumLabel(const MenuWindow& w, const uint8_t* label) {
  FBDrawSprite(kLabelX, kLabelY, kLabelWidth, kLabelHeight, label, false);
  DrawMediumLabel(MenuWindowSelected(w));
}

// The line goes on black, which the screen is there before the menu draws;
// a scroll up clears it to the TV picture.
void ShowReason(int32_t index, Shown* shown) {
  if (shown->reasonOf == index) return;
  if (shown->reasonOf >= 0) {
    FBFillRect(kReasonX, kReasonY, kReasonWidth, kReasonHeight, kPaletteBlack);
    shown->reasonOf = -1;
  }
  if (CanStart(index)) return;
  FBFillRect(kReasonX, kReasonY, kReasonWidth, kReasonHeight, kPaletteBlack);
  FBDrawText(kReasonX, kReasonY, kReasonHeight, verdicts.reason[index], kPaletteLightGrey,
             kPaletteTransparent);
  shown->reasonOf = index;
}

// The bar, the medium label and the reason line follow the highlight.
void ShowSelection(const MenuWindow& w, const uint8_t* label, Shown* shown) {
  if (w.row != shown->row) {
    MoveBar(shown->row, w);
    shown->row = w.row;
  }
  ShowMediumLabel(w, label);
  ShowReason(MenuWindowSelected(w), shown);
}

void ScrolledDown(const MenuWindow& w) {
  FBFillRect(kMenuBarX, 0, kMenuBarWidth, 520, kPaletteTransparent);
  DrawMenuBar(kMenuLastRow);
  RedrawRows(w);
}

void ScrolledUp(const MenuWindow& w) {
  FBFillRect(kMenuBarX, kMenuFirstRowTop, kMenuBarWidth, 520, kPaletteTransparent);
  DrawMenuBar(0);
  RedrawRows(w);
}

}  // namespace

int32_t RunMenu(const char* configPath) {
  BootEntryTable& t = bootEntries;
  for (Verdict& v : verdicts.verdict) v = Verdict::kUnchecked;
  bool escaped = false;
  if (bootSettings.menuOff) {
    escaped = EscapeKeySeen();
    // An image that cannot start is never left to boot unseen: the viewer is
    // shown why, and the time-out still lets the flash firmware boot on.
    bool recordedStarts = t.defaultIndex > t.lastIndex || CanStart(t.defaultIndex);
    if (!escaped && recordedStarts) return t.defaultIndex;
  }

  if (t.defaultIndex > t.lastIndex) t.defaultIndex = 0;
  MenuWindow w = MenuWindowAt(t.lastIndex, t.defaultIndex);
  uint8_t label[kLabelWidth * kLabelHeight];
  // The first pass starts from row 0: away from it, row 0's band is cleared to
  // the TV picture like any row the bar leaves.
  Shown shown = DrawFirstFrame(w, label);
  if (escaped) LetEscapeKeyGo();

  int32_t key;
  for (;;) {
    ShowSelection(w, label, &shown);
    FBSetCMap();

    key = WaitKey(kWaitTicks, 0);
    if (key == RC_TIMEOUT) break;
    // On an image that cannot start they do nothing, and the count-down starts again.
    if ((key == RC_OK || key == RC_GREEN) && CanStart(MenuWindowSelected(w))) break;
    if (key == RC_DOWN) {
      if (MenuWindowDown(w) == MenuMove::kScroll) ScrolledDown(w);
    } else if (key == RC_UP) {
      if (MenuWindowUp(w) == MenuMove::kScroll) ScrolledUp(w);
    } else if (key == RC_YELLOW) {
      // The page leaves the screen black, as discovery leaves it for the first
      // frame; the menu comes back as it came up, the highlight where it was.
      RunSettingsPage(configPath);
      shown = DrawFirstFrame(w, label);
    }
  }
  if (key == RC_GREEN) skipPicture = true;
  FBClose();
  return MenuWindowSelected(w);
}
