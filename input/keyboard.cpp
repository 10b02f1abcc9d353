#include "input/keyboard.h"

// Placeholder until terminal input lands: it is never switched on.
int32_t kbFd = -1;

void KbRestore() {}
