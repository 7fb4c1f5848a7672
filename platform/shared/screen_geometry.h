// The rules of screen geometry that every screen model of the layer
// follows: which cells are on the screen, the window a request gives,
// where console writes wrap and scroll, and which cells of a direct write
// or fill are kept. Rows and columns count from 1.
#pragma once
#include <stdint.h>

struct ScreenArea {
  int left, top, right, bottom;
};

inline bool CellOnScreen(int cols, int rows, int row, int col) {
  return row >= 1 && row <= rows && col >= 1 && col <= cols;
}

// The window a request gives, its edges brought onto the screen; false
// (and no window) when nothing of it is left.
inline bool WindowOnScreen(int cols, int rows, int left, int top, int right, int bottom,
                           ScreenArea* out) {
  left = left < 1 ? 1 : left;
  top = top < 1 ? 1 : top;
  right = right > cols ? cols : right;
  bottom = bottom > rows ? rows : bottom;
  if (left > right || top > bottom) return false;
  *out = ScreenArea{left, top, right, bottom};
  return true;
}

// Console writes wrap and scroll inside the window while the cursor is in
// it, and inside the whole screen otherwise.
inline ScreenArea CursorArea(const ScreenArea& w, int cols, int rows, int row, int col) {
  if (row >= w.top && row <= w.bottom && col >= w.left && col <= w.right) return w;
  return ScreenArea{1, 1, cols, rows};
}

// A direct write or fill of n cells from (row, col) stays on its row; the
// cells left or right of the screen, or on a row that is not on it, are
// dropped. The kept cells are the run's [first, first + count); false when
// none is kept.
inline bool RunOnRow(int cols, int rows, int row, int col, int n, int* first, int* count) {
  if (row < 1 || row > rows || n <= 0) return false;
  int64_t from = col < 1 ? 1 - static_cast<int64_t>(col) : 0;
  int64_t last = static_cast<int64_t>(cols) - col;  // the last index on the row
  if (last > n - 1) last = n - 1;
  if (from > last) return false;
  *first = static_cast<int>(from);
  *count = static_cast<int>(last - from + 1);
  return true;
}
