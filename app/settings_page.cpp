#include "app/settings_page.h"

#include <cstdint>
#include <cstring>

#include "app/config.h"
#include "app/discovery.h"
#include "app/menu_look.h"
#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/keys.h"
#include "input/wait_key.h"
#include "platform/format.h"
#include "resources/palette.h"

namespace {

constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 576;

// Rows and bar stand where the menu's first four do.
constexpr int kRows = 4;
constexpr int kValueRight = 600;
constexpr int kRowTextHeight = 42;
constexpr int kSmallTextHeight = 28;
constexpr int kLabelGap = 24;

// The notes below the rows, clear of the line the menu keeps under its list (520 on).
constexpr int kNotesX = 135;
constexpr int kNotesY = 368;
constexpr int kNotesWidth = 684 - kNotesX;
constexpr int kNotesHeight = 150;
constexpr int kNoteX = 175;
constexpr int kFirstNoteY = 372;
constexpr int kNotePitch = 36;

// 60 seconds in 10 ms ticks: the page never keeps a receiver from booting.
constexpr int32_t kWaitTicks = 6000;

enum Row { kMenuRow, kPictureRow, kNetworkRow, kAddressRow };

constexpr size_t kValueSize = sizeof BootSettings::nfsServer + sizeof BootSettings::nfsExport + 2;

const char* const kLabels[kRows] = {"Menu at start", "Boot picture", "Network boot",
                                    "Receiver address"};

struct Page {
  int row;  // where the bar stands
  bool menuOff;
  bool pictureOff;
  bool saveFailed;
};

// A value as the font can draw it: a character without a glyph shows as '?'.
template <size_t N>
void Drawable(const char* text, char (&out)[N]) {
  size_t n = 0;
  for (; text[n] != 0 && n + 1 < N; n++) {
    char one[2] = {text[n], 0};
    out[n] = FBCanDrawText(one) ? text[n] : '?';
  }
  out[n] = 0;
}

// What a row shows on the right.
void ValueOf(const Page& p, int row, char (&value)[kValueSize]) {
  const BootSettings& s = bootSettings;
  switch (row) {
    case kMenuRow:
      FormatText(value, sizeof value, "%s", p.menuOff ? "hidden" : "shown");
      return;
    case kPictureRow:
      FormatText(value, sizeof value, "%s", p.pictureOff ? "hidden" : "shown");
      return;
    case kNetworkRow:
      if (NfsWanted(s)) {
        FormatText(value, sizeof value, "%s:/%s", s.nfsServer, s.nfsExport);
      } else {
        FormatText(value, sizeof value, "off");
      }
      return;
    case kAddressRow: {
      bool unset = s.boxAddress[0] == 0 || strcmp(s.boxAddress, "no") == 0;
      FormatText(value, sizeof value, "%s", unset ? "not set" : s.boxAddress);
      return;
    }
  }
  value[0] = 0;
}

// The value right-aligned in what the label leaves: in the row's height when it
// fits, else smaller, else cut with "..." at its end.
void DrawValue(int y, int left, const char* text, int colour) {
  char shown[kValueSize];
  Drawable(text, shown);
  int room = kValueRight - left;
  int height = kRowTextHeight;
  int width = FBTextWidth(height, shown);
  if (width > room) {
    height = kSmallTextHeight;
    width = FBTextWidth(height, shown);
    for (size_t n = strlen(shown); width > room && n > 3; n--) {
      memcpy(shown + n - 4, "...", 4);
      width = FBTextWidth(height, shown);
    }
  }
  // Both heights share the row's middle.
  FBDrawText(kValueRight - width, y + 33 - height / 2, height, shown, colour, kPaletteTransparent);
}

void DrawRow(const Page& p, int row) {
  int y = MenuRowTop(row);
  bool highlighted = row == p.row;
  FBFillRect(kMenuBarX, y - 4, kMenuBarWidth, kMenuBandHeight, kPaletteBlack);
  if (highlighted) DrawMenuBar(row);
  int colour = highlighted ? kPaletteLightGrey : kMenuBlue;
  int labelWidth =
      FBDrawText(kMenuTextX, y + 12, kRowTextHeight, kLabels[row], colour, kPaletteTransparent);
  char value[kValueSize];
  ValueOf(p, row, value);
  DrawValue(y, kMenuTextX + labelWidth + kLabelGap, value, colour);
}

void DrawNote(int line, const char* text, int colour) {
  FBDrawText(kNoteX, kFirstNoteY + line * kNotePitch, kSmallTextHeight, text, colour,
             kPaletteTransparent);
}

void DrawNotes(const Page& p) {
  FBFillRect(kNotesX, kNotesY, kNotesWidth, kNotesHeight, kPaletteBlack);
  DrawNote(0, "A change takes effect at the next start.", kPaletteLightGrey);
  DrawNote(1, "Network boot and address: change them with tarvo-config.", kPaletteLightGrey);
  if (p.menuOff) {
    DrawNote(2, "Menu hidden: hold any key while the receiver starts to see it.",
             kPaletteLightGrey);
  }
  if (p.saveFailed) {
    DrawNote(3, "Not saved: the settings file cannot be written.", kPaletteRed);
  } else {
    DrawNote(3, "OK changes, green saves, red goes back.", kPaletteLightGrey);
  }
}

void DrawPage(const Page& p) {
  FBFillRect(0, 0, kScreenWidth, kScreenHeight, kPaletteBlack);
  DrawMenuBanner();
  for (int row = 0; row < kRows; row++) DrawRow(p, row);
  DrawNotes(p);
}

// Saves the page's choices as every run saves; bootSettings takes them only
// when they are in the file.
bool Save(const Page& p, const char* configPath) {
  const BootSettings before = bootSettings;
  bootSettings.menuOff = p.menuOff;
  bootSettings.pictureOff = p.pictureOff;
  if (ConfigSave(configPath)) return true;
  bootSettings = before;
  return false;
}

}  // namespace

bool RunSettingsPage(const char* configPath) {
  Page p = {kMenuRow, bootSettings.menuOff, bootSettings.pictureOff, false};
  DrawPage(p);
  bool saved = false;
  for (;;) {
    FBSetCMap();
    int32_t key = WaitKey(kWaitTicks, 0);
    if (key == RC_TIMEOUT || key == RC_RED) break;
    if (key == RC_GREEN) {
      saved = Save(p, configPath);
      if (saved) break;
      p.saveFailed = true;
      DrawNotes(p);
    } else if (key == RC_UP || key == RC_DOWN) {
      int to = p.row + (key == RC_DOWN ? 1 : -1);
      if (to < 0 || to >= kRows) continue;
      int from = p.row;
      p.row = to;
      DrawRow(p, from);
      DrawRow(p, to);
    } else if (key == RC_OK && (p.row == kMenuRow || p.row == kPictureRow)) {
      (p.row == kMenuRow ? p.menuOff : p.pictureOff) ^= true;
      DrawRow(p, p.row);
      DrawNotes(p);
    }
  }
  FBFillRect(0, 0, kScreenWidth, kScreenHeight, kPaletteBlack);
  return saved;
}
