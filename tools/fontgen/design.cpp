#include "design.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace fontgen {
namespace {

// Targets on the grid, as coordinates: row r spans r..r+1, so ink up to row 120 ends at 121.
constexpr double kDescenderLine = 1.0;
constexpr double kBaseLine = kBaseline;
constexpr double kXHeightLine = 84.0;
constexpr double kCapLine = 121.0;
constexpr double kAscenderLine = 123.0;

using Knot = std::pair<double, double>;  // face units -> grid coordinate

double Map(const std::vector<Knot>& knots, double y) {
  size_t i = 1;
  while (i + 1 < knots.size() && y > knots[i].first) ++i;
  const Knot& a = knots[i - 1];
  const Knot& b = knots[i];
  return a.second + (y - a.first) * (b.second - a.second) / (b.first - a.first);
}

bool IsSmall(int code) { return code >= 'a' && code <= 'z'; }

// Signs drawn with many strokes in a narrow advance get thinner strokes, or they fill in.
double StemFor(int code, const DesignStyle& style) {
  switch (code) {
    case '"':
      return 3.0;
    case '#':
    case '%':
    case '@':
      return 4.5;
    case '&':
    case '*':
      return 5.5;
    case '$':
      return 6.5;
    case 'M':
    case 'W':
    case 'm':
    case 'w':
      return IsSmall(code) ? style.smallStem - 1 : style.capitalStem - 1;
    default:
      return IsSmall(code) ? style.smallStem : style.capitalStem;
  }
}

}  // namespace

struct Designer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  double xHeight = 0, capHeight = 0, ascender = 0, descender = 0;
  double roundBottom = 0, roundTop = 0;   // the O's overshoots
  double capitalStem = 0, smallStem = 0;  // face units

  FT_Outline* Load(int code) {
    if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return nullptr;
    return &face->glyph->outline;
  }

  FT_BBox Box(int code) {
    FT_BBox box{};
    if (FT_Outline* outline = Load(code)) FT_Outline_Get_BBox(outline, &box);
    return box;
  }

  // Width of the ink crossing the glyph's middle height: the stem of I or l.
  double StemOf(int code) {
    FT_Outline* outline = Load(code);
    if (!outline) return 0;
    FT_BBox box;
    FT_Outline_Get_BBox(outline, &box);
    const int width = static_cast<int>(box.xMax - box.xMin) + 2;
    std::vector<unsigned char> row(width);
    FT_Bitmap bitmap{};
    bitmap.rows = 1;
    bitmap.width = width;
    bitmap.pitch = width;
    bitmap.buffer = row.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    // Face units as pixels, the middle row of the glyph moved onto the bitmap's one row.
    const FT_Matrix toPixels = {64 << 16, 0, 0, 64 << 16};
    FT_Outline_Transform(outline, &toPixels);
    FT_Outline_Translate(outline, -box.xMin * 64, -((box.yMin + box.yMax) / 2) * 64);
    FT_Outline_Get_Bitmap(library, outline, &bitmap);
    int ink = 0;
    for (unsigned char value : row) ink += value >= 128;
    return ink;
  }
};

Designer::Designer() : impl_(new Impl) {}

Designer::~Designer() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
  delete impl_;
}

bool Designer::Open(const std::string& path) {
  if (FT_Init_FreeType(&impl_->library) ||
      FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face)) {
    std::fprintf(stderr, "fontgen: cannot open face %s\n", path.c_str());
    return false;
  }
  impl_->xHeight = impl_->Box('x').yMax;
  impl_->capHeight = impl_->Box('H').yMax;
  impl_->ascender = impl_->Box('l').yMax;
  impl_->descender = impl_->Box('p').yMin;
  impl_->roundBottom = impl_->Box('O').yMin;
  impl_->roundTop = impl_->Box('O').yMax;
  impl_->capitalStem = impl_->StemOf('I');
  impl_->smallStem = impl_->StemOf('l');
  if (impl_->xHeight <= 0 || impl_->capHeight <= impl_->xHeight ||
      impl_->ascender <= impl_->capHeight || impl_->descender >= 0 || impl_->capitalStem <= 0 ||
      impl_->smallStem <= 0) {
    std::fprintf(stderr, "fontgen: %s lacks the zones of a Latin serif face\n", path.c_str());
    return false;
  }
  return true;
}

std::string Designer::Family() const {
  const FT_Face face = impl_->face;
  std::string name = face && face->family_name ? face->family_name : "an unnamed face";
  if (face && face->style_name) name += std::string(" ") + face->style_name;
  return name;
}

Glyph Designer::Make(int code, const DesignStyle& style) {
  Impl& f = *impl_;
  Glyph glyph;
  glyph.code = code;
  const int advance = Advance(code);
  glyph.columns.assign(advance, Column{});
  if (code == '"') {
    // Two wedges set so that they stay two at 42 and 68 and at least fill two columns at
    // 28; the face's quote, squeezed to 11 columns, melts into one tick.
    for (int c : {2, 3, 4, 7, 8, 9}) {
      const bool middle = c == 3 || c == 8;
      for (int r = middle ? 95 : 104; r <= 120; ++r) glyph.columns[c][r] = 1;
    }
    return glyph;
  }
  FT_Outline* source = f.Load(code);
  if (!source || source->n_points == 0) return glyph;

  FT_BBox box;
  FT_Outline_Get_BBox(source, &box);
  const bool small = IsSmall(code);

  // Vertical zones: the glyph's own extremes snap onto the nearest zone line so that
  // overshoots land on the line rather than past it.
  std::vector<Knot> knots;
  const double tolerance = 0.04 * f.face->units_per_EM;
  auto near = [&](double value, double line) { return std::fabs(value - line) <= tolerance; };
  knots.push_back({f.descender, kDescenderLine});
  knots.push_back({0.0, kBaseLine});
  if (small || code == ':' || code == ';') knots.push_back({f.xHeight, kXHeightLine});
  if (!small) knots.push_back({f.capHeight, kCapLine});
  knots.push_back({f.ascender, kAscenderLine});
  auto snap = [&](double from, double to) {
    for (Knot& knot : knots) {
      if (knot.second == to) knot.first = from;
    }
  };
  if (near(box.yMin, 0)) snap(box.yMin, kBaseLine);
  if (near(box.yMin, f.descender)) snap(box.yMin, kDescenderLine);
  if (small || code == ':' || code == ';') {
    if (box.yMax > f.xHeight - tolerance && box.yMax < f.xHeight + 3 * tolerance) {
      snap(box.yMax, kXHeightLine);
    }
  } else if (near(box.yMax, f.capHeight)) {
    snap(box.yMax, kCapLine);
  }
  if (near(box.yMax, f.ascender)) snap(box.yMax, kAscenderLine);
  if (code == ',' || code == ';') knots.front() = {static_cast<double>(box.yMin), 20.0};
  // The dollar's bars reach just past the cap and base lines: the highest ink of the font.
  if (code == '$') {
    knots = {{static_cast<double>(box.yMin), 27.0},
             {f.roundBottom, kBaseLine},
             {f.roundTop, kCapLine},
             {static_cast<double>(box.yMax), 124.0}};
  }
  // Capitals may not descend, so the Q's tail is folded into a flat stroke on the baseline.
  if (code == 'Q') {
    knots = {{static_cast<double>(box.yMin), kBaseLine},
             {f.roundBottom, kBaseLine + 7},
             {f.roundTop, kCapLine}};
  }
  std::sort(knots.begin(), knots.end());

  // Horizontal fit: the face's side bearings scaled to the advance, at least one blank
  // column in front so that letters stay apart at every height.
  const double faceAdvance = f.face->glyph->advance.x;
  const double nominal = advance / faceAdvance;
  const double left = std::max(1.0, box.xMin * nominal);
  const double right = advance - std::max(0.0, (faceAdvance - box.xMax) * nominal);
  const double room = right - left;
  const double faceInk = box.xMax - box.xMin;
  const double stem = small ? f.smallStem : f.capitalStem;
  const double target = StemFor(code, style);
  double thicken = target - stem * room / faceInk;
  thicken = std::clamp(thicken, style.minThicken, 0.6 * room);
  const double sx = (room - thicken) / faceInk;

  // Emboldening grows the outline by the strength overall; the zone lines are pulled in
  // by half of it so that the grown strokes end on them.
  const double ys = style.thickenRows;
  std::vector<Knot> inner = knots;
  const double mid = (knots.front().second + knots.back().second) / 2;
  for (Knot& knot : inner) knot.second += knot.second < mid ? ys / 2 : -ys / 2;

  // Rendered with a margin so that what overshoots is seen, then clipped by rule.
  constexpr int kMargin = 16;
  const int width = advance + 2 * kMargin;
  const int height = kRows + 2 * kMargin;
  // Dots would come out as tall bars once squeezed; they are flattened towards the line
  // they stand on (the baseline) or hang from (x-height, the dot of i and j).
  std::vector<double> dotScale(source->n_points, 1.0);
  std::vector<double> dotAnchor(source->n_points, 0.0);
  const double dotSize = 0.16 * f.face->units_per_EM;
  for (int c = 0, first = 0; c < source->n_contours; first = source->contours[c] + 1, ++c) {
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int i = first; i <= source->contours[c]; ++i) {
      x0 = std::min(x0, double(source->points[i].x));
      x1 = std::max(x1, double(source->points[i].x));
      y0 = std::min(y0, double(source->points[i].y));
      y1 = std::max(y1, double(source->points[i].y));
    }
    if (x1 - x0 > dotSize || y1 - y0 > dotSize || (source->n_contours == 1 && code != '.')) {
      continue;
    }
    for (int i = first; i <= source->contours[c]; ++i) {
      dotScale[i] = style.dotFlatten;
      dotAnchor[i] = near(y0, 0) ? y0 : y1;
    }
  }
  auto render = [&](double strength) {
    FT_Outline outline;
    FT_Outline_New(f.library, source->n_points, source->n_contours, &outline);
    FT_Outline_Copy(source, &outline);
    for (int i = 0; i < outline.n_points; ++i) {
      FT_Vector& p = outline.points[i];
      p.y = std::lround(dotAnchor[i] + (p.y - dotAnchor[i]) * dotScale[i]);
    }
    for (int i = 0; i < outline.n_points; ++i) {
      FT_Vector& p = outline.points[i];
      p.x = std::lround(((p.x - box.xMin) * sx + left + thicken / 2) * 64);
      p.y = std::lround(Map(inner, static_cast<double>(p.y)) * 64);
    }
    FT_BBox before;
    FT_Outline_Get_BBox(&outline, &before);
    FT_Outline_EmboldenXY(&outline, std::lround(strength * 64), std::lround(ys * 64));
    FT_BBox after;
    FT_Outline_Get_BBox(&outline, &after);
    FT_Outline_Translate(
        &outline, ((before.xMin + before.xMax) - (after.xMin + after.xMax)) / 2 + kMargin * 64,
        ((before.yMin + before.yMax) - (after.yMin + after.yMax)) / 2 + kMargin * 64);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
    FT_Bitmap bitmap{};
    bitmap.rows = height;
    bitmap.width = width;
    bitmap.pitch = width;
    bitmap.buffer = pixels.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Outline_Get_Bitmap(f.library, &outline, &bitmap);
    FT_Outline_Done(f.library, &outline);
    return pixels;
  };
  const std::vector<unsigned char> bold = render(thicken);
  const std::vector<unsigned char> slim = render(std::min(thicken, style.serifThicken));
  auto inkIn = [&](const std::vector<unsigned char>& pixels, int c, int r) {
    const int row = height - 1 - (r + kMargin);
    if (row < 0 || row >= height) return false;
    return pixels[static_cast<size_t>(row) * width + c + kMargin] >= 128;
  };

  // Serifs and arm ends keep the slim width: thickened like the stems, the serifs of
  // neighbouring stems close the counters between them at small heights. A column
  // belongs to a stem where ink goes on past the serif band.
  constexpr int kBand = 8;
  std::vector<std::pair<int, int>> bands;  // first row of the band, direction into the glyph
  for (const Knot& knot : knots) {
    const int line = static_cast<int>(std::lround(knot.second));
    if (line < mid) {
      bands.push_back({line, +1});
    } else {
      bands.push_back({line - 1, -1});
    }
  }
  auto inSerifOnly = [&](int c, int r) {
    for (const auto& [edge, into] : bands) {
      const int depth = (r - edge) * into;
      if (depth < 0 || depth >= kBand) continue;
      bool stem = false;
      for (int k = kBand; k < kBand + 3; ++k) stem = stem || inkIn(bold, c, edge + into * k);
      return !stem;
    }
    return false;
  };

  const InkLimits limits = LimitsOf(code);
  for (int c = 1; c < advance; ++c) {
    for (int r = limits.lowest; r <= limits.highest; ++r) {
      glyph.columns[c][r] = inSerifOnly(c, r) ? inkIn(slim, c, r) : inkIn(bold, c, r);
    }
  }
  return glyph;
}

}  // namespace fontgen
