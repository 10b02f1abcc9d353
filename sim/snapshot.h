// tarvo-sim --snapshot-at: the program's screen snapshot, taken as if it had asked.
#pragma once

// Called at every sleep of the program: at the first one at or after the time asked
// for while the screen is taken over, calls the hook and logs "snapshot <result>".
void SimSnapshotOnSleep();
