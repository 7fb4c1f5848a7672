// The cursor and window of a screen model and the rules by which console
// writes, cursor placement, windows and clears move them, for both screen
// models. What a rule does to the cells and to redirected output each
// model does itself, through the model object it passes in:
//
//   void Put(int row, int col, const uint8_t* s, int n, uint8_t attr);
//       n glyphs from (row, col), all on that row
//   void Code(uint8_t c);
//       a code that acts (CR, LF, backspace, bell), before it acts
//   void ScrollUp(const ScreenArea& a, uint8_t attr);
//       the area one row up, its new bottom row blank in attr
//   void MovedDown();
//       the cursor went one row down without a scroll
#pragma once
#include <stdint.h>
#include <string.h>

#include "platform/shared/screen_geometry.h"

struct ScreenCursor {
  int cols = 80, rows = 25;
  int row = 1, col = 1;
  ScreenArea window = {1, 1, 80, 25};

  // A screen of the size, its whole as the window, the cursor top left.
  void Reset(int c, int r) {
    cols = c;
    rows = r;
    window = ScreenArea{1, 1, c, r};
    row = col = 1;
  }
  // Where console writes wrap and scroll from the cursor's place.
  ScreenArea WriteArea() const { return CursorArea(window, cols, rows, row, col); }
  // A place off the screen leaves the cursor where it is (false).
  bool Place(int c, int r) {
    if (!CellOnScreen(cols, rows, r, c)) return false;
    row = r;
    col = c;
    return true;
  }
  // The window brought onto the screen, the cursor at its top left; false
  // and no change when nothing of it is on the screen.
  bool SetWindow(int left, int top, int right, int bottom) {
    if (!WindowOnScreen(cols, rows, left, top, right, bottom, &window)) return false;
    Home();
    return true;
  }
  void Home() {
    row = window.top;
    col = window.left;
  }
  // The cells from the cursor to the right edge of its write area.
  int ToEndOfLine() const { return WriteArea().right - col + 1; }
};

// The codes that act in a console write; every other code, 0 included, is
// shown as its glyph.
[[gnu::always_inline]] inline bool ActsInConsoleWrite(uint8_t c) {
  return c < 14 && ((1u << c) & (1u << 13 | 1u << 10 | 1u << 8 | 1u << 7)) != 0;
}

template <class Model>
void ConsoleLineFeed(ScreenCursor& cur, Model& m, const ScreenArea& a, uint8_t attr) {
  if (cur.row == a.bottom) {
    m.ScrollUp(a, attr);
  } else if (cur.row < cur.rows) {
    cur.row++;
    m.MovedDown();
  }
}

// How many glyphs from the cursor go onto its row before the next wrap:
// to the write area's right edge, or, for a cursor left of the window on
// one of its rows, up to the window, where the write area becomes the
// window.
inline int GlyphRoom(const ScreenCursor& cur, const ScreenArea& a) {
  int room = a.right - cur.col + 1;
  const ScreenArea& w = cur.window;
  if (cur.row >= w.top && cur.row <= w.bottom && cur.col < w.left && w.left - cur.col < room)
    room = w.left - cur.col;
  return room;
}

// Glyphs at the cursor, which moves on; past the write area's right edge
// they go on at its left edge one row down (scrolling at its bottom).
template <class Model>
void ConsoleGlyphs(ScreenCursor& cur, Model& m, const uint8_t* s, int n, uint8_t attr) {
  while (n > 0) {
    const ScreenArea a = cur.WriteArea();
    int k = GlyphRoom(cur, a);
    if (k > n) k = n;
    m.Put(cur.row, cur.col, s, k, attr);
    s += k;
    n -= k;
    cur.col += k;
    if (cur.col > a.right) {
      cur.col = a.left;
      ConsoleLineFeed(cur, m, a, attr);
    }
  }
}

// A console write: carriage return to the write area's left edge, line
// feed one row down (or a scroll), backspace one column left but not past
// the left edge, bell; runs of the other codes through ConsoleGlyphs.
template <class Model>
void ConsoleWrite(ScreenCursor& cur, Model& m, const uint8_t* s, int n, uint8_t attr) {
  int i = 0;
  while (i < n) {
    const uint8_t c = s[i];
    if (!ActsInConsoleWrite(c)) {
      int j = i + 1;
      // Four codes at a time while none is below 14: none of them acts.
      for (uint32_t four; j + 4 <= n; j += 4) {
        memcpy(&four, s + j, sizeof four);
        if (((four - 0x0E0E0E0Eu) & ~four & 0x80808080u) != 0) break;
      }
      while (j < n && !ActsInConsoleWrite(s[j])) j++;
      ConsoleGlyphs(cur, m, s + i, j - i, attr);
      i = j;
      continue;
    }
    m.Code(c);
    const ScreenArea a = cur.WriteArea();
    if (c == 13) {
      cur.col = a.left;
    } else if (c == 10) {
      ConsoleLineFeed(cur, m, a, attr);
    } else if (c == 8 && cur.col > a.left) {
      cur.col--;
    }
    i++;
  }
}
