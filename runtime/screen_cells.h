// Direct writes and fills with any coordinates: cells run on from
// (row, column), going on at column 1 of the next row past the last column;
// cells left of column 1, above row 1 or below the last row are dropped.
// Only the part on the screen reaches the platform, so no coordinate or
// count can overflow or cost more than the screen holds.
#pragma once
#include <stdint.h>

void FillCells(int64_t count, uint8_t ch, int64_t row, int64_t col, uint8_t attr);
void WriteCells(const uint8_t* s, int n, int64_t row, int64_t col, uint8_t attr);
