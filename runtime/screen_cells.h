// Direct writes and fills with any coordinates, by the screen models' own
// rule (CellsFromStart): from a start on the screen the cells run on at
// column 1 of the next row and stop at the screen's end; a start off the
// screen writes nothing. Only what lands on the screen reaches the
// platform, so no coordinate or count can overflow or cost more than the
// screen holds.
#pragma once
#include <stdint.h>

void FillCells(int64_t count, uint8_t ch, int64_t row, int64_t col, uint8_t attr);
void WriteCells(const uint8_t* s, int n, int64_t row, int64_t col, uint8_t attr);
