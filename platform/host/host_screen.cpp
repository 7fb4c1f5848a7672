// The screen model and its drawing. The model (cells, cursor, window) is
// the truth for the programs; in terminal mode every change is drawn at
// once with VT/xterm sequences, in stream mode console writes go to
// standard output as UTF-8 text and nothing else is written.
//
// The model is 80 x 25 unless VARNEL_SCREEN says otherwise, whatever the
// terminal's size. In a taller terminal it takes the rows from the cursor
// down, so that what the shell wrote above stays; while room is left below
// it, scrolling moves it down instead of scrolling the terminal. In a
// smaller terminal the part outside is not drawn.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>  // rename
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/glyph_table.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"
#include "platform/shared/screen_geometry.h"

namespace {

constexpr int kMaxRows = 255;
constexpr int kMaxCols = 255;
constexpr uint8_t kStartAttr = 0x07;

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

using Area = ScreenArea;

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

// The terminal's size, and the terminal rows above the screen's first.
int g_termRows = 25;
int g_termCols = 80;
int g_top = 0;

// What the terminal shows right now, so that nothing is sent twice. The
// cursor and region in terminal rows; 0 (or -1 for the attribute) means
// unknown.
int g_termRow = 0;
int g_termCol = 0;
int g_termAttr = -1;
int g_regionTop = 0;
int g_regionBottom = 0;

Cell& At(int row, int col) { return g_cells[row - 1][col - 1]; }

bool OnScreen(int row, int col) { return CellOnScreen(g_cols, g_rows, row, col); }

Area WriteArea() { return CursorArea(g_window, g_cols, g_rows, g_curRow, g_curCol); }

// ---------------------------------------------------------------- terminal drawing

// Terminal rows and columns are the terminal's own; model row r is shown on
// terminal row g_top + r. Cells past the terminal's edges are not drawn.
// g_top is below 0 when a shorter terminal shows the screen's lower rows.
bool Visible(int row, int col) {
  int termRow = g_top + row;
  return termRow >= 1 && termRow <= g_termRows && row >= 1 && col >= 1 && col <= g_termCols;
}

void TermMoveTo(int termRow, int col) {
  if (g_termRow == termRow && g_termCol == col) return;
  HostOutSeq(Seq::kCursorTo, termRow, col);
  g_termRow = termRow;
  g_termCol = col;
}

void TermMove(int row, int col) { TermMoveTo(g_top + row, col); }

// PC colour numbers run blue, green, cyan, red...; ANSI ones red, green,
// yellow, blue...
const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void TermAttr(uint8_t attr) {
  if (g_noColor || g_termAttr == attr) return;
  g_termAttr = attr;
  if (attr == kStartAttr) {
    HostOutSeq(Seq::kDefaultColours);
    return;
  }
  int fg = attr & 0x0F;
  int numbers[3] = {fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8],
                    40 + kAnsiOfPc[(attr >> 4) & 0x07], 5};
  HostOutSeqList(Seq::kColours, numbers, (attr & 0x80) != 0 ? 3 : 2);
}

void TermPut(int row, int col, const Cell& cell) {
  if (!Visible(row, col)) return;
  TermMove(row, col);
  TermAttr(cell.attr);
  char utf[4];
  HostOutWrite(utf, static_cast<size_t>(GlyphUtf8(cell.ch, utf)));
  if (++g_termCol > g_termCols) g_termRow = g_termCol = 0;  // the terminal's own wrap is pending
}

// Shows the cursor where the model has it and sends everything.
void TermDone() {
  if (!g_terminal) return;
  if (Visible(g_curRow, g_curCol)) TermMove(g_curRow, g_curCol);
  HostOutFlush();
}

void TermRedrawRows(const Area& a) {
  for (int r = a.top; r <= a.bottom; r++)
    for (int c = a.left; c <= a.right; c++) TermPut(r, c, At(r, c));
}

// Blanks `count` cells from (row, col) on the terminal in attr.
void TermErase(int row, int col, int count, uint8_t attr) {
  if (!Visible(row, col)) return;
  TermMove(row, col);
  TermAttr(attr);
  if (col + count - 1 >= g_termCols) {
    HostOutSeq(Seq::kEraseToLineEnd);
  } else {
    HostOutSeq(Seq::kEraseChars, count);
  }
}

// The scrolling region, in terminal rows.
void TermRegion(int top, int bottom) {
  if (g_regionTop == top && g_regionBottom == bottom) return;
  if (top == 1 && bottom == g_termRows) {
    HostOutSeq(Seq::kRegionOff);
  } else {
    HostOutSeq(Seq::kScrollRegion, top, bottom);
  }
  g_regionTop = top;
  g_regionBottom = bottom;
  g_termRow = g_termCol = 0;  // setting the region homes the cursor
}

// A line feed on the bottom row of the terminal region top..bottom.
void TermLineFeed(int top, int bottom) {
  TermRegion(top, bottom);
  TermMoveTo(bottom, 1);
  HostOutText("\n");
}

// The terminal side of scrolling the whole screen up one row.
void TermScrollScreen(uint8_t attr) {
  if (g_top + g_rows < g_termRows) {
    // Room below the screen: the screen moves down one terminal row, which
    // shows every row where it now belongs; only the new bottom row is new.
    g_top++;
    TermErase(g_rows, 1, g_cols, attr);
    return;
  }
  // The screen reaches the terminal's bottom: the whole terminal scrolls,
  // so what leaves it, the output above the screen too, goes to the
  // terminal's history.
  TermLineFeed(1, g_termRows);
  int shown = g_termRows - g_top;  // the model row now on the bottom terminal row
  if (shown == g_rows) {
    TermErase(g_rows, 1, g_cols, attr);
  } else if (shown >= 1 && shown < g_rows) {
    TermRedrawRows(Area{1, shown, g_cols, shown});
  }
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
  bool fullWidth = a.left == 1 && a.right == g_cols && g_cols >= g_termCols;
  if (fullWidth && a.top == 1 && a.bottom == g_rows) {
    TermScrollScreen(attr);
  } else if (fullWidth && g_top + a.bottom <= g_termRows) {
    // A full-width window is a scrolling region of the terminal.
    TermLineFeed(g_top + a.top, g_top + a.bottom);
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
    if (g_terminal && g_top + g_curRow == g_termRows + 1) {
      // A terminal shorter than the screen: the cursor went below its
      // bottom row. The terminal scrolls to show the cursor's row, as it
      // would for text of its own, and that row is drawn from the model.
      TermLineFeed(1, g_termRows);
      g_top--;
      TermRedrawRows(Area{1, g_curRow, g_cols, g_curRow});
    }
  }
}

// Stream mode: a code as the UTF-8 of its glyph.
void StreamGlyph(uint8_t c) {
  char utf[4];
  HostOutWrite(utf, static_cast<size_t>(GlyphUtf8(c, utf)));
}

// Stream mode: the text of a console write on standard output. A CR and
// the LF after it become one "\n", even across two writes. Code 0 (the
// echo of a key without a character) stays a NUL byte, as a DOS program's
// redirected output has it, where the screen shows a blank.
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
    case 13:
      g_pendingCr = true;
      return;
    case 10:
      HostOutText("\n");
      return;
    case 8:
      HostOutText("\b");
      return;
    case 7:
      HostOutText("\a");
      return;
    case 0:
      HostOutWrite("", 1);
      return;
    default:
      break;
  }
  StreamGlyph(c);
}

// A code shown as its glyph at the cursor, which moves on.
void GlyphChar(uint8_t c, uint8_t attr) {
  const Area a = WriteArea();
  Cell& cell = At(g_curRow, g_curCol);
  cell = Cell{c, attr};
  if (g_terminal) TermPut(g_curRow, g_curCol, cell);
  if (++g_curCol > a.right) {
    g_curCol = a.left;
    LineFeed(a, attr);
  }
}

void ConsoleChar(uint8_t c, uint8_t attr) {
  if (!g_terminal) StreamOut(c);
  Area a = WriteArea();
  switch (c) {
    case 13:
      g_curCol = a.left;
      return;
    case 10:
      LineFeed(a, attr);
      return;
    case 8:
      if (g_curCol > a.left) g_curCol--;
      return;
    case 7:
      if (g_terminal) HostOutSeq(Seq::kBell);
      return;
    default:
      break;
  }
  GlyphChar(c, attr);
}

// Direct write and fill: the cells that CellsFromStart gives, from (row,
// col) on, row after row.
void PutRun(const uint8_t* s, uint8_t repeated, int n, int row, int col, uint8_t attr) {
  int count = CellsFromStart(g_cols, g_rows, row, col, n);
  for (int i = 0; i < count; i++) {
    Cell& cell = At(row, col);
    cell = Cell{s != nullptr ? s[i] : repeated, attr};
    if (g_terminal) TermPut(row, col, cell);
    if (++col > g_cols) {
      col = 1;
      row++;
    }
  }
  TermDone();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The screen's size from VARNEL_SCREEN: "auto" (the terminal's size, in
// terminal mode), "<cols>x<rows>" (each 1 to 255), else 80 x 25.
void ChooseSize(int termRows, int termCols, bool haveTerm) {
  g_rows = 25;
  g_cols = 80;
  const char* v = getenv("VARNEL_SCREEN");
  if (v == nullptr) return;
  if (strcmp(v, "auto") == 0) {
    if (haveTerm) {
      g_rows = Clamp(termRows, 1, kMaxRows);
      g_cols = Clamp(termCols, 1, kMaxCols);
    }
    return;
  }
  int cols = 0, rows = 0;
  const char* p = v;
  for (; *p >= '0' && *p <= '9' && cols <= kMaxCols; p++) cols = cols * 10 + (*p - '0');
  if (p == v || (*p != 'x' && *p != 'X')) return;
  const char* q = ++p;
  for (; *p >= '0' && *p <= '9' && rows <= kMaxRows; p++) rows = rows * 10 + (*p - '0');
  if (p == q || *p != '\0' || cols < 1 || cols > kMaxCols || rows < 1 || rows > kMaxRows) return;
  g_rows = rows;
  g_cols = cols;
}

// Where the screen sits for a terminal cursor on terminal row termRow: from
// that row down, as far as the terminal's height allows.
void PlaceScreen(int termRow) {
  int lowest = g_termRows - g_rows;
  g_top = Clamp(termRow - 1, 0, lowest > 0 ? lowest : 0);
}

// Writes all of s to fd; false on an error.
bool WriteFully(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    s += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Output for the dump, gathered and written in blocks.
struct DumpWriter {
  int fd;
  bool ok;
  size_t len;
  char buf[4096];

  void Put(const char* s, size_t n) {
    if (len + n > sizeof(buf)) {
      ok = ok && WriteFully(fd, buf, len);
      len = 0;
    }
    memcpy(buf + len, s, n);
    len += n;
  }
  bool Finish() { return ok && WriteFully(fd, buf, len); }
};

void DumpRows(DumpWriter* w) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int r = 1; r <= g_rows; r++) {
    int end = g_cols;
    while (end > 0 && (At(r, end).ch == ' ' || At(r, end).ch == 0)) end--;
    for (int c = 1; c <= end; c++) {
      char utf[4];
      w->Put(utf, static_cast<size_t>(GlyphUtf8(At(r, c).ch, utf)));
    }
    w->Put("\n", 1);
  }
  w->Put("--\n", 3);
  for (int r = 1; r <= g_rows; r++) {
    for (int c = 1; c <= g_cols; c++) {
      char hex[2] = {kHex[At(r, c).attr >> 4], kHex[At(r, c).attr & 0x0F]};
      w->Put(hex, 2);
    }
    w->Put("\n", 1);
  }
}

// "Cannot write the screen dump PATH: REASON" on standard error.
// Why a dump could not be written, for the errors a file's creation and
// writing meet; the C library's whole table of messages would take about
// 2 KB of the model.
const char* DumpError(int err) {
  switch (err) {
    case ENOENT:
      return "no such folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "no space left";
    case EROFS:
      return "read-only file system";
    case ENAMETOOLONG:
      return "name too long";
    case ENOTDIR:
      return "a part of the name is no folder";
    case EISDIR:
      return "it is a folder";
    default:
      return "input/output error";
  }
}

void DumpFailed(const char* path, const char* reason) {
  HostOutFlush();
  const char* parts[] = {"Cannot write the screen dump ", path, ": ", reason, "\n"};
  for (const char* part : parts) WriteFully(STDERR_FILENO, part, strlen(part));
}

}  // namespace

// ---------------------------------------------------------------- host side

void HostScreenStart() {
  g_terminal = HostOutputIsTerminal();
  const char* noColor = getenv("NO_COLOR");
  g_noColor = noColor != nullptr && noColor[0] != '\0';
  int termRows = 0, termCols = 0;
  bool haveTerm = g_terminal && HostTerminalSize(&termRows, &termCols);
  ChooseSize(termRows, termCols, haveTerm);
  g_termRows = haveTerm ? termRows : g_rows;
  g_termCols = haveTerm ? termCols : g_cols;
  g_top = 0;
  for (int r = 1; r <= g_rows; r++) BlankCells(r, 1, g_cols, kStartAttr);
  g_window = Area{1, 1, g_cols, g_rows};
  g_curRow = g_curCol = 1;
  g_lastAttr = kStartAttr;
  g_pendingCr = false;
  g_termAttr = -1;
  g_regionTop = 1;
  g_regionBottom = g_termRows;
  g_termRow = g_termCol = 0;
  if (!g_terminal) return;
  int row = 0, col = 0;
  if (HostTerminalQueryCursor(&row, &col)) {
    g_termRow = row;
    g_termCol = col;
  } else {
    // No answer: go on from the start of the terminal's bottom row, and
    // put the terminal's cursor there so that both agree.
    row = g_termRows;
    col = 1;
  }
  PlaceScreen(row);
  g_curRow = Clamp(row - g_top, 1, g_rows);
  g_curCol = Clamp(col, 1, g_cols);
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
  // Never through a link and never into something that is no file (a
  // FIFO would block the program's end): the dump goes to a new file
  // beside it, which then takes the name, so it is there whole or not at
  // all.
  struct stat st;
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    DumpFailed(path, S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is no regular file");
    return false;
  }
  char temp[4096];
  size_t n = strlen(path);
  const char kSuffix[] = ".~dump";
  if (n + sizeof(kSuffix) + 12 > sizeof(temp)) {
    DumpFailed(path, DumpError(ENAMETOOLONG));
    return false;
  }
  memcpy(temp, path, n);
  memcpy(temp + n, kSuffix, sizeof(kSuffix) - 1);
  n += sizeof(kSuffix) - 1;
  n += FormatDecimal(static_cast<long>(getpid()), temp + n);
  temp[n] = '\0';
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    DumpFailed(path, DumpError(errno));
    return false;
  }
  DumpWriter w{fd, true, 0, {}};
  DumpRows(&w);
  bool ok = w.Finish();
  int err = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp, path) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp);
    DumpFailed(path, DumpError(err));
  }
  return ok;
}

void HostScreenTerminalReset(int row, int col) {
  g_termAttr = -1;
  g_regionTop = 1;
  g_regionBottom = g_termRows;
  g_termRow = g_termCol = 0;
  if (row >= 1 && col >= 1) {
    // The screen stays where it was unless the cursor has left it.
    if (row - g_top < 1 || row - g_top > g_rows) PlaceScreen(row);
    g_curRow = Clamp(row - g_top, 1, g_rows);
    g_curCol = Clamp(col, 1, g_cols);
    g_termRow = row;
    g_termCol = col;
  }
}

uint8_t HostScreenLastAttribute() { return g_lastAttr; }

void HostScreenBell() {
  if (!g_terminal) return;
  HostOutSeq(Seq::kBell);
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
  // A Ctrl-C typed meanwhile arrives as a byte, not as a signal: it is
  // looked for in the typed keys (every few milliseconds at most).
  HostTerminalPoll(false);
}

void PlatConsoleWriteC(const char* s, uint8_t attr) {
  PlatConsoleWrite(reinterpret_cast<const uint8_t*>(s), static_cast<int>(strlen(s)), attr);
}

void PlatConsoleWriteGlyphs(const uint8_t* s, int n, uint8_t attr) {
  g_lastAttr = attr;
  for (int i = 0; s != nullptr && i < n; i++) {
    if (!g_terminal) {
      if (g_pendingCr) {
        g_pendingCr = false;
        HostOutText("\r");
      }
      StreamGlyph(s[i]);
    }
    GlyphChar(s[i], attr);
  }
  TermDone();
  HostTerminalPoll(false);
}

void PlatDirectWrite(const uint8_t* s, int n, int row, int col, uint8_t attr) {
  if (s == nullptr) return;
  PutRun(s, 0, n, row, col, attr);
}

void PlatFill(int count, uint8_t ch, int row, int col, uint8_t attr) {
  PutRun(nullptr, ch, count, row, col, attr);
}

void PlatClearScreen(uint8_t attr) {
  const Area& w = g_window;
  int width = w.right - w.left + 1;
  for (int r = w.top; r <= w.bottom; r++) BlankCells(r, w.left, width, attr);
  g_curRow = w.top;
  g_curCol = w.left;
  if (g_terminal) {
    if (width == g_cols && g_cols >= g_termCols && w.top == 1 && w.bottom == g_rows) {
      // Erasing from the screen's top left to the terminal's end leaves
      // the rows above the screen as they are.
      TermMove(1, 1);
      TermAttr(attr);
      HostOutSeq(Seq::kEraseDown);
    } else {
      for (int r = w.top; r <= w.bottom; r++) TermErase(r, w.left, width, attr);
    }
  }
  TermDone();
}

void PlatSetWindow(int left, int top, int right, int bottom) {
  if (!WindowOnScreen(g_cols, g_rows, left, top, right, bottom, &g_window)) return;
  g_curRow = g_window.top;
  g_curCol = g_window.left;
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
  Area a = WriteArea();
  int count = a.right - g_curCol + 1;
  if (count <= 0) return;
  BlankCells(g_curRow, g_curCol, count, attr);
  if (g_terminal) TermErase(g_curRow, g_curCol, count, attr);
  TermDone();
}
