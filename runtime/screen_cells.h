// Direct writes and fills with any coordinates: cells run right from
// (row, column) and stay on that row; cells left of column 1, past the
// last column, or on a row above or below the screen are dropped.
// Only the part on the screen reaches the platform, so no coordinate or
// count can overflow or cost more than the screen holds.
#pragma once
#include <stdint.h>

void FillCells(int64_t count, uint8_t ch, int64_t row, int64_t col, uint8_t attr);
void WriteCells(const uint8_t* s, int n, int64_t row, int64_t col, uint8_t attr);
