#include "runtime/screen_cells.h"

#include "platform/platform.h"

namespace {

struct Span {
  int row, col;   // on the screen
  int64_t skip;   // cells dropped before it
  int count;      // cells on the screen
};

bool ClipSpan(int64_t row, int64_t col, int64_t count, Span* out) {
  const int64_t w = PlatScreenWidth(), h = PlatScreenHeight();
  if (count <= 0 || w <= 0 || h <= 0) return false;
  int64_t skip = 0;
  if (col < 1) {
    int64_t d = 1 - col;
    if (d >= count) return false;
    skip += d;
    count -= d;
    col = 1;
  }
  if (col > w) {
    row += (col - 1) / w;
    col = (col - 1) % w + 1;
  }
  if (row > h) return false;
  if (row < 1) {
    int64_t d = (1 - row) * w - (col - 1);
    if (d >= count) return false;
    skip += d;
    count -= d;
    row = 1;
    col = 1;
  }
  int64_t room = (h - row) * w + (w - col + 1);
  if (count > room) count = room;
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
