// Lays the glyph streams out in the font block.
#pragma once

#include <cstdint>
#include <vector>

#include "codec.h"

namespace fontgen {

// Fits the streams of glyphs (one per code with a glyph, the backquote left out) into
// data: position 0 left unused, the backquote sharing the double quote's stream. Where the
// plain coding does not fit, neighbouring columns that differ least are merged, the
// printed streams excepted. Returns the bytes used, or -1 when nothing fits.
int Pack(std::vector<Glyph>& glyphs, uint32_t (&index)[128], std::vector<uint8_t>& data);

}  // namespace fontgen
