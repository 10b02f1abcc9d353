// The program's own snprintf. The receivers' processor has no floating-point
// unit, and the C library's printf carries floating-point code for %f and its
// kin; with this one, the receiver binary links no printf at all.
//
// Behaves as snprintf for the conversions the program uses: d i u x X c s and
// %%, with the flags - 0 + space #, a width and a precision (each may be *),
// and the sizes hh h l ll z j t. Anything else (%f, %p, %n ...) is copied to
// the output as it stands and takes no argument; the test tarvo_formats keeps
// such formats out of the program.
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes at most size bytes, terminator included, and terminates whenever
// size is not 0; returns the length of the whole text, as snprintf does.
int FormatText(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int FormatTextV(char* out, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
