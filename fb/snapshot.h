// The screen and its palette as an XPM picture.
#pragma once

#include <cstdint>

// Writes what the screen shows to "/var/tmp/screen.xpm", recreating it: the palette
// indices 0 to highestColor as colours, one or two characters per pixel. 0 when the
// whole file was written and closed; -1 when the screen is not ready (nothing is
// written then), the file cannot be created, or any write, flush or close fails (what
// was written stays).
int32_t FBSnapshot();
