// Scenes: what tarvo-sim runs instead of the boot flow (--scene NAME), so that the
// widgets and drawing operations the boot flow never calls can be tried on the
// simulated receiver.
#pragma once

#include <string>

#include "sim/sim.h"

// The scene's entry, or null for a name that is none.
SimEntry SceneEntry(const std::string& name);
// "keypad pig lines", for messages.
const char* SceneNames();

// Takes over the screen as discovery does, runs the keypad entry for a text line at
// (100, 400) of at most 20 positions and prints "text <entered text>".
int KeypadScene(int argc, char** argv);
// Opens a window, moves it, resizes it and closes it, a second apart (the hide key
// works meanwhile); prints each step.
int PigScene(int argc, char** argv);
// Lines, a masked scroll window stepping from one picture to the next, a block
// moved onto itself and a blinking block.
int LinesScene(int argc, char** argv);
