#include "runtime/screen_cells.h"

#include "platform/platform.h"

namespace {

struct Span {
  int row, col;  // on the screen
  int64_t skip;  // cells dropped before it
  int count;     // cells on the screen
};

// The part of a run of count cells from (row, col) that lies on the screen:
// the run stays on its row, and cells left or right of the screen, or on a
// row that is not on it, are dropped.
bool ClipSpan(int64_t row, int64_t col, int64_t count, Span* out) {
  const int64_t w = PlatScreenWidth(), h = PlatScreenHeight();
  if (count <= 0 || row < 1 || row > h || col > w) return false;
  int64_t skip = col < 1 ? 1 - col : 0;
  if (skip >= count) return false;
  col += skip;
  count -= skip;
  if (count > w - col + 1) count = w - col + 1;
  out->row = static_cast<int>(row);
  out->col = static_cast<int>(col);
  out->skip = skip;
  out->count = static_cast<int>(count);
  return true;
}

}  // namespace

void FillCells(int64_t count, uint8_t ch, int64_t row, int64_t col, uint8_t attr) {
  Span s;
  if (ClipSpan(row, col, count, &s)) PlatFill(s.count, ch, s.row, s.col, attr);
}

void WriteCells(const uint8_t* text, int n, int64_t row, int64_t col, uint8_t attr) {
  Span s;
  if (ClipSpan(row, col, n, &s)) PlatDirectWrite(text + s.skip, s.count, s.row, s.col, attr);
}
