// What the simulated TV showed at the program's last sleep: shots taken in
// memory only, so a test can look at a screen the program has since cleared.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim.h"

// Turns shots on in options (into a folder below root that is never written).
void CaptureScreens(SimOptions* options, const std::string& root);

// The palette index at (x, y) of the last shot; 0 before any.
uint8_t ShownIndex(int x, int y);
// Shots taken in this run.
int ShownScreens();
