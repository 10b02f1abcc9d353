// Reading and cleaning the text lines the program reads from files.
#pragma once

#include <cstddef>

struct SysFile;

// Ends the text at its first byte of value 10 or less (carriage return 13
// stays). Returns the length measured before the change.
size_t StripControl(char* text);

// Reads one line into buffer, keeping at most size - 1 bytes before the line
// feed and skipping the rest of the line, the line feed included. Returns
// false at end of file when no byte was left to read. *ended, when given,
// says whether a line feed ended the line (not the end of the file).
bool ReadTextLine(SysFile* file, char* buffer, size_t size, bool* ended = nullptr);

// Copies text into a field of the given capacity in characters (the field
// holds capacity + 1 bytes), cutting what does not fit.
void CopyField(char* field, size_t capacity, const char* text);
