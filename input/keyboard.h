// Terminal keyboard input, a second key source beside the remote control.
#pragma once

#include <cstdint>

// Standard input while terminal input is on, -1 while it is off.
extern int32_t kbFd;

// Start values: terminal input off.
void KbReset();

// Switches standard input to raw bytes and terminal input on; leaves it off when
// standard input is no terminal.
void KbOpen();
// One read of what the terminal holds; its last key byte sets pendingKey, Ctrl-C
// raises quitRequest, q runs the screen-hide effect when a remote is open to end it.
void KbPoll();
// The arrow key for an escape sequence's final byte, or 0 for none.
int32_t KbEscapeKey(int32_t finalByte);
// Puts the terminal settings back if terminal input was switched on.
void KbRestore();
