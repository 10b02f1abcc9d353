// The logical key codes every key source (remote control, terminal) delivers.
#pragma once

#include <cstdint>

// Plain integers: InputState keeps them in 16-bit words, and the second remote
// code form passes unnamed values 25 to 30 and 32 to 63 through as well.
enum RcKey : int32_t {
  RC_0 = 0,
  RC_1 = 1,
  RC_2 = 2,
  RC_3 = 3,
  RC_4 = 4,
  RC_5 = 5,
  RC_6 = 6,
  RC_7 = 7,
  RC_8 = 8,
  RC_9 = 9,
  RC_RIGHT = 10,
  RC_LEFT = 11,
  RC_UP = 12,
  RC_DOWN = 13,
  RC_OK = 14,
  RC_HIDE = 15,  // hide-screen toggle
  RC_KEY16 = 16,
  RC_GREEN = 17,
  RC_YELLOW = 18,
  RC_RED = 19,
  RC_BLUE = 20,
  RC_PLUS = 21,
  RC_MINUS = 22,
  RC_HELP = 23,
  RC_KEY24 = 24,
  RC_QUIT = 31,
  RC_KEY83 = 83,
  RC_KEY84 = 84,
  RC_NONE = 238,     // no key
  RC_TIMEOUT = 254,  // WaitKey's time ran out; never from a key source
  RC_IDLE = 255,     // pendingKey while WaitKey has seen nothing yet
};
