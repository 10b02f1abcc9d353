// The hand-off: the start script /tmp/tvo that changes root into the chosen
// image and starts the image's own init.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/preflight.h"

// For an entry other than flash: checks that the image can start, shows the
// boot picture unless it is switched off, closes the remote control and writes
// /tmp/tvo. True when the script is in place (the program then exits with
// 255); false when it could not be written whole, or when the image cannot
// start: then the reason goes to standard error and /tmp/tarvo.log, and no
// picture shows.
bool HandOff(int32_t index);

// Whether the image of entry index (not flash) can start: the pre-flight on the
// folder the start script would change root into, for this model. The menu asks
// it for the rows it shows; the hand-off asks again, as media can change.
bool EntryCanStart(int32_t index, char* reason, size_t reasonSize,
                   PreflightFailure* failure = nullptr);
