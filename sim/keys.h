// The remote's buttons by name, shared by the files of sim/.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim.h"

// A code as the log prints it: "0x5c0f".
std::string SimKeyCodeText(uint16_t code);
// What --keys accepts, for messages and --help.
std::string SimKeysAccepted();
