// The program's entry: one pass from start-up to hand-off.
#pragma once

// Returns 0 when the flash firmware boots on (also after "-v"), -1 when the
// start script /tmp/tvo was written (exit status 255).
int TarvoMain(int argc, char** argv);

// Puts every process-wide record back to its start value, for a second run
// in the same process.
void TarvoReset();
