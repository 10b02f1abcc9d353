// Terminal keyboard input, a second key source beside the remote control.
#pragma once

#include <cstdint>

// Standard input while terminal input is on, -1 while it is off.
extern int32_t kbFd;

// Puts the terminal settings back if terminal input was switched on.
void KbRestore();
