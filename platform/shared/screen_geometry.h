// The rules of screen geometry that every screen model of the layer
// follows: which cells are on the screen, the window a request gives,
// where console writes wrap and scroll, and which cells a direct write or
// fill reaches. Rows and columns count from 1.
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

// A direct write or fill of n cells from (row, col) runs right and goes on
// at column 1 of the next row past the right edge, as cells lie in the PC's
// video memory; it stops at the screen's last cell and never scrolls. A
// start off the screen (row or column 0, or past the last) writes nothing.
// The number of cells written, 0 when none; never more than the screen
// holds, whatever the coordinates and n.
inline int CellsFromStart(int64_t cols, int64_t rows, int64_t row, int64_t col, int64_t n) {
  if (n <= 0 || row < 1 || row > rows || col < 1 || col > cols) return 0;
  int64_t room = (rows - row) * cols + (cols - col + 1);
  return static_cast<int>(n < room ? n : room);
}
