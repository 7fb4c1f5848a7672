/*
 * Both calls ask CellsFromStart how many cells from the start fit on the current screen, and hand
 * the platform that many, or make no platform call when none do.
 */
#include "runtime/screen_cells.h"

#include "platform/platform.h"
#include "platform/shared/screen_geometry.h"

void FillCells(int64_t count, uint8_t ch, int64_t row, int64_t col, uint8_t attr) {
  int n = CellsFromStart(PlatScreenWidth(), PlatScreenHeight(), row, col, count);
  if (n > 0) PlatFill(n, ch, static_cast<int>(row), static_cast<int>(col), attr);
}

void WriteCells(const uint8_t* text, int len, int64_t row, int64_t col, uint8_t attr) {
  int n = CellsFromStart(PlatScreenWidth(), PlatScreenHeight(), row, col, len);
  if (n > 0) PlatDirectWrite(text, n, static_cast<int>(row), static_cast<int>(col), attr);
}
