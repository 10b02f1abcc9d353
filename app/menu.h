// The selection menu: the entries as a scrolling list of six rows, moved with
// the remote control; OK or green boots the highlighted entry, six seconds
// without a key boot it too.
#pragma once

#include <cstdint>

// Runs on the screen discovery took over and gives it back when done, except
// when the configuration switches the menu off: then the default entry is
// returned 0.3 s later and the screen stays as it is, unless a key came in that
// time, which brings the menu up as if it were on (the key itself does
// nothing). Returns the selected index; green also sets skipPicture. Yellow
// opens the settings page, which saves to configPath (no path: it cannot).
int32_t RunMenu(const char* configPath = "");
