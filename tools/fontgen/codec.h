// The glyph stream coding of the outline font, and the checks every generated block
// must pass before it is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

inline constexpr int kRows = 132;
inline constexpr int kBaseline = 30;
inline constexpr int kBlockSize = 9272;

using Column = std::array<uint8_t, kRows>;  // 1 = ink, row 0 at the bottom

struct Glyph {
  int code = 0;
  std::vector<Column> columns;  // exactly the advance
};

// Advance of each code in design columns; 0 where the code has no glyph.
int Advance(int code);
bool HasGlyph(int code);

// Identical neighbouring columns share one repeat byte.
std::vector<uint8_t> Encode(const Glyph& glyph);

// Decodes the stream at position; false with a reason when it breaks the coding. end gets
// the position after the stream's last byte.
bool Decode(const uint8_t* data, int size, int position, Glyph& glyph, std::string& why,
            int* end = nullptr);

// Rows and columns a glyph's ink may occupy; the font's design rules.
struct InkLimits {
  int lowest;
  int highest;
};
InkLimits LimitsOf(int code);

// Every rule of the font: coding, advances, limits, the printed streams, the block.
// Returns the list of violations, empty when the font is sound.
std::vector<std::string> Validate(const uint32_t (&index)[128], const uint8_t* data);

// Streams printed for space, hyphen and I; the font must carry exactly these.
const std::vector<uint8_t>& FixedStream(int code);

}  // namespace fontgen
