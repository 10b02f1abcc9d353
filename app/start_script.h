// The hand-off: the start script /tmp/tvo that changes root into the chosen
// image and starts the image's own init.
#pragma once

#include <cstdint>

// For an entry other than flash: checks that the image can start, shows the
// boot picture unless it is switched off, closes the remote control and writes
// /tmp/tvo. True when the script is in place (the program then exits with
// 255); false when it could not be written whole, or when the image cannot
// start: then the reason goes to standard error and /tmp/tarvo.log, and no
// picture shows.
bool HandOff(int32_t index);
