// The screen-hide effect: the display dissolves away until the hide key comes again.
#pragma once

// Runs with inputState.inputMode at kInputModeHiding, set by its caller.
// Returns with the display back and pendingKey at RC_NONE.
void FBHideScreen();
