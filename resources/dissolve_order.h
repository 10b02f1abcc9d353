// The order in which the screen-hide effect visits the 64 pixels of every 8 x 8 cell.
#pragma once

#include <cstdint>

inline constexpr int kDissolveCell = 8;
inline constexpr int kDissolvePasses = kDissolveCell * kDissolveCell;

// Pass i handles the pixel at column v / 8 and row v % 8 of each cell, v = DissolveOrder[i].
inline constexpr int32_t DissolveOrder[kDissolvePasses] = {
    0,  2,  11, 23, 5,  31, 33, 29, 14, 53, 59, 36, 35, 3,  49, 1,   //
    16, 19, 56, 34, 58, 32, 51, 12, 4,  52, 63, 7,  57, 50, 6,  24,  //
    43, 48, 39, 8,  20, 44, 27, 42, 10, 55, 61, 21, 17, 37, 47, 25,  //
    54, 28, 18, 46, 60, 9,  30, 38, 62, 26, 15, 13, 41, 22, 40, 45,  //
};
