// Host pictures of the generated data, drawn the way the receiver draws it, for looking at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices of the menu
  Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
};

// Text through the font block with the receiver's sampling; returns the width.
int DrawText(Canvas& canvas, int x, int y, int height, const char* text, uint8_t colour,
             const uint32_t (&index)[128], const uint8_t* data);
void DrawDouble(Canvas& canvas, int x, int y, int width, int height, const uint8_t* image);
// Each canvas pixel becomes a zoom x zoom block, for looking at small sizes.
bool WritePng(const Canvas& canvas, const std::string& path, int zoom = 1);

}  // namespace fontgen
