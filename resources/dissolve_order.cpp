// The dissolve order seen from the cell, kept only to hold DissolveOrder to it.
#include "resources/dissolve_order.h"

namespace {

// The pass that handles each pixel of a cell: rows from the top, columns from the left.
constexpr int32_t kPassOfCellPixel[kDissolveCell][kDissolveCell] = {
    {0, 35, 16, 31, 21, 62, 33, 18},   //
    {15, 53, 44, 47, 6, 60, 14, 28},   //
    {1, 40, 50, 57, 19, 39, 29, 20},   //
    {13, 2, 17, 38, 12, 32, 22, 10},   //
    {24, 23, 36, 49, 11, 37, 25, 52},  //
    {4, 59, 43, 7, 45, 63, 9, 42},     //
    {30, 8, 61, 54, 55, 51, 48, 56},   //
    {27, 58, 3, 5, 34, 46, 41, 26},    //
};

constexpr bool IsPermutation() {
  bool seen[kDissolvePasses] = {};
  for (int32_t v : DissolveOrder) {
    if (v < 0 || v >= kDissolvePasses || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

constexpr bool AgreesWithTheCellTable() {
  for (int pass = 0; pass < kDissolvePasses; pass++) {
    int32_t v = DissolveOrder[pass];
    if (kPassOfCellPixel[v % kDissolveCell][v / kDissolveCell] != pass) return false;
  }
  return true;
}

static_assert(IsPermutation(), "DissolveOrder must visit each pixel of a cell exactly once");
static_assert(AgreesWithTheCellTable(), "DissolveOrder and the cell table need resyncing");

}  // namespace
