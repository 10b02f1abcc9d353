#include "app/menu.h"

#include <cstring>

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/escape_key.h"
#include "app/text_line.h"
#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/keys.h"
#include "input/wait_key.h"
#include "resources/images.h"

namespace {

constexpr int kClear = 0;
constexpr int kBlack = 1;
constexpr int kLightGrey = 2;
constexpr int kRed = 3;
constexpr int kBlue = 4;
constexpr int kGreen = 5;
constexpr int kScrollGrey = 128;
constexpr int kFirstGrey = 16;

constexpr int kRows = 6;
constexpr int kLastRow = kRows - 1;
constexpr int kFirstRowTop = 50;
constexpr int kRowPitch = 80;
constexpr int kTextX = 175;
constexpr int kTextHeight = 68;
constexpr int kBarX = 135;
constexpr int kBarWidth = 480;

constexpr int kTrackX = 650;
constexpr int kTrackY = 50;
constexpr int kThumbX = 654;
constexpr int kThumbY = 54;
constexpr int kThumbWidth = 12;
constexpr int kTrackLength = 452;

constexpr int kLabelX = 55;
constexpr int kLabelY = 500;
constexpr int kLabelWidth = 50;
constexpr int kLabelHeight = 40;
constexpr int kLabelTextHeight = 28;

constexpr int kWaitTicks = 600;

// The menu's own drawing state.
struct MenuView {
  int32_t top;       // entry in the first visible row
  int32_t row;       // highlighted row, 0..5
  int32_t shownRow;  // the remembered highlighted row; 0 before the first pass
  int32_t step;      // scroll bar pixels per entry
  int32_t thumbY;
  uint8_t label[kLabelWidth * kLabelHeight];  // screen under the medium label
};

int RowTop(int row) { return kFirstRowTop + row * kRowPitch; }

void DrawEntry(int row, int32_t index, int colour) {
  char name[kBootEntryNameLength + 1];
  memcpy(name, bootEntries.entries[index], sizeof name);
  StripControl(name);
  FBDrawText(kTextX, RowTop(row) + 1, kTextHeight, name, colour, 0);
}

void DrawBar(int row) {
  int y = RowTop(row);
  FBFillRect(kBarX, y - 2, kBarWidth, 65, kGreen);
  FBFillRect(kBarX, y - 4, kBarWidth, 2, kRed);
  FBPutImage(kBarX, y + 4, kBarCapWidth, kBarCapHeight, BarCapImage);
  FBFillRect(kBarX, y + 63, kBarWidth, 2, kRed);
}

void DrawThumb(const MenuView& v) {
  FBFillRect(kThumbX, v.thumbY, kThumbWidth, kRows * v.step, kScrollGrey);
}

// After a scroll: all six rows again, the highlighted one in its own colour.
void RedrawRows(const MenuView& v) {
  for (int row = 0; row < kRows; row++) {
    DrawEntry(row, v.top + row, row == v.row ? kLightGrey : kBlue);
  }
  FBFillRect(kThumbX, kThumbY, kThumbWidth, kTrackLength, kClear);
  DrawThumb(v);
}

// The flash entry has no medium to name.
void DrawMediumLabel(int32_t index) {
  switch (BootSourceOf(index)) {
    case BootSource::kFlash:
      break;
    case BootSource::kCf:
      FBDrawText(66, kLabelY, kLabelTextHeight, "CF", kLightGrey, 0);
      break;
    case BootSource::kUsb:
      FBDrawText(60, kLabelY, kLabelTextHeight, "USB", kLightGrey, 0);
      break;
    case BootSource::kHdd:
      FBDrawText(60, kLabelY, kLabelTextHeight, "HDD", kLightGrey, 0);
      break;
    case BootSource::kNfs:
      FBDrawText(60, kLabelY, kLabelTextHeight, "NFS", kLightGrey, 0);
      break;
  }
}

void SetPalette() {
  FBSetColor(kBlue, 40, 50, 240);
  FBSetColor(kGreen, 40, 90, 40);
  for (int i = kFirstGrey; i <= 255; i++) FBSetColor(i, i, i, i);
  FBSetCMap();
}

}  // namespace

int32_t RunMenu() {
  BootEntryTable& t = bootEntries;
  bool escaped = false;
  if (bootSettings.menuOff) {
    if (!EscapeKeySeen()) return t.defaultIndex;
    escaped = true;
  }

  SetPalette();
  FBDrawSprite(50, 30, kTitleBannerWidth, kTitleBannerHeight, TitleBannerImage, 1);

  MenuView v;
  if (t.defaultIndex > t.lastIndex) t.defaultIndex = 0;
  v.top = 0;
  v.row = t.defaultIndex;
  if (v.row > kLastRow) {
    v.top = v.row - kLastRow;
    v.row = kLastRow;
  }
  int32_t visible = t.lastIndex < kLastRow ? t.lastIndex : kLastRow;
  for (int row = 0; row <= visible; row++) DrawEntry(row, v.top + row, kBlue);
  DrawBar(v.row);
  DrawEntry(v.row, v.top + v.row, kLightGrey);
  // The loop's first pass starts from row 0: away from it, row 0's band is cleared to
  // the TV picture like any row the bar leaves.
  v.shownRow = 0;

  v.step = kTrackLength / (t.lastIndex + 1);
  v.thumbY = v.top * v.step + kThumbY;
  FBFrameRect(kTrackX, kTrackY, 20, 460, kScrollGrey);
  if (t.lastIndex > kLastRow) DrawThumb(v);

  FBFillRect(50, 491, 50, 3, kBlack);
  FBSaveRect(kLabelX, kLabelY, kLabelWidth, kLabelHeight, v.label);
  if (escaped) LetEscapeKeyGo();

  int32_t key;
  for (;;) {
    if (v.row != v.shownRow) {
      FBFillRect(kBarX, RowTop(v.shownRow) - 4, kBarWidth, 73, kClear);
      DrawEntry(v.shownRow, v.top + v.shownRow, kBlue);
      DrawBar(v.row);
      DrawEntry(v.row, v.top + v.row, kLightGrey);
      v.shownRow = v.row;
    }
    FBDrawSprite(kLabelX, kLabelY, kLabelWidth, kLabelHeight, v.label, 0);
    DrawMediumLabel(v.top + v.row);
    FBSetCMap();

    key = WaitKey(kWaitTicks, 0);
    if (key == RC_TIMEOUT || key == RC_OK || key == RC_GREEN) break;
    if (key == RC_DOWN) {
      if (v.top + v.row < t.lastIndex) v.row++;
      if (v.row > kLastRow) {
        FBFillRect(kBarX, 0, kBarWidth, 520, kClear);
        v.top++;
        DrawBar(kLastRow);
        v.row = kLastRow;
        v.thumbY += v.step;
        RedrawRows(v);
      }
    } else if (key == RC_UP) {
      if (v.row > 0) {
        v.row--;
      } else if (v.top > 0) {
        v.thumbY -= v.step;
        FBFillRect(kBarX, kFirstRowTop, kBarWidth, 520, kClear);
        v.top--;
        DrawBar(0);
        RedrawRows(v);
      }
    }
  }
  if (key == RC_GREEN) skipPicture = 1;
  FBClose();
  return v.top + v.row;
}
