// Test access to the simulated picture-in-graphics device "/dev/dbox/pig0" of the
// running machine.
#pragma once

#include <cstdint>

// Called at each request the device receives, before it answers: lets a test look
// at the rest of the machine (the screen, say) at that moment.
using SimPigObserver = void (*)(uint32_t request, long value);
void SimPigObserve(SimPigObserver observer);
