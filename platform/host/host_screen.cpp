// The screen model and its drawing. The model (cells, cursor, window) is
// the truth for the programs; in terminal mode every change is drawn at
// once with VT/xterm sequences, in stream mode console writes go to
// standard output as UTF-8 text and nothing else is written.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/host/glyph_table.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"

namespace {

constexpr int kMaxRows = 255;
constexpr int kMaxCols = 255;
constexpr uint8_t kStartAttr = 0x07;

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

struct Area {
  int left, top, right, bottom;
};

Cell g_cells[kMaxRows][kMaxCols];
int g_rows = 25;
int g_cols = 80;
int g_curRow = 1;
int g_curCol = 1;
Area g_window = {1, 1, 80, 25};
uint8_t g_lastAttr = kStartAttr;

bool g_terminal = false;  // standard output is a terminal
bool g_noColor = false;
bool g_pendingCr = false;  // stream mode: a CR waits to see whether LF follows

// What the terminal shows right now, so that nothing is sent twice.
// 0 (or -1 for the attribute) means unknown.
int g_termRow = 0;
int g_termCol = 0;
int g_termAttr = -1;
int g_regionTop = 0;
int g_regionBottom = 0;

Cell& At(int row, int col) { return g_cells[row - 1][col - 1]; }

bool OnScreen(int row, int col) { return row >= 1 && row <= g_rows && col >= 1 && col <= g_cols; }

// Console writes wrap and scroll inside the window while the cursor is in
// it, and inside the whole screen otherwise.
Area CursorArea() {
  const Area& w = g_window;
  if (g_curRow >= w.top && g_curRow <= w.bottom && g_curCol >= w.left && g_curCol <= w.right) return w;
  return Area{1, 1, g_cols, g_rows};
}

// ---------------------------------------------------------------- terminal drawing

void OutNumber(int n) {
  char buf[16];
  int len = snprintf(buf, sizeof(buf), "%d", n);
  HostOutWrite(buf, static_cast<size_t>(len));
}

void TermMove(int row, int col) {
  if (g_termRow == row && g_termCol == col) return;
  HostOutText("\x1b[");
  OutNumber(row);
  HostOutText(";");
  OutNumber(col);
  HostOutText("H");
  g_termRow = row;
  g_termCol = col;
}

// PC colour numbers run blue, green, cyan, red...; ANSI ones red, green,
// yellow, blue...
const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void TermAttr(uint8_t attr) {
  if (g_noColor || g_termAttr == attr) return;
  g_termAttr = attr;
  if (attr == kStartAttr) {
    HostOutText("\x1b[0;39;49m");
    return;
  }
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  HostOutText("\x1b[0;");
  OutNumber(fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8]);
  HostOutText(";");
  OutNumber(40 + kAnsiOfPc[bg]);
  if (attr & 0x80) HostOutText(";5");
  HostOutText("m");
}

void TermPut(int row, int col, const Cell& cell) {
  TermMove(row, col);
  TermAttr(cell.attr);
  char utf[4];
  HostOutWrite(utf, static_cast<size_t>(GlyphUtf8(cell.ch, utf)));
  if (++g_termCol > g_cols) g_termRow = g_termCol = 0;  // the terminal's own wrap is pending
}

// Shows the cursor where the model has it and sends everything.
void TermDone() {
  if (g_terminal) TermMove(g_curRow, g_curCol);
  HostOutFlush();
}

void TermRedrawRows(const Area& a) {
  for (int r = a.top; r <= a.bottom; r++)
    for (int c = a.left; c <= a.right; c++) TermPut(r, c, At(r, c));
}

// Blanks `count` cells from (row, col) on the terminal in attr, without
// moving its cursor.
void TermErase(int row, int col, int count, uint8_t attr) {
  TermMove(row, col);
  TermAttr(attr);
  if (col + count - 1 >= g_cols) {
    HostOutText("\x1b[K");
  } else {
    HostOutText("\x1b[");
    OutNumber(count);
    HostOutText("X");
  }
}

void TermRegion(int top, int bottom) {
  if (g_regionTop == top && g_regionBottom == bottom) return;
  if (top == 1 && bottom == g_rows) {
    HostOutText("\x1b[r");
  } else {
    HostOutText("\x1b[");
    OutNumber(top);
    HostOutText(";");
    OutNumber(bottom);
    HostOutText("r");
  }
  g_regionTop = top;
  g_regionBottom = bottom;
  g_termRow = g_termCol = 0;  // setting the region homes the cursor
}

// ---------------------------------------------------------------- model operations

void BlankCells(int row, int col, int count, uint8_t attr) {
  for (int i = 0; i < count; i++) At(row, col + i) = Cell{' ', attr};
}

// Scrolls the area up one row; the new bottom row is blank in attr.
void ScrollUp(const Area& a, uint8_t attr) {
  int width = a.right - a.left + 1;
  for (int r = a.top; r < a.bottom; r++)
    memmove(&At(r, a.left), &At(r + 1, a.left), static_cast<size_t>(width) * sizeof(Cell));
  BlankCells(a.bottom, a.left, width, attr);
  if (!g_terminal) return;
  if (a.left == 1 && a.right == g_cols) {
    // A full-width area is the terminal's scrolling region: a line feed on
    // its bottom row scrolls it, and what leaves the screen stays in the
    // terminal's history.
    TermRegion(a.top, a.bottom);
    TermMove(a.bottom, 1);
    HostOutText("\n");
    TermErase(a.bottom, 1, g_cols, attr);
  } else {
    TermRedrawRows(a);
  }
}

void LineFeed(const Area& a, uint8_t attr) {
  if (g_curRow == a.bottom) {
    ScrollUp(a, attr);
  } else if (g_curRow < g_rows) {
    g_curRow++;
  }
}

// Stream mode: the text of a console write on standard output. A CR and
// the LF after it become one "\n", even across two writes.
void StreamOut(uint8_t c) {
  if (g_pendingCr) {
    g_pendingCr = false;
    if (c == 10) {
      HostOutText("\n");
      return;
    }
    HostOutText("\r");
  }
  switch (c) {
    case 13: g_pendingCr = true; return;
    case 10: HostOutText("\n"); return;
    case 8: HostOutText("\b"); return;
    case 7: HostOutText("\a"); return;
    default: break;
  }
  char utf[4];
  HostOutWrite(utf, static_cast<size_t>(GlyphUtf8(c, utf)));
}

void ConsoleChar(uint8_t c, uint8_t attr) {
  if (!g_terminal) StreamOut(c);
  Area a = CursorArea();
  switch (c) {
    case 13: g_curCol = a.left; return;
    case 10: LineFeed(a, attr); return;
    case 8:
      if (g_curCol > a.left) g_curCol--;
      return;
    case 7:
      if (g_terminal) HostOutText("\a");
      return;
    default: break;
  }
  Cell& cell = At(g_curRow, g_curCol);
  cell = Cell{c, attr};
  if (g_terminal) TermPut(g_curRow, g_curCol, cell);
  if (++g_curCol > a.right) {
    g_curCol = a.left;
    LineFeed(a, attr);
  }
}

// Direct write and fill: cell i of the run goes to (row, col) stepping
// right and on to column 1 of the next row past the last column; cells off
// the screen are dropped.
void PutRun(const uint8_t* s, uint8_t repeated, int n, int row, int col, uint8_t attr) {
  for (int i = 0; i < n; i++) {
    if (OnScreen(row, col)) {
      Cell& cell = At(row, col);
      cell = Cell{s != nullptr ? s[i] : repeated, attr};
      if (g_terminal) TermPut(row, col, cell);
    }
    if (col == g_cols) {
      col = 1;
      row++;
    } else {
      col++;
    }
    if (row > g_rows) break;
  }
  TermDone();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// ---------------------------------------------------------------- host side

void HostScreenStart() {
  g_terminal = HostOutputIsTerminal();
  const char* noColor = getenv("NO_COLOR");
  g_noColor = noColor != nullptr && noColor[0] != '\0';
  g_rows = 25;
  g_cols = 80;
  int rows = 0, cols = 0;
  if (g_terminal && HostTerminalSize(&rows, &cols)) {
    g_rows = Clamp(rows, 1, kMaxRows);
    g_cols = Clamp(cols, 1, kMaxCols);
  }
  for (int r = 1; r <= g_rows; r++) BlankCells(r, 1, g_cols, kStartAttr);
  g_window = Area{1, 1, g_cols, g_rows};
  g_curRow = g_curCol = 1;
  g_lastAttr = kStartAttr;
  g_pendingCr = false;
  g_termAttr = -1;
  g_regionTop = 1;
  g_regionBottom = g_rows;
  g_termRow = g_termCol = 0;
  if (!g_terminal) return;
  int row = 0, col = 0;
  if (HostTerminalQueryCursor(&row, &col)) {
    g_curRow = Clamp(row, 1, g_rows);
    g_curCol = Clamp(col, 1, g_cols);
  } else {
    // No answer: go on from the start of the bottom row.
    g_curRow = g_rows;
    g_curCol = 1;
    HostOutText("\r");
  }
  g_termRow = g_curRow;
  g_termCol = g_curCol;
  TermDone();
}

void HostScreenFinish() {
  if (g_pendingCr) {
    g_pendingCr = false;
    HostOutText("\r");
  }
  HostOutFlush();
}

bool HostScreenDump(const char* path) {
  FILE* f = fopen(path, "wb");
  if (f == nullptr) return false;
  for (int r = 1; r <= g_rows; r++) {
    int end = g_cols;
    while (end > 0 && (At(r, end).ch == ' ' || At(r, end).ch == 0)) end--;
    for (int c = 1; c <= end; c++) {
      char utf[4];
      fwrite(utf, 1, static_cast<size_t>(GlyphUtf8(At(r, c).ch, utf)), f);
    }
    fputc('\n', f);
  }
  fputs("--\n", f);
  for (int r = 1; r <= g_rows; r++) {
    for (int c = 1; c <= g_cols; c++) fprintf(f, "%02X", At(r, c).attr);
    fputc('\n', f);
  }
  return fclose(f) == 0;
}

void HostScreenTerminalReset(int row, int col) {
  g_termAttr = -1;
  g_regionTop = 1;
  g_regionBottom = g_rows;
  g_termRow = g_termCol = 0;
  if (row >= 1 && col >= 1) {
    g_curRow = Clamp(row, 1, g_rows);
    g_curCol = Clamp(col, 1, g_cols);
    g_termRow = row;
    g_termCol = col;
  }
}

uint8_t HostScreenLastAttribute() { return g_lastAttr; }

void HostScreenBell() {
  if (!g_terminal) return;
  HostOutText("\a");
  HostOutFlush();
}

// ---------------------------------------------------------------- the interface

int PlatScreenWidth() { return g_cols; }
int PlatScreenHeight() { return g_rows; }
uint8_t PlatStartAttribute() { return kStartAttr; }

uint8_t PlatCellAttribute(int row, int col) { return OnScreen(row, col) ? At(row, col).attr : 0; }
uint8_t PlatCellChar(int row, int col) { return OnScreen(row, col) ? At(row, col).ch : 0; }

void PlatConsoleWrite(const uint8_t* s, int n, uint8_t attr) {
  g_lastAttr = attr;
  for (int i = 0; s != nullptr && i < n; i++) ConsoleChar(s[i], attr);
  TermDone();
  HostBreakCheck();
}

void PlatConsoleWriteC(const char* s, uint8_t attr) {
  PlatConsoleWrite(reinterpret_cast<const uint8_t*>(s), static_cast<int>(strlen(s)), attr);
}

void PlatDirectWrite(const uint8_t* s, int n, int row, int col, uint8_t attr) {
  if (s == nullptr) return;
  PutRun(s, 0, n, row, col, attr);
}

void PlatFill(int count, uint8_t ch, int row, int col, uint8_t attr) { PutRun(nullptr, ch, count, row, col, attr); }

void PlatClearScreen(uint8_t attr) {
  const Area& w = g_window;
  int width = w.right - w.left + 1;
  for (int r = w.top; r <= w.bottom; r++) BlankCells(r, w.left, width, attr);
  g_curRow = w.top;
  g_curCol = w.left;
  if (g_terminal) {
    if (width == g_cols && w.top == 1 && w.bottom == g_rows) {
      TermAttr(attr);
      HostOutText("\x1b[2J");
    } else {
      for (int r = w.top; r <= w.bottom; r++) TermErase(r, w.left, width, attr);
    }
  }
  TermDone();
}

void PlatSetWindow(int left, int top, int right, int bottom) {
  left = left < 1 ? 1 : left;
  top = top < 1 ? 1 : top;
  right = right > g_cols ? g_cols : right;
  bottom = bottom > g_rows ? g_rows : bottom;
  if (left > right || top > bottom) return;
  g_window = Area{left, top, right, bottom};
  g_curRow = top;
  g_curCol = left;
  TermDone();
}

void PlatGotoXY(int col, int row) {
  if (!OnScreen(row, col)) return;
  g_curRow = row;
  g_curCol = col;
  TermDone();
}

int PlatCursorRow() { return g_curRow; }
int PlatCursorCol() { return g_curCol; }

void PlatClearToEndOfLine(uint8_t attr) {
  Area a = CursorArea();
  int count = a.right - g_curCol + 1;
  if (count <= 0) return;
  BlankCells(g_curRow, g_curCol, count, attr);
  if (g_terminal) TermErase(g_curRow, g_curCol, count, attr);
  TermDone();
}
