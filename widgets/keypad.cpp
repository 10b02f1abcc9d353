#include "widgets/keypad.h"

#include <cstring>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/rc.h"
#include "platform/platform.h"
#include "resources/palette.h"

namespace {

constexpr int32_t kPadX = 500;
constexpr int32_t kPadY = 32;
constexpr int32_t kPadWidth = 156;
constexpr int32_t kPadHeight = 212;
constexpr int32_t kCellSize = 52;
constexpr int32_t kLabelHeight = 44;
constexpr int32_t kGroupHeight = 32;
constexpr int32_t kTextHeight = 64;
// The frame is two pixels thick and its outline one longer than its size, so
// clearing the pad takes a little more than the frame's size.
constexpr int32_t kClearWidth = 159;
constexpr int32_t kClearHeight = 214;

// Two pixels thick between the cells.
constexpr int32_t kGridRows[] = {88, 89, 140, 141, 192, 193};
constexpr int32_t kGridColumns[] = {552, 553, 604, 605};

constexpr int32_t kMostPositions = 30;
constexpr long kStepMicros = 100000;

static_assert(kMostPositions < kKeypadTextSize - 1,
              "the text, the space behind it and the terminator must fit");

void DrawKeypad() {
  FBFrameRect(kPadX, kPadY, kPadWidth, kPadHeight, kPaletteLightGrey);
  FBFrameRect(kPadX + 1, kPadY + 1, kPadWidth, kPadHeight, kPaletteLightGrey);
  for (int32_t i = 0; i < kKeypadCellCount; i++) {
    const KeypadCell& cell = KeypadCells[i];
    const int32_t centre = kPadX + kCellSize * (i % 3) + kCellSize / 2;
    const int32_t row = i / 3;
    FBDrawText(centre - cell.labelWidth / 2, 52 + kCellSize * row, kLabelHeight, cell.label,
               kPaletteRed, kPaletteTransparent);
    FBDrawText(centre - cell.groupWidth / 2, 37 + kCellSize * row, kGroupHeight, cell.group,
               kPaletteLightGrey, kPaletteTransparent);
    // The smallest letters read better a little bolder.
    if (i == 0) {
      FBDrawText(centre - cell.groupWidth / 2 + 1, 38, kGroupHeight, cell.group, kPaletteLightGrey,
                 kPaletteTransparent);
    }
  }
  for (int32_t y : kGridRows) FBHLine(kPadX, y, kPadWidth, kPaletteLightGrey);
  for (int32_t x : kGridColumns) FBVLine(x, kPadY, kPadHeight, kPaletteLightGrey);
}

int32_t CellOfKey(int32_t digit) { return digit == 0 ? 10 : digit - 1; }

void LookUp() {
  for (const KeypadWord& pair : KeypadDictionary) {
    int order = strcmp(pair.key, keypadText);
    if (order == 0) {
      // The words are checked to fit when the program is built.
      strncpy(keypadText, pair.word, kKeypadTextSize - 1);
      keypadText[kKeypadTextSize - 1] = 0;
      return;
    }
    if (order > 0) return;
  }
}

// The typing, from one call's start to its end.
struct Entry {
  int32_t x;
  int32_t y;
  int32_t maxLength;
  int32_t length = 0;  // positions so far; the current one is length - 1
  int32_t cell = 0;
  int32_t letterIndex = 0;  // -1: the next press of the same key starts the group again
  int32_t lastDigit = RC_NONE;
  bool lookup = false;
  int32_t lastWidth = 0;

  void Draw() {
    lastWidth = FBDrawText(x, y, kTextHeight, keypadText, kPaletteLightGrey, kPaletteBlack);
  }

  void Digit(int32_t digit) {
    char c = 0;
    if (digit == lastDigit) {
      const KeypadCell& current = KeypadCells[cell];
      letterIndex++;
      if (letterIndex < static_cast<int32_t>(strlen(current.group))) {
        c = current.group[letterIndex];
      } else {
        c = current.label[0];
        letterIndex = -1;
      }
    } else {
      cell = CellOfKey(digit);
      length++;
      letterIndex = 0;
      c = KeypadCells[cell].group[0];
      lookup = true;
      lastDigit = digit;
    }
    keypadText[length - 1] = c;
    // The space shows the empty place behind the text.
    keypadText[length] = ' ';
    Draw();
  }

  void Delete() {
    if (length == 0) return;
    keypadText[length - 1] = ' ';
    keypadText[length] = 0;
    FBFillRect(x, y, lastWidth, kTextHeight, kPaletteBlack);
    Draw();
    length--;
    // Stepping on would change the character before the deleted one, or reach before
    // the text when it is empty now: the next digit starts a new character.
    lastDigit = RC_NONE;
  }

  void Right() {
    if (length == 0) return;
    length++;
    keypadText[length] = ' ';
    letterIndex = -1;
  }
};

}  // namespace

char keypadText[kKeypadTextSize];

const char* KeypadEntry(int32_t x, int32_t y, int32_t maxLength) {
  memset(keypadText, 0, sizeof keypadText);
  // A dialog nobody can see takes no keys.
  if (!FBIsReady()) return keypadText;
  DrawKeypad();
  Entry e{x, y, maxLength < kMostPositions ? maxLength : kMostPositions};

  bool keep = false;  // the current character stays in the text
  int32_t previousEvent = RC_NONE;
  bool done = e.maxLength <= 0 || inputState.quitRequest != 0;
  while (!done) {
    SysSleep(0, kStepMicros);
    inputState.pendingKey = RC_NONE;
    RcPoll();
    const int32_t event = inputState.pendingKey;
    // A key that keeps sending its code while held acts once.
    if (event != previousEvent) {
      previousEvent = event;
      e.lookup = false;
      if (event >= RC_0 && event <= RC_9) {
        e.Digit(event);
      } else if (event == RC_LEFT) {
        e.Delete();
      } else if (event == RC_RIGHT) {
        e.Right();
      } else if ((event == RC_OK || event == RC_BLUE) && e.length >= 1) {
        e.lookup = event == RC_BLUE;
        keep = true;
        break;
      }
    }
    // A quit ends the entry in the step it is seen in, also one without a new event.
    done = e.length >= e.maxLength || inputState.quitRequest != 0;
  }

  if (keep) {
    keypadText[e.length] = 0;
  } else {
    // A text deleted back to nothing still holds the blank the delete left.
    keypadText[e.length > 0 ? e.length - 1 : 0] = 0;
  }
  while (inputState.heldKey != RC_NONE) RcPoll();
  inputState.pendingKey = RC_NONE;
  if (e.lookup) LookUp();
  FBFillRect(kPadX, kPadY, kClearWidth, kClearHeight, kPaletteBlack);
  return keypadText;
}
