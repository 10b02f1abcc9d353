/*
 * Fits every glyph's stream into the font block, merging columns only as far as needed. Pack first
 * simplifies each glyph without a fixed stream at a near-zero weight, so only equal neighbouring
 * columns merge, and lays the streams out. If that overflows, it doubles the weight from 1 until
 * the layout fits, then bisects between the last weight that failed and the first that fitted.
 * Simplify picks the column groups by dynamic programming, and Layout writes the streams and their
 * offsets.
 */
#include "pack.h"

#include <algorithm>
#include <cstdio>

namespace fontgen {
namespace {

// Counts runs of set rows, each starting at a set row whose lower neighbour is clear: rows 3 to 5
// and row 10 give 2.
int RunCount(const Column& column) {
  int runs = 0;
  for (int r = 0; r < kRows; ++r) runs += column[r] && (r == 0 || !column[r - 1]);
  return runs;
}

// Replaces groups of neighbouring columns by one column each, the per-row majority,
// choosing the groups that minimise mismatched pixels + weight * stream bytes.
Glyph Simplify(const Glyph& glyph, double weight) {
  const int count = static_cast<int>(glyph.columns.size());
  // best[j] is the least cost of the first j columns, and from[j] is where their last group
  // starts; pattern is indexed by group length, so a group spans at most 63 columns.
  std::vector<double> best(count + 1, 1e300);
  std::vector<int> from(count + 1, 0);
  std::vector<std::vector<Column>> pattern(count, std::vector<Column>(64));
  best[0] = 0;
  for (int i = 0; i < count; ++i) {
    int ink[kRows] = {};
    for (int j = i + 1; j <= count && j - i <= 63; ++j) {
      for (int r = 0; r < kRows; ++r) ink[r] += glyph.columns[j - 1][r];
      const int length = j - i;
      Column merged{};
      int error = 0;
      for (int r = 0; r < kRows; ++r) {
        // The leading blank column keeps letters apart; it never takes ink.
        merged[r] = i > 0 && 2 * ink[r] > length;
        // A set row costs its blank pixels and a clear row its inked ones: 2 inked of 3 columns
        // sets the row (4 > 3) at error 1, while 2 of 4 leaves it clear at error 2.
        error += merged[r] ? length - ink[r] : ink[r];
      }
      pattern[i][length] = merged;
      // A group is charged 1 + 2 per run however many columns it spans, so equal neighbours cost
      // less as one group.
      const double cost = best[i] + error + weight * (1 + 2 * RunCount(merged));
      if (cost < best[j]) {
        best[j] = cost;
        from[j] = i;
      }
    }
  }
  Glyph out = glyph;
  // Walks the group boundaries back from the end and gives every column of a group the group's
  // pattern, so the glyph keeps its column count; an empty glyph comes back unchanged.
  for (int j = count; j > 0; j = from[j]) {
    const int i = from[j];
    for (int c = i; c < j; ++c) out.columns[c] = pattern[i][j - i];
  }
  return out;
}

int Layout(const std::vector<Glyph>& glyphs, uint32_t (&index)[128], std::vector<uint8_t>& data) {
  data.assign(kBlockSize, 0);
  std::fill(std::begin(index), std::end(index), 0u);
  int position = 1;  // 0 stands for "no glyph" in the index
  for (const Glyph& glyph : glyphs) {
    const std::vector<uint8_t>& fixed = FixedStream(glyph.code);
    const std::vector<uint8_t> stream = fixed.empty() ? Encode(glyph) : fixed;
    // On overflow it returns -1 with index and data partly filled.
    if (position + static_cast<int>(stream.size()) > kBlockSize) return -1;
    index[glyph.code] = static_cast<uint32_t>(position);
    std::copy(stream.begin(), stream.end(), data.begin() + position);
    position += static_cast<int>(stream.size());
  }
  // This is set after the loop, so the backquote takes the double quote's offset, or 0 when there
  // is none.
  index['`'] = index['"'];
  return position;
}

}  // namespace

int Pack(std::vector<Glyph>& glyphs, uint32_t (&index)[128], std::vector<uint8_t>& data) {
  std::vector<Glyph> trial = glyphs;
  // Only the weight's sign of life matters at first: equal columns merge for free.
  double low = 1e-6;
  for (Glyph& glyph : trial) {
    if (FixedStream(glyph.code).empty()) glyph = Simplify(glyph, low);
  }
  int used = Layout(trial, index, data);
  if (used < 0) {
    double high = 1;
    // Doubles the weight until the layout fits, and gives up past 1e6 with glyphs left as passed
    // in.
    for (;;) {
      trial = glyphs;
      for (Glyph& glyph : trial) {
        if (FixedStream(glyph.code).empty()) glyph = Simplify(glyph, high);
      }
      if (Layout(trial, index, data) >= 0) break;
      low = high;
      high *= 2;
      if (high > 1e6) return -1;
    }
    // Bisects to within 0.01, always keeping high at a weight that fitted.
    while (high - low > 0.01) {
      const double mid = (low + high) / 2;
      trial = glyphs;
      for (Glyph& glyph : trial) {
        if (FixedStream(glyph.code).empty()) glyph = Simplify(glyph, mid);
      }
      (Layout(trial, index, data) >= 0 ? high : low) = mid;
    }
    // The last bisection step may have failed and left index and data partial, so the layout is
    // redone at high.
    trial = glyphs;
    for (Glyph& glyph : trial) {
      if (FixedStream(glyph.code).empty()) glyph = Simplify(glyph, high);
    }
    std::printf("fontgen: columns merged with weight %.2f to fit the block\n", high);
    used = Layout(trial, index, data);
  }
  glyphs = trial;
  return used;
}

}  // namespace fontgen
