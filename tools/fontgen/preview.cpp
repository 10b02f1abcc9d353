/*
 * Renders the packed font block and images onto a canvas of palette indices and saves it as an RGB
 * PNG. DrawText decodes each glyph from its offset in the index and samples it down to the
 * requested height. DrawDouble enlarges an image by two, and WritePng maps the menu's palette
 * indices to colours, optionally enlarging every pixel.
 */
#include "preview.h"

#include <png.h>

#include <cstdio>

#include "codec.h"

namespace fontgen {

int DrawText(Canvas& canvas, int x, int y, int height, const char* text, uint8_t colour,
             const uint32_t (&index)[128], const uint8_t* data) {
  uint8_t mask[kRows] = {};
  // mask keeps height rows of the kRows grid, spread evenly: a height of half kRows keeps every
  // second row. The same mask thins the columns, so width scales with height.
  for (int k = 0; k < height && k < kRows; ++k) mask[k * kRows / height] = 1;
  // Taller text keeps every row and is not stretched, so the glyph sits at the bottom of the box.
  if (height > kRows) {
    for (uint8_t& flag : mask) flag = 1;
  }
  int pen = x;
  for (const char* p = text; *p; ++p) {
    const int code = static_cast<unsigned char>(*p);
    // A code without a glyph, or whose stream does not decode, is skipped and adds no width.
    if (code > 127 || !index[code]) continue;
    Glyph glyph;
    std::string why;
    if (!Decode(data, kBlockSize, static_cast<int>(index[code]), glyph, why)) continue;
    for (size_t c = 0; c < glyph.columns.size() && c < size_t(kRows); ++c) {
      if (!mask[c]) continue;
      // Kept rows are drawn upward from the box's bottom line, with grid row 0 lowest.
      int row = y + height - 1;
      for (int r = 0; r < kRows; ++r) {
        if (!mask[r]) continue;
        if (glyph.columns[c][r] && pen >= 0 && pen < canvas.width && row >= 0 &&
            row < canvas.height) {
          canvas.pixels[size_t(row) * canvas.width + pen] = colour;
        }
        --row;
      }
      // The pen moves on for every kept column, even where its pixels are clipped off the canvas.
      ++pen;
    }
  }
  return pen - x;
}

void DrawDouble(Canvas& canvas, int x, int y, int width, int height, const uint8_t* image) {
  for (int i = 0; i < 2 * height; ++i) {
    for (int j = 0; j < 2 * width; ++j) {
      const int px = x + j;
      const int py = y + i;
      // Each source pixel fills a 2 x 2 block, and value 0 is left undrawn.
      const uint8_t value = image[(i / 2) * width + j / 2];
      if (value && px >= 0 && px < canvas.width && py >= 0 && py < canvas.height) {
        canvas.pixels[size_t(py) * canvas.width + px] = value;
      }
    }
  }
}

bool WritePng(const Canvas& canvas, const std::string& path, int zoom) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where the file is closed and false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, canvas.width * zoom, canvas.height * zoom, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The menu's palette: fixed colours, blue, green, and the grey ramp from 16.
  static const uint8_t kFixed[6][3] = {{0, 0, 0},     {0, 0, 0},     {210, 210, 210},
                                       {240, 50, 80}, {40, 50, 240}, {40, 90, 40}};
  std::vector<uint8_t> row(size_t(canvas.width) * zoom * 3);
  for (int y = 0; y < canvas.height * zoom; ++y) {
    for (int x = 0; x < canvas.width * zoom; ++x) {
      const uint8_t value = canvas.pixels[size_t(y / zoom) * canvas.width + x / zoom];
      for (int k = 0; k < 3; ++k) {
        // Indices below 6 take kFixed, 6 to 15 are black, and from 16 an index is its own grey
        // level, so 200 gives (200, 200, 200).
        row[size_t(x) * 3 + k] = value < 6 ? kFixed[value][k] : value < 16 ? 0 : value;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}

}  // namespace fontgen
