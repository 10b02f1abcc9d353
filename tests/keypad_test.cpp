// The keypad dialog on the simulated receiver, driven by scripted key presses.
#include "widgets/keypad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fb/text.h"
#include "input/rc.h"
#include "resources/font.h"
#include "sim/framebuffer.h"
#include "tests/support/fb_machine.h"
#include "tests/support/screen_capture.h"

namespace {

constexpr int kTextX = 100;
constexpr int kTextY = 400;

class KeypadTest : public FbMachine {
 protected:
  // Starts a machine whose remote sends keys ("2 right 2 ok", "2*900" held 900 ms, the
  // next press 200 ms after the last is let go), takes over the screen, opens the remote and runs
  // the entry.
  std::string Type(const std::string& keys, int maxLength, SimRcMode mode = SimRcMode::kBuffered,
                   bool capture = false) {
    SimOptions options = Options();
    std::istringstream words(keys);
    std::string key;
    std::string script;
    for (int at = 300; words >> key;) {
      script += (script.empty() ? "" : ",") + std::to_string(at) + ":" + key;
      size_t star = key.find('*');
      at += (star == std::string::npos ? 100 : std::stoi(key.substr(star + 1))) + 200;
    }
    std::string error;
    EXPECT_TRUE(SimParseKeys(script, &options.keys, &error)) << error;
    options.rcMode = mode;
    if (capture) CaptureScreens(&options, root_.Dir());
    device_ = StartReady(options);
    RcOpen(-1);
    const char* text = KeypadEntry(kTextX, kTextY, maxLength);
    EXPECT_EQ(text, keypadText);
    return text;
  }

  // The pixels of the text line, 300 columns wide.
  std::vector<uint8_t> TextLine() const {
    std::vector<uint8_t> pixels;
    for (int y = kTextY; y < kTextY + 64; y++) {
      for (int x = kTextX; x < kTextX + 300; x++) pixels.push_back(device_->Index(x, y));
    }
    return pixels;
  }

  SimFramebuffer* device_ = nullptr;
};

TEST_F(KeypadTest, KeySequences) {
  struct Case {
    const char* keys;
    int maxLength;
    const char* text;
  };
  const Case cases[] = {
      {"2 ok", 20, "A"},
      {"2 2 ok", 20, "B"},
      {"2 right 2 2 ok", 20, "AB"},
      {"2 3 ok", 20, "AD"},
      {"2 right 3 ok", 20, "A D"},
      {"2 2 2 2 2 ok", 20, "A"},  // A, B, C, 2, A
      {"2 2 2 2 ok", 20, "2"},
      {"1 1 ok", 20, "+"},
      {"1 1 1 1 ok", 20, "1"},
      {"0 ok", 20, " "},
      {"0 0 ok", 20, "0"},
      {"9 9 9 9 9 7 7 7 7 ok", 20, "9S"},
      {"2 right ok", 20, "A "},
      {"2 right right 4 ok", 20, "A  G"},
      // Delete.
      {"2 3 left ok", 20, "A"},
      {"2 3 left 3 ok", 20, "AD"},  // a digit after a delete starts a new character
      {"2 3 left 2 ok", 20, "AA"},
      {"2 left 3 ok", 20, "D"},
      {"2 left left left 3 ok", 20, "D"},
      // Ignored: delete and right on an empty text, OK and blue on an empty text.
      {"left 2 ok", 20, "A"},
      {"right 2 ok", 20, "A"},
      {"ok blue 2 ok", 20, "A"},
      // Keys without a role.
      {"up down green red 5 help ok", 20, "J"},
      // The maximum: a new character that reaches it ends the entry without itself.
      {"2 3 4", 3, "AD"},
      {"2 3", 1, ""},
      {"2 ok", 0, ""},
      {"2 ok", -5, ""},
      // A step that reaches the maximum by right drops the space it added.
      {"2 right", 2, "A"},
      // Quit.
      {"2 3 quit", 20, "A"},
      {"quit 2 ok", 20, ""},
      {"2 left quit", 20, ""},  // deleted back to nothing: no blank is left
      // The dictionary: blue, or a new character that reaches the maximum.
      {"2 2 2 3 3 3 blue", 20, "compact-flash"},
      {"2 2 2 3 3 3 ok", 20, "CF"},
      {"2 3 blue", 20, "AD"},
      {"2 2 2 3 3 3 4", 3, "compact-flash"},
      {"2 2 2 3 3 3 right", 3, "CF"},
      {"2 2 8 8 8 blue", 20, "BV"},          // sorts between two keys
      {"9 7 7 7 5 5 blue", 20, "workshop"},  // the last pair
      {"9 9 9 blue", 20, "Y"},               // after every key
      {"2 blue", 20, "A"},                   // before every key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Type(c.keys, c.maxLength), c.text) << c.keys << " max " << c.maxLength;
    EXPECT_EQ(inputState.pendingKey, RC_NONE) << c.keys;
  }
}

// A key that keeps sending its code while held acts once; let go and pressed again, it
// acts again.
TEST_F(KeypadTest, HeldKeysActOnce) {
  EXPECT_EQ(Type("2*1000 ok", 20, SimRcMode::kHeld), "A");
  EXPECT_EQ(Type("2*1000 2*1000 ok", 20, SimRcMode::kHeld), "B");
  // The entry returns only when OK is let go.
  Type("2 ok*2000", 20, SimRcMode::kHeld);
  EXPECT_GE(SimNowMicros(), 2600000);
  EXPECT_EQ(inputState.heldKey, RC_NONE);
}

TEST_F(KeypadTest, MaximumLengthIsClampedTo30) {
  std::string keys;
  for (int i = 0; i < 40; i++) keys += i % 2 == 0 ? "2 " : "3 ";
  std::string text = Type(keys, 1000);
  EXPECT_EQ(text, std::string("ADADADADADADADADADADADADADADA"));
}

TEST_F(KeypadTest, QuitAlreadyRequestedReturnsAtOnce) {
  device_ = StartReady();
  RcOpen(-1);
  inputState.quitRequest = 3;
  strcpy(keypadText, "old");
  const int64_t start = SimNowMicros();
  EXPECT_STREQ(KeypadEntry(kTextX, kTextY, 20), "");
  EXPECT_EQ(SimNowMicros(), start);
}

// The pad shows while typing: its double frame, a label in red, a group in grey, and
// the text on black; afterwards only the text is left.
TEST_F(KeypadTest, DrawsThePadAndClearsIt) {
  EXPECT_EQ(Type("2 3 ok", 20, SimRcMode::kBuffered, true), "AD");
  // The last shot was taken while waiting after D.
  EXPECT_EQ(ShownIndex(500, 32), 2);
  EXPECT_EQ(ShownIndex(501, 33), 2);
  EXPECT_EQ(ShownIndex(656, 200), 2);
  EXPECT_EQ(ShownIndex(657, 200), 2);
  EXPECT_EQ(ShownIndex(500, 88), 2);
  EXPECT_EQ(ShownIndex(552, 32), 2);
  int red = 0;
  int grey = 0;
  for (int y = 34; y < 244; y++) {
    for (int x = 502; x < 656; x++) {
      red += ShownIndex(x, y) == 3;
      grey += ShownIndex(x, y) == 2;
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(grey, 500);
  int ink = 0;
  for (int y = kTextY; y < kTextY + 64; y++) {
    for (int x = kTextX; x < kTextX + 200; x++) ink += ShownIndex(x, y) == 2;
  }
  EXPECT_GT(ink, 50);

  // Now: the pad area black, the text "AD" drawn as FBDrawText draws it.
  for (int y = 32; y < 32 + 214; y++) {
    for (int x = 500; x < 500 + 159; x++) ASSERT_EQ(device_->Index(x, y), 1) << x << "," << y;
  }
  std::vector<uint8_t> shown = TextLine();
  FBFillRect(kTextX, kTextY, 300, 64, 1);
  FBDrawText(kTextX, kTextY, 64, "AD ", 2, 1);
  EXPECT_EQ(shown, TextLine());
}

// A delete clears what the text covered before drawing it again.
TEST_F(KeypadTest, DeleteErasesTheOldText) {
  EXPECT_EQ(Type("9 9 9 9 9 3 3 3 3 left ok", 20), "9");
  std::vector<uint8_t> shown = TextLine();
  FBFillRect(kTextX, kTextY, 300, 64, 1);
  FBDrawText(kTextX, kTextY, 64, "9 ", 2, 1);
  EXPECT_EQ(shown, TextLine());
}

TEST_F(KeypadTest, StoredWidthsAreTheFontsWidths) {
  device_ = StartReady();
  for (int key = 0; key <= 9; key++) {
    const KeypadCell& cell = KeypadCells[key == 0 ? 10 : key - 1];
    EXPECT_EQ(cell.labelWidth, FBDrawText(0, 0, 44, cell.label, 2, 0)) << key;
    if (key != 0) {
      EXPECT_EQ(cell.groupWidth, FBDrawText(0, 0, 32, cell.group, 2, 0)) << key;
    }
  }
}

TEST(KeypadTables, FontDrawsWhatTheFontHasGlyphsFor) {
  for (int c = 1; c < 128; c++) {
    EXPECT_EQ(FontDraws(static_cast<char>(c)), FontIndex[c] != 0) << c;
  }
}

// 500 random keys, some held, on both driver models: the entry always ends with a
// terminated text of at most 29 characters, or 30 when it was accepted.
TEST_F(KeypadTest, RandomKeys) {
  const char* names[] = {"0", "1", "2",    "3",     "4",  "5",    "6",  "7",
                         "8", "9", "left", "right", "ok", "blue", "up", "green"};
  std::mt19937 random(7020);
  for (SimRcMode mode : {SimRcMode::kBuffered, SimRcMode::kHeld}) {
    for (int run = 0; run < 2; run++) {
      std::string keys;
      for (int i = 0; i < 500; i++) {
        // Rarely OK, blue or quit, so that long texts come about.
        size_t pick = random() % 100;
        const char* name = names[pick < 12 ? 12 + pick % 4 : pick % 12];
        if (pick == 99) name = "quit";
        keys += name;
        if (random() % 4 == 0) keys += "*" + std::to_string(50 + random() % 900);
        keys += " ";
      }
      // Whatever came before, these end the entry.
      std::string text = Type(keys + "2 ok", 30, mode);
      EXPECT_LE(text.size(), 31u);
      EXPECT_EQ(keypadText[31], 0);
    }
  }
}

}  // namespace
