// Turns a serif face into glyphs on the 132-row design grid: each glyph squeezed to its
// advance, the face's vertical zones mapped onto the grid's, strokes thickened so they
// survive the sampling at small heights, and what still overshoots clipped.
#pragma once

#include <string>

#include "codec.h"

namespace fontgen {

struct DesignStyle {
  double capitalStem = 9.0;   // design columns of a capital's stem, as the printed I
  double smallStem = 8.0;     // lower case
  double minThicken = 1.5;    // columns every glyph gains at least
  double thickenRows = 2.5;   // rows added to every horizontal stroke
  double serifThicken = 0.5;  // columns serifs gain, short so that they do not meet
  double dotFlatten = 0.6;    // height kept of a dot
};

class Designer {
 public:
  Designer();
  ~Designer();
  Designer(const Designer&) = delete;
  Designer& operator=(const Designer&) = delete;

  // False with a message on stderr when the face cannot be used.
  bool Open(const std::string& path);
  Glyph Make(int code, const DesignStyle& style);
  std::string Family() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace fontgen
