// Screenshots of the simulated TV, taken when the program sleeps.
#pragma once

// Called at every sleep of the program: with shots asked for and a writer
// installed (SimSetShotWriter), writes one when the picture on the TV differs
// from the last shot, and logs it.
void SimShotOnSleep();
