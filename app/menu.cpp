#include "app/menu.h"

#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/escape_key.h"
#include "app/menu_window.h"
#include "app/settings_page.h"
#include "app/text_line.h"
#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/keys.h"
#include "input/wait_key.h"
#include "resources/images.h"
#include "resources/palette.h"

namespace {

constexpr int kBlue = 4;
constexpr int kGreen = 5;
constexpr int kScrollGrey = 128;
constexpr int kFirstGrey = 16;

constexpr int kFirstRowTop = 50;
constexpr int kRowPitch = 80;
constexpr int kTextX = 175;
constexpr int kTextHeight = 68;
constexpr int kBarX = 135;
constexpr int kBarWidth = 480;

constexpr int kTrackX = 650;
constexpr int kTrackY = 50;
constexpr int kThumbX = 654;
constexpr int kThumbWidth = 12;

constexpr int kLabelX = 55;
constexpr int kLabelY = 500;
constexpr int kLabelWidth = 50;
constexpr int kLabelHeight = 40;
constexpr int kLabelTextHeight = 28;

constexpr int kWaitTicks = 600;

int RowTop(int row) { return kFirstRowTop + row * kRowPitch; }

void DrawEntry(int row, int32_t index, int colour) {
  char name[kBootEntryNameLength + 1];
  memcpy(name, bootEntries.entries[index], sizeof name);
  StripControl(name);
  FBDrawText(kTextX, RowTop(row) + 1, kTextHeight, name, colour, kPaletteTransparent);
}

void DrawBar(int row) {
  int y = RowTop(row);
  FBFillRect(kBarX, y - 2, kBarWidth, 65, kGreen);
  FBFillRect(kBarX, y - 4, kBarWidth, 2, kPaletteRed);
  FBPutImage(kBarX, y + 4, kBarCapWidth, kBarCapHeight, BarCapImage);
  FBFillRect(kBarX, y + 63, kBarWidth, 2, kPaletteRed);
}

void DrawThumb(const MenuWindow& w) {
  FBFillRect(kThumbX, w.thumbY, kThumbWidth, kMenuRows * w.step, kScrollGrey);
}

// After a scroll: all six rows again, the highlighted one in its own colour.
void RedrawRows(const MenuWindow& w) {
  for (int row = 0; row < kMenuRows; row++) {
    DrawEntry(row, w.top + row, row == w.row ? kPaletteLightGrey : kBlue);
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
  FBSetColor(kBlue, 40, 50, 240);
  FBSetColor(kGreen, 40, 90, 40);
  for (int i = kFirstGrey; i <= 255; i++) FBSetColor(i, i, i, i);
  FBSetCMap();
}

// Banner, list, bar, scroll bar and the label's underline; keeps the screen
// under the label in label.
void DrawFirstFrame(const MenuWindow& w, uint8_t* label) {
  SetPalette();
  FBDrawSprite(50, 30, kTitleBannerWidth, kTitleBannerHeight, TitleBannerImage, true);
  int32_t visible = w.lastIndex < kMenuLastRow ? w.lastIndex : kMenuLastRow;
  for (int row = 0; row <= visible; row++) DrawEntry(row, w.top + row, kBlue);
  DrawBar(w.row);
  DrawEntry(w.row, MenuWindowSelected(w), kPaletteLightGrey);
  FBFrameRect(kTrackX, kTrackY, 20, 460, kScrollGrey);
  if (w.lastIndex > kMenuLastRow) DrawThumb(w);
  FBFillRect(50, 491, 50, 3, kPaletteBlack);
  FBSaveRect(kLabelX, kLabelY, kLabelWidth, kLabelHeight, label);
}

// The bar leaves row from for the window's row, clearing from's band to the TV picture.
void MoveBar(int32_t from, const MenuWindow& w) {
  FBFillRect(kBarX, RowTop(from) - 4, kBarWidth, 73, kPaletteTransparent);
  DrawEntry(from, w.top + from, kBlue);
  DrawBar(w.row);
  DrawEntry(w.row, MenuWindowSelected(w), kPaletteLightGrey);
}

void ShowMediumLabel(const MenuWindow& w, const uint8_t* label) {
  FBDrawSprite(kLabelX, kLabelY, kLabelWidth, kLabelHeight, label, false);
  DrawMediumLabel(MenuWindowSelected(w));
}

void ScrolledDown(const MenuWindow& w) {
  FBFillRect(kBarX, 0, kBarWidth, 520, kPaletteTransparent);
  DrawBar(kMenuLastRow);
  RedrawRows(w);
}

void ScrolledUp(const MenuWindow& w) {
  FBFillRect(kBarX, kFirstRowTop, kBarWidth, 520, kPaletteTransparent);
  DrawBar(0);
  RedrawRows(w);
}

}  // namespace

int32_t RunMenu(const char* configPath) {
  BootEntryTable& t = bootEntries;
  bool escaped = false;
  if (bootSettings.menuOff) {
    if (!EscapeKeySeen()) return t.defaultIndex;
    escaped = true;
  }

  if (t.defaultIndex > t.lastIndex) t.defaultIndex = 0;
  MenuWindow w = MenuWindowAt(t.lastIndex, t.defaultIndex);
  uint8_t label[kLabelWidth * kLabelHeight];
  DrawFirstFrame(w, label);
  if (escaped) LetEscapeKeyGo();

  // The first pass starts from row 0: away from it, row 0's band is cleared to
  // the TV picture like any row the bar leaves.
  int32_t shownRow = 0;
  int32_t key;
  for (;;) {
    if (w.row != shownRow) {
      MoveBar(shownRow, w);
      shownRow = w.row;
    }
    ShowMediumLabel(w, label);
    FBSetCMap();

    key = WaitKey(kWaitTicks, 0);
    if (key == RC_TIMEOUT || key == RC_OK || key == RC_GREEN) break;
    if (key == RC_DOWN) {
      if (MenuWindowDown(w) == MenuMove::kScroll) ScrolledDown(w);
    } else if (key == RC_UP) {
      if (MenuWindowUp(w) == MenuMove::kScroll) ScrolledUp(w);
    } else if (key == RC_YELLOW) {
      // The page leaves the screen black, as discovery leaves it for the first
      // frame; the menu comes back as it came up, the highlight where it was.
      RunSettingsPage(configPath);
      DrawFirstFrame(w, label);
      shownRow = 0;
    }
  }
  if (key == RC_GREEN) skipPicture = true;
  FBClose();
  return MenuWindowSelected(w);
}
