#include "fb/hide.h"

#include "input/rc.h"

// Placeholder until the dissolve lands: the display is never taken away.
void FBHideScreen() { inputState.pendingKey = RC_NONE; }
