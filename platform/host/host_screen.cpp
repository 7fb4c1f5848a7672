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
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/bulk_storage.h"
#include "platform/host/glyph_table.h"
#include "platform/host/host_internal.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"
#include "platform/shared/screen_core.h"

namespace {

constexpr int kMaxRows = 255;
constexpr int kMaxCols = 255;
constexpr uint8_t kStartAttr = 0x07;

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

using Area = ScreenArea;

PLAT_BULK(g_cells) Cell g_cells[kMaxRows][kMaxCols];
// The model apart from its cells: the screen's size, the cursor and the
// window, where its first row lies, and the attribute of the last console
// write. The cells (g_cells, all zero at start) are kept apart so that they
// take no room in the program file.
struct ScreenModel {
  ScreenCursor cur;
  // The cells of row r are g_cells[(firstRow + r - 1) mod rows]: scrolling
  // the whole screen up moves firstRow on instead of copying the rows.
  int firstRow = 0;
  uint8_t lastAttr = kStartAttr;
  bool pendingCr = false;  // stream mode: a CR waits to see whether LF follows
  // The model is set up (its size, the terminal it is drawn on) and its
  // cells blanked at the first screen operation, not at start: a program
  // that never draws never spends the time.
  bool started = false;
  bool blankPending = false;
};
ScreenModel g_screen;

// The terminal the model is drawn on.
struct TerminalView {
  bool terminal = false;  // standard output is a terminal
  bool noColor = false;
  // The terminal's size, and the terminal rows above the screen's first.
  int rows = 25;
  int cols = 80;
  int top = 0;
  // What the terminal shows right now, so that nothing is sent twice. The
  // cursor and region in terminal rows; 0 (or -1 for the attribute) means
  // unknown.
  int row = 0;
  int col = 0;
  int attr = -1;
  int regionTop = 0;
  int regionBottom = 0;
  // Where the screen sits in the terminal is found at the first screen
  // operation, not at start: a program that never draws never asks the
  // terminal for its cursor (and never waits for an answer).
  bool placePending = false;
};
TerminalView g_view;

Cell& At(int row, int col) {
  int i = g_screen.firstRow + row - 1;
  if (i >= g_screen.cur.rows) i -= g_screen.cur.rows;
  return g_cells[i][col - 1];
}

bool OnScreen(int row, int col) {
  return CellOnScreen(g_screen.cur.cols, g_screen.cur.rows, row, col);
}

// ---------------------------------------------------------------- terminal drawing

// Terminal rows and columns are the terminal's own; model row r is shown on
// terminal row g_view.top + r. Cells past the terminal's edges are not drawn.
// g_view.top is below 0 when a shorter terminal shows the screen's lower rows.
bool Visible(int row, int col) {
  int termRow = g_view.top + row;
  return termRow >= 1 && termRow <= g_view.rows && row >= 1 && col >= 1 && col <= g_view.cols;
}

void TermMoveTo(int termRow, int col) {
  if (g_view.row == termRow && g_view.col == col) return;
  HostOutSeq(Seq::kCursorTo, termRow, col);
  g_view.row = termRow;
  g_view.col = col;
}

void TermMove(int row, int col) { TermMoveTo(g_view.top + row, col); }

// PC colour numbers run blue, green, cyan, red...; ANSI ones red, green,
// yellow, blue...
const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void TermAttr(uint8_t attr) {
  if (g_view.noColor || g_view.attr == attr) return;
  g_view.attr = attr;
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
  if (++g_view.col > g_view.cols)
    g_view.row = g_view.col = 0;  // the terminal's own wrap is pending
}

// Shows the cursor where the model has it and sends everything.
void TermDone() {
  if (!g_view.terminal) return;
  if (Visible(g_screen.cur.row, g_screen.cur.col)) TermMove(g_screen.cur.row, g_screen.cur.col);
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
  if (col + count - 1 >= g_view.cols) {
    HostOutSeq(Seq::kEraseToLineEnd);
  } else {
    HostOutSeq(Seq::kEraseChars, count);
  }
}

// The scrolling region, in terminal rows.
void TermRegion(int top, int bottom) {
  if (g_view.regionTop == top && g_view.regionBottom == bottom) return;
  if (top == 1 && bottom == g_view.rows) {
    HostOutSeq(Seq::kRegionOff);
  } else {
    HostOutSeq(Seq::kScrollRegion, top, bottom);
  }
  g_view.regionTop = top;
  g_view.regionBottom = bottom;
  g_view.row = g_view.col = 0;  // setting the region homes the cursor
}

// A line feed on the bottom row of the terminal region top..bottom.
void TermLineFeed(int top, int bottom) {
  TermRegion(top, bottom);
  TermMoveTo(bottom, 1);
  HostOutText("\n");
}

// The terminal side of scrolling the whole screen up one row.
void TermScrollScreen(uint8_t attr) {
  if (g_view.top + g_screen.cur.rows < g_view.rows) {
    // Room below the screen: the screen moves down one terminal row, which
    // shows every row where it now belongs; only the new bottom row is new.
    g_view.top++;
    TermErase(g_screen.cur.rows, 1, g_screen.cur.cols, attr);
    return;
  }
  // The screen reaches the terminal's bottom: the whole terminal scrolls,
  // so what leaves it, the output above the screen too, goes to the
  // terminal's history.
  TermLineFeed(1, g_view.rows);
  int shown = g_view.rows - g_view.top;  // the model row now on the bottom terminal row
  if (shown == g_screen.cur.rows) {
    TermErase(g_screen.cur.rows, 1, g_screen.cur.cols, attr);
  } else if (shown >= 1 && shown < g_screen.cur.rows) {
    TermRedrawRows(Area{1, shown, g_screen.cur.cols, shown});
  }
}

// ---------------------------------------------------------------- model operations

// Every row is blanked when it scrolls in, so eight cells are stored at a
// time.
void BlankCells(int row, int col, int count, uint8_t attr) {
  Cell* cell = &At(row, col);
  const uint64_t four = 0x0001000100010001ull * (' ' | static_cast<uint64_t>(attr) << 8);
  int i = 0;
#ifdef __SSE2__
  const __m128i eight = _mm_set1_epi64x(static_cast<long long>(four));
  for (; i + 32 <= count; i += 32) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i + 8), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i + 16), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i + 24), eight);
  }
  for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i), eight);
#else
  for (; i + 8 <= count; i += 8) {
    memcpy(cell + i, &four, sizeof four);
    memcpy(cell + i + 4, &four, sizeof four);
  }
#endif
  for (; i < count; i++) cell[i] = Cell{' ', attr};
}

// n codes into the cells from `cell` on, each with the attribute, as long
// as they are printable ASCII (20h to 7Eh): ASCII is its own UTF-8, and
// none of these acts in a console write. False at the first run that is
// not, with the cells before it stored as any console write would store
// them.
bool PutPlain(Cell* cell, const uint8_t* s, int n, uint8_t attr) {
  int i = 0;
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
    for (;; i += 16) {
      // The last few within a last 16 that overlaps the ones before.
      if (i + 16 > n) i = n - 16;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      // With bit 7 flipped, printable codes are the signed bytes -96 to -2.
      const __m128i f = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
      const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(f, _mm_set1_epi8(-97)),
                                       _mm_cmplt_epi8(f, _mm_set1_epi8(-1)));
      if (_mm_movemask_epi8(in) != 0xFFFF) return false;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i), _mm_unpacklo_epi8(v, attrs));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i + 8), _mm_unpackhi_epi8(v, attrs));
      if (i + 16 == n) return true;
    }
  }
#endif
  for (; i < n; i++) {
    if (s[i] < 0x20 || s[i] >= 0x7F) return false;
    cell[i] = Cell{s[i], attr};
  }
  return true;
}

// Scrolls the area up one row; the new bottom row is blank in attr. The
// whole screen scrolls by moving its first row on.
void ScrollAreaUp(const Area& a, uint8_t attr) {
  int width = a.right - a.left + 1;
  if (a.left == 1 && a.right == g_screen.cur.cols && a.top == 1 && a.bottom == g_screen.cur.rows) {
    if (++g_screen.firstRow == g_screen.cur.rows) g_screen.firstRow = 0;
  } else {
    for (int r = a.top; r < a.bottom; r++)
      memmove(&At(r, a.left), &At(r + 1, a.left), static_cast<size_t>(width) * sizeof(Cell));
  }
  BlankCells(a.bottom, a.left, width, attr);
  if (!g_view.terminal) return;
  bool fullWidth = a.left == 1 && a.right == g_screen.cur.cols && g_screen.cur.cols >= g_view.cols;
  if (fullWidth && a.top == 1 && a.bottom == g_screen.cur.rows) {
    TermScrollScreen(attr);
  } else if (fullWidth && g_view.top + a.bottom <= g_view.rows) {
    // A full-width window is a scrolling region of the terminal.
    TermLineFeed(g_view.top + a.top, g_view.top + a.bottom);
    TermErase(a.bottom, 1, g_screen.cur.cols, attr);
  } else {
    TermRedrawRows(a);
  }
}

// Stream mode: a code as the UTF-8 of its glyph.
void StreamGlyph(uint8_t c) {
  char utf[4];
  HostOutWrite(utf, static_cast<size_t>(GlyphUtf8(c, utf)));
}

// Stream mode: a CR waiting for an LF that did not come is written as it is.
void StreamPendingCr() {
  if (!g_screen.pendingCr) return;
  g_screen.pendingCr = false;
  HostOutText("\r");
}

// Stream mode: the glyphs of a console write. Code 0 (the echo of a key
// without a character) stays a NUL byte, as a DOS program's redirected
// output has it, where the screen shows a blank; a run of ASCII goes out
// as it is.
void StreamGlyphs(const uint8_t* s, int n, bool nulAsByte) {
  StreamPendingCr();
  int i = 0;
  while (i < n) {
    int j = i;
    while (j < n && s[j] >= 0x20 && s[j] < 0x7F) j++;
    if (j > i) HostOutWrite(reinterpret_cast<const char*>(s + i), static_cast<size_t>(j - i));
    if (j == n) return;
    if (s[j] == 0 && nulAsByte) {
      HostOutWrite("", 1);
    } else {
      StreamGlyph(s[j]);
    }
    i = j + 1;
  }
}

// Stream mode: a code that acts. A CR and the LF after it become one "\n",
// even across two writes.
void StreamCode(uint8_t c) {
  if (g_screen.pendingCr) {
    g_screen.pendingCr = false;
    if (c == 10) {
      HostOutText("\n");
      return;
    }
    HostOutText("\r");
  }
  switch (c) {
    case 13:
      g_screen.pendingCr = true;
      return;
    case 10:
      HostOutText("\n");
      return;
    case 8:
      HostOutText("\b");
      return;
    default:
      HostOutText("\a");
      return;
  }
}

// The host's side of the screen core's rules.
struct HostModel {
  // PlatConsoleWriteGlyphs: code 0 is a glyph in the output too.
  bool allGlyphs;

  void Put(int row, int col, const uint8_t* s, int n, uint8_t attr) {
    Cell* cell = &At(row, col);
    // Four codes at a time: spread into four cells with the attribute in
    // each one's high byte. A code outside 20h-7Eh leaves a bit in
    // notAscii (below 20h by the borrow of - 20h, 7Fh by the carry of + 1,
    // 80h and up by its own bit 7).
    const uint64_t attrs = 0x0100010001000100ull * attr;
    uint32_t notAscii = 0;
    int i = 0;
    for (uint32_t four; i + 4 <= n; i += 4) {
      memcpy(&four, s + i, sizeof four);
      notAscii |= ((four - 0x20202020u) | (four + 0x01010101u) | four) & 0x80808080u;
      uint64_t cells = four;
      cells = (cells | cells << 16) & 0x0000FFFF0000FFFFull;
      cells = (cells | cells << 8) & 0x00FF00FF00FF00FFull;
      cells |= attrs;
      memcpy(cell + i, &cells, sizeof cells);
    }
    for (; i < n; i++) {
      const uint8_t c = s[i];
      cell[i] = Cell{c, attr};
      if (c < 0x20 || c >= 0x7F) notAscii = 1;
    }
    if (g_view.terminal) {
      for (int k = 0; k < n; k++) TermPut(row, col + k, cell[k]);
    } else if (notAscii == 0) {
      // ASCII is its own UTF-8.
      StreamPendingCr();
      HostOutWrite(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
    } else {
      StreamGlyphs(s, n, !allGlyphs);
    }
  }
  void Code(uint8_t c) {
    if (!g_view.terminal) {
      StreamCode(c);
    } else if (c == 7) {
      HostOutSeq(Seq::kBell);
    }
  }
  void ScrollUp(const Area& a, uint8_t attr) { ScrollAreaUp(a, attr); }
  void MovedDown() {
    if (g_view.terminal && g_view.top + g_screen.cur.row == g_view.rows + 1) {
      // A terminal shorter than the screen: the cursor went below its
      // bottom row. The terminal scrolls to show the cursor's row, as it
      // would for text of its own, and that row is drawn from the model.
      TermLineFeed(1, g_view.rows);
      g_view.top--;
      TermRedrawRows(Area{1, g_screen.cur.row, g_screen.cur.cols, g_screen.cur.row});
    }
  }
};

// Direct write and fill: the cells that CellsFromStart gives, from (row,
// col) on, row after row.
void PutRun(const uint8_t* s, uint8_t repeated, int n, int row, int col, uint8_t attr) {
  int count = CellsFromStart(g_screen.cur.cols, g_screen.cur.rows, row, col, n);
  for (int i = 0; i < count; i++) {
    Cell& cell = At(row, col);
    cell = Cell{s != nullptr ? s[i] : repeated, attr};
    if (g_view.terminal) TermPut(row, col, cell);
    if (++col > g_screen.cur.cols) {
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
  g_screen.cur.rows = 25;
  g_screen.cur.cols = 80;
  const char* v = HostStartSettings().screen;
  if (v == nullptr) return;
  if (strcmp(v, "auto") == 0) {
    if (haveTerm) {
      g_screen.cur.rows = Clamp(termRows, 1, kMaxRows);
      g_screen.cur.cols = Clamp(termCols, 1, kMaxCols);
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
  g_screen.cur.rows = rows;
  g_screen.cur.cols = cols;
}

// Where the screen sits for a terminal cursor on terminal row termRow: from
// that row down, as far as the terminal's height allows.
void PlaceScreen(int termRow) {
  int lowest = g_view.rows - g_screen.cur.rows;
  g_view.top = Clamp(termRow - 1, 0, lowest > 0 ? lowest : 0);
}

// Writes all of s to fd; false on an error.
bool WriteFully(int fd, const char* s, size_t n) {
  HostSignalsArm();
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

void StartModel();

// The model set up, at the first screen operation of any kind.
void Started() {
  if (!g_screen.started) StartModel();
}

// The whole screen blank in the start attribute, if nothing has touched it yet.
void Blanked() {
  Started();
  if (!g_screen.blankPending) return;
  g_screen.blankPending = false;
  for (int r = 1; r <= g_screen.cur.rows; r++) BlankCells(r, 1, g_screen.cur.cols, kStartAttr);
}

void DumpRows(DumpWriter* w) {
  Blanked();
  static const char kHex[] = "0123456789ABCDEF";
  for (int r = 1; r <= g_screen.cur.rows; r++) {
    int end = g_screen.cur.cols;
    while (end > 0 && (At(r, end).ch == ' ' || At(r, end).ch == 0)) end--;
    for (int c = 1; c <= end; c++) {
      char utf[4];
      w->Put(utf, static_cast<size_t>(GlyphUtf8(At(r, c).ch, utf)));
    }
    w->Put("\n", 1);
  }
  w->Put("--\n", 3);
  for (int r = 1; r <= g_screen.cur.rows; r++) {
    for (int c = 1; c <= g_screen.cur.cols; c++) {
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

// The screen placed at the terminal's cursor (row, col; 0 when the
// terminal gave no answer), the model's cursor with it.
static void PlaceAtCursor(int row, int col) {
  g_view.placePending = false;
  if (row >= 1 && col >= 1) {
    g_view.row = row;
    g_view.col = col;
  } else {
    // No answer: go on from the start of the terminal's bottom row, and
    // put the terminal's cursor there so that both agree.
    row = g_view.rows;
    col = 1;
  }
  PlaceScreen(row);
  g_screen.cur.row = Clamp(row - g_view.top, 1, g_screen.cur.rows);
  g_screen.cur.col = Clamp(col, 1, g_screen.cur.cols);
  TermDone();
}

// Before the first screen operation: the cells blanked, and on a terminal
// the question where its cursor is.
static void Placed() {
  Blanked();
  if (!g_view.placePending) return;
  int row = 0, col = 0;
  if (!HostTerminalQueryCursor(&row, &col)) row = col = 0;
  PlaceAtCursor(row, col);
}

namespace {

// The model's size from VARNEL_SCREEN (and the terminal's), the cursor at
// the top left, the terminal's view unknown.
void StartModel() {
  g_screen.started = true;
  g_view.terminal = HostOutputIsTerminal();
  const char* noColor = HostStartSettings().noColor;
  g_view.noColor = noColor != nullptr && noColor[0] != '\0';
  int termRows = 0, termCols = 0;
  bool haveTerm = g_view.terminal && HostTerminalSize(&termRows, &termCols);
  ChooseSize(termRows, termCols, haveTerm);
  g_screen.cur.Reset(g_screen.cur.cols, g_screen.cur.rows);
  g_view.rows = haveTerm ? termRows : g_screen.cur.rows;
  g_view.cols = haveTerm ? termCols : g_screen.cur.cols;
  g_view.top = 0;
  g_screen.firstRow = 0;
  g_screen.blankPending = true;
  g_screen.lastAttr = kStartAttr;
  g_screen.pendingCr = false;
  g_view.attr = -1;
  g_view.regionTop = 1;
  g_view.regionBottom = g_view.rows;
  g_view.row = g_view.col = 0;
  g_view.placePending = g_view.terminal;
}

}  // namespace

void HostScreenStart() {
  g_screen.started = false;
  g_screen.lastAttr = kStartAttr;
  g_screen.pendingCr = false;
}

void HostScreenFinish() {
  if (g_screen.pendingCr) {
    g_screen.pendingCr = false;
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
  int fd = openat(AT_FDCWD, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
  // A model not set up yet takes the terminal as it finds it when it is.
  if (!g_screen.started) return;
  g_view.attr = -1;
  g_view.regionTop = 1;
  g_view.regionBottom = g_view.rows;
  g_view.row = g_view.col = 0;
  if (g_view.placePending) {
    // Nothing was drawn yet: the screen is placed at the cursor now.
    PlaceAtCursor(row, col);
    return;
  }
  if (row >= 1 && col >= 1) {
    // The screen stays where it was unless the cursor has left it.
    if (row - g_view.top < 1 || row - g_view.top > g_screen.cur.rows) PlaceScreen(row);
    g_screen.cur.row = Clamp(row - g_view.top, 1, g_screen.cur.rows);
    g_screen.cur.col = Clamp(col, 1, g_screen.cur.cols);
    g_view.row = row;
    g_view.col = col;
  }
}

uint8_t HostScreenLastAttribute() { return g_screen.lastAttr; }

void HostScreenBell() {
  Started();
  if (!g_view.terminal) return;
  HostOutSeq(Seq::kBell);
  HostOutFlush();
}

// ---------------------------------------------------------------- the interface

int PlatScreenWidth() {
  Started();
  return g_screen.cur.cols;
}
int PlatScreenHeight() {
  Started();
  return g_screen.cur.rows;
}
uint8_t PlatStartAttribute() { return kStartAttr; }

uint8_t PlatCellAttribute(int row, int col) {
  Blanked();
  return OnScreen(row, col) ? At(row, col).attr : 0;
}
uint8_t PlatCellChar(int row, int col) {
  Blanked();
  return OnScreen(row, col) ? At(row, col).ch : 0;
}

namespace {

// A line of text and its line end written to a file or pipe, the
// commonest console write, without the general rules: when the window is
// the whole screen and the n codes are printable ASCII that end before the
// cursor's row does, they go into the cells and out with a line feed, and
// the cursor to the start of the next row (scrolling at the bottom), just
// as the rules would have it. False otherwise, with no more done than the
// rules would have done first.
bool StreamLine(const uint8_t* s, int n, uint8_t attr) {
  ScreenCursor& cur = g_screen.cur;
  const ScreenArea& w = cur.window;
  if (g_view.terminal || g_screen.pendingCr || w.left != 1 || w.top != 1 ||
      w.right != cur.cols || w.bottom != cur.rows || n > cur.cols - cur.col ||
      !PutPlain(&At(cur.row, cur.col), s, n, attr))
    return false;
  HostOutLine(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
  cur.col = 1;
  if (cur.row < cur.rows) {
    cur.row++;
  } else {
    if (++g_screen.firstRow == cur.rows) g_screen.firstRow = 0;
    BlankCells(cur.rows, 1, cur.cols, attr);
  }
  return true;
}

enum class ConsoleOut : uint8_t { kCodes, kGlyphs, kLine };

// The console writes: codes that act and glyphs, glyphs alone (code 0 a
// glyph in the output too), or codes and a line end; one break check after.
void WriteConsole(const uint8_t* s, int n, uint8_t attr, ConsoleOut how) {
  Placed();
  g_screen.lastAttr = attr;
  HostModel model{how == ConsoleOut::kGlyphs};
  static const uint8_t kLineEnd[2] = {13, 10};
  if (s == nullptr) {
  } else if (how == ConsoleOut::kGlyphs) {
    ConsoleGlyphs(g_screen.cur, model, s, n, attr);
  } else if (how == ConsoleOut::kCodes || !StreamLine(s, n, attr)) {
    ConsoleWrite(g_screen.cur, model, s, n, attr);
    if (how == ConsoleOut::kLine) ConsoleWrite(g_screen.cur, model, kLineEnd, 2, attr);
  }
  TermDone();
  // A Ctrl-C typed meanwhile arrives as a byte, not as a signal: it is
  // looked for in the typed keys (every few milliseconds at most).
  HostTerminalPoll(false);
}

}  // namespace

void PlatConsoleWrite(const uint8_t* s, int n, uint8_t attr) {
  WriteConsole(s, n, attr, ConsoleOut::kCodes);
}

void PlatConsoleWriteC(const char* s, uint8_t attr) {
  PlatConsoleWrite(reinterpret_cast<const uint8_t*>(s), static_cast<int>(strlen(s)), attr);
}

void PlatConsoleWriteLine(const uint8_t* s, int n, uint8_t attr) {
  WriteConsole(s, n, attr, ConsoleOut::kLine);
}

void PlatConsoleWriteGlyphs(const uint8_t* s, int n, uint8_t attr) {
  WriteConsole(s, n, attr, ConsoleOut::kGlyphs);
}

void PlatDirectWrite(const uint8_t* s, int n, int row, int col, uint8_t attr) {
  if (s == nullptr) return;
  Placed();
  PutRun(s, 0, n, row, col, attr);
}

void PlatFill(int count, uint8_t ch, int row, int col, uint8_t attr) {
  Placed();
  PutRun(nullptr, ch, count, row, col, attr);
}

void PlatClearScreen(uint8_t attr) {
  Placed();
  const Area& w = g_screen.cur.window;
  int width = w.right - w.left + 1;
  for (int r = w.top; r <= w.bottom; r++) BlankCells(r, w.left, width, attr);
  g_screen.cur.Home();
  if (g_view.terminal) {
    if (width == g_screen.cur.cols && g_screen.cur.cols >= g_view.cols && w.top == 1 &&
        w.bottom == g_screen.cur.rows) {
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
  Placed();
  if (g_screen.cur.SetWindow(left, top, right, bottom)) TermDone();
}

void PlatGotoXY(int col, int row) {
  Placed();
  if (g_screen.cur.Place(col, row)) TermDone();
}

int PlatCursorRow() {
  Placed();
  return g_screen.cur.row;
}
int PlatCursorCol() {
  Placed();
  return g_screen.cur.col;
}

void PlatClearToEndOfLine(uint8_t attr) {
  Placed();
  int count = g_screen.cur.ToEndOfLine();
  if (count <= 0) return;
  BlankCells(g_screen.cur.row, g_screen.cur.col, count, attr);
  if (g_view.terminal) TermErase(g_screen.cur.row, g_screen.cur.col, count, attr);
  TermDone();
}
