#include "banner.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fontgen {
namespace {

constexpr const char* kName = "TARVO";
constexpr int kLetterTop = 10;   // first row of the first letter cell
constexpr int kLetterCell = 43;  // rows per letter
constexpr int kCapRows = 33;     // cap height of the name
constexpr int kPanelTop = 233;   // the menu puts a black line just above and a label in it
constexpr double kPi = 3.14159265358979;

struct Layer {
  std::vector<double> value = std::vector<double>(kBannerWidth * kBannerHeight, 0);
  double& at(int x, int y) { return value[y * kBannerWidth + x]; }
};

void Blend(Layer& picture, int x, int y, double colour, double alpha) {
  if (x < 0 || x >= kBannerWidth || y < 0 || y >= kBannerHeight || alpha <= 0) return;
  double& v = picture.at(x, y);
  v = v * (1 - alpha) + colour * alpha;
}

// A brushed bar, lit from the top left, with a bevelled edge.
void PaintBar(Layer& picture) {
  for (int y = 0; y < kBannerHeight; ++y) {
    for (int x = 0; x < kBannerWidth; ++x) {
      const double across = std::sin(kPi * (x + 0.5) / kBannerWidth);
      const double down = 1.0 - 0.25 * y / kBannerHeight;
      const double grain = ((x * 7 + y * 13) % 5) * 1.2;
      picture.at(x, y) = (44 + 58 * across) * down + grain;
    }
  }
  for (int y = 0; y < kBannerHeight; ++y) {
    picture.at(0, y) = 150;
    picture.at(1, y) = 112;
    picture.at(kBannerWidth - 2, y) = 40;
    picture.at(kBannerWidth - 1, y) = 22;
  }
  for (int x = 1; x < kBannerWidth - 1; ++x) {
    picture.at(x, 0) = 160;
    picture.at(x, 1) = 120;
    picture.at(x, kBannerHeight - 1) = 22;
  }
}

// A recessed plate for the medium label the menu writes in light grey.
void PaintPanel(Layer& picture) {
  const int left = 3;
  const int right = kBannerWidth - 4;
  const int bottom = kBannerHeight - 4;
  for (int y = kPanelTop; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      double v = 30 + 8.0 * (y - kPanelTop) / (bottom - kPanelTop);
      if (y == kPanelTop || x == left) v = 18;
      if (y == bottom || x == right) v = 96;
      picture.at(x, y) = v;
    }
  }
}

void PaintLetter(Layer& picture, FT_Face face, char letter, int cellTop) {
  if (FT_Load_Char(face, letter, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return;
  FT_Outline_EmboldenXY(&face->glyph->outline, 112, 48);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) return;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  const int w = static_cast<int>(bitmap.width);
  const int h = static_cast<int>(bitmap.rows);
  const int left = (kBannerWidth - w) / 2;
  const int baseline = cellTop + (kLetterCell + kCapRows) / 2;
  const int top = baseline - face->glyph->bitmap_top;
  auto alpha = [&](int x, int y) { return bitmap.buffer[y * bitmap.pitch + x] / 255.0; };
  // Shadow down and right, then the face with a light top edge fading down.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Blend(picture, left + x + 1, top + y + 1, 16, 0.85 * alpha(x, y));
  }
  for (int y = 0; y < h; ++y) {
    const double shade = 250 - 70.0 * y / std::max(1, h - 1);
    for (int x = 0; x < w; ++x) Blend(picture, left + x, top + y, shade, alpha(x, y));
  }
}

}  // namespace

std::vector<uint8_t> MakeBanner(const std::string& facePath) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library)) return {};
  if (FT_New_Face(library, facePath.c_str(), 0, &face)) {
    FT_Done_FreeType(library);
    return {};
  }
  // Condensed capitals, like the menu's typeface: the em half as wide as it is high.
  FT_BBox capital{};
  if (!FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE)) {
    FT_Outline_Get_CBox(&face->glyph->outline, &capital);
  }
  Layer picture;
  const bool sized = capital.yMax > 0;
  if (sized) {
    const double em = kCapRows * face->units_per_EM / static_cast<double>(capital.yMax);
    FT_Set_Char_Size(face, std::lround(em * 64 * 0.5), std::lround(em * 64), 72, 72);
    PaintBar(picture);
    for (int i = 0; kName[i]; ++i) {
      PaintLetter(picture, face, kName[i], kLetterTop + i * kLetterCell);
    }
    PaintPanel(picture);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!sized) return {};
  std::vector<uint8_t> out(picture.value.size());
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<uint8_t>(std::clamp(std::lround(picture.value[i]), 16L, 254L));
  }
  return out;
}

}  // namespace fontgen
