#include "input/rc.h"

InputState inputState = {238, 238, 0, 0};

void InputStateReset() { inputState = {238, 238, 0, 0}; }

// The remote control arrives with its own driver code; until then the boot
// runs without one.
int RcOpen(int) { return -1; }
void RcClose() {}
