// tarvo-config: the configuration file shown as tarvo reads it, changed one
// setting at a time without an editor, and repaired, on the receiver or on a
// copy of the file on a PC. Every write is ConfigReplace's, whole or not at all.
#pragma once

// The program's entry. Returns 0 when done, 1 when a value or the file was
// refused or the file could not be written (nothing changed), 2 on bad usage.
int TarvoConfigMain(int argc, char** argv, const char* version);
