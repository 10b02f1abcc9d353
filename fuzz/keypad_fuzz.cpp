// The keypad dialog under any sequence of remote-control presses, at any
// pace and hold, in either driver mode: the text it returns is terminated,
// within the length asked for, and the entry always ends.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fb/framebuffer.h"
#include "fuzz/fuzz_machine.h"
#include "input/rc.h"
#include "widgets/keypad.h"

namespace {

const char* const kKeys[] = {"0",      "1",      "2",     "3",     "4",      "5",     "6",
                             "7",      "8",      "9",     "right", "left",   "up",    "down",
                             "ok",     "blue",   "red",   "green", "yellow", "hide",  "quit",
                             "plus",   "minus",  "help",  "key16", "key24",  "key83", "key84",
                             "0x1234", "0x5cff", "0x0000"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  int32_t maxLength = input.InRange(-2, 40);
  int32_t x = input.InRange(0, 400);
  int32_t y = input.InRange(0, 500);
  bool held = input.Byte() & 1;
  // Each press: a key, the pause before it and how long it is held.
  std::string keys;
  int64_t at = 300;
  while (input.Left() >= 3) {
    const char* key = kKeys[input.Byte() % (sizeof kKeys / sizeof kKeys[0])];
    at += input.Byte() * 8;
    int hold = 20 + input.Byte() * 4;
    keys += std::to_string(at) + ":" + key + "*" + std::to_string(hold) + ",";
    at += hold;
  }
  // Whether or not a hide effect is running, this ends the entry.
  for (const char* key : {"hide", "quit", "hide", "quit"}) {
    at += 1000;
    keys += std::to_string(at) + ":" + key + ",";
  }
  keys.pop_back();

  FuzzStartMachine(keys, -1, held);
  if (FBInit(720, 576, 8, -1) != 0) abort();
  RcOpen(-1);
  const char* text = KeypadEntry(x, y, maxLength);
  if (text != keypadText) abort();
  size_t length = strnlen(text, kKeypadTextSize);
  if (length == kKeypadTextSize) abort();
  // A dictionary word may replace the text; anything else stays within the length.
  bool word = false;
  for (const KeypadWord& pair : KeypadDictionary) word = word || strcmp(pair.word, text) == 0;
  int32_t most = maxLength < 0 ? 0 : maxLength < 30 ? maxLength : 30;
  if (!word && static_cast<int32_t>(length) > most) abort();
  RcClose();
  FBClose();
  FuzzStopMachine();
  return 0;
}
