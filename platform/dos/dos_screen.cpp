// The PC text screen: cells are read and written in video memory, the
// cursor is placed and the window scrolled through the video BIOS. When
// standard output is redirected, console writes also go there as text, so
// that `PROG > FILE` catches what the program wrote.
#include <string.h>

#include "platform/dos/dos_internal.h"
#include "platform/platform.h"
#include "platform/shared/screen_core.h"

namespace {

constexpr uint16_t kBiosData = 0x40;

using Area = ScreenArea;

uint16_t g_video = 0xB800;
uint16_t g_pageOffset = 0;
ScreenCursor g_cur;  // the screen's size, the cursor and the window
uint8_t g_startAttr = 0x07;
bool g_redirected = false;
uint8_t g_lastAttr = 0x07;  // of the last console write

uint8_t g_out[256];
uint16_t g_outLen = 0;

bool OnScreen(int row, int col) { return CellOnScreen(g_cur.cols, g_cur.rows, row, col); }

uint16_t CellOffset(int row, int col) {
  return static_cast<uint16_t>(g_pageOffset + ((row - 1) * g_cur.cols + (col - 1)) * 2);
}

void FlushOut() {
  if (g_outLen == 0) return;
  uint32_t wrote = 0;
  PlatWrite(1, g_out, g_outLen, &wrote);
  g_outLen = 0;
}

void OutByte(uint8_t c) {
  if (g_outLen == sizeof g_out) FlushOut();
  g_out[g_outLen++] = c;
}

void BiosCursor() {
  DosRegs r = DosRegsFor(0x0200);
  r.bx = static_cast<uint32_t>(FarRead8(kBiosData, 0x62)) << 8;
  r.dx = static_cast<uint32_t>((g_cur.row - 1) << 8 | (g_cur.col - 1));
  DosInt10(&r);
}

void ReadBiosCursor() {
  DosRegs r = DosRegsFor(0x0300);
  r.bx = static_cast<uint32_t>(FarRead8(kBiosData, 0x62)) << 8;
  DosInt10(&r);
  g_cur.Place(static_cast<int>(r.dx & 0xFF) + 1, static_cast<int>((r.dx >> 8) & 0xFF) + 1);
}

void ScrollUp(const Area& a, uint8_t attr) {
  DosRegs r = DosRegsFor(0x0601);
  r.bx = static_cast<uint32_t>(attr) << 8;
  r.cx = static_cast<uint32_t>((a.top - 1) << 8 | (a.left - 1));
  r.dx = static_cast<uint32_t>((a.bottom - 1) << 8 | (a.right - 1));
  DosInt10(&r);
}

// The DOS side of the screen core's rules: glyphs go into video memory,
// and to standard output as bytes when it is redirected.
struct DosModel {
  // PlatConsoleWriteGlyphs: in redirected output a code that would act
  // there is written as '?', so that a name cannot make a line of its own.
  bool allGlyphs;

  void Put(int row, int col, const uint8_t* s, int n, uint8_t attr) {
    uint16_t at = CellOffset(row, col);
    for (int i = 0; i < n; i++, at = static_cast<uint16_t>(at + 2)) {
      FarWrite16(g_video, at, static_cast<uint16_t>(s[i] | attr << 8));
      if (g_redirected) OutByte(allGlyphs && ActsInConsoleWrite(s[i]) ? '?' : s[i]);
    }
  }
  void Code(uint8_t c) {
    if (g_redirected) {
      OutByte(c);
    } else if (c == 7) {
      DosRegs r = DosRegsFor(0x0E07);
      DosInt10(&r);
    }
  }
  void ScrollUp(const Area& a, uint8_t attr) { ::ScrollUp(a, attr); }
  void MovedDown() {}
};

// Direct write and fill: the cells that CellsFromStart gives. Video memory
// holds the rows one after the other, so the run's cells are consecutive.
void PutRun(const uint8_t* s, uint8_t repeated, int n, int row, int col, uint8_t attr) {
  int count = CellsFromStart(g_cur.cols, g_cur.rows, row, col, n);
  if (count == 0) return;
  uint16_t at = CellOffset(row, col);
  if (s == nullptr) {
    FarFill16(g_video, at, static_cast<uint16_t>(repeated | attr << 8), static_cast<uint16_t>(count));
    return;
  }
  for (int i = 0; i < count; i++, at = static_cast<uint16_t>(at + 2))
    FarWrite16(g_video, at, static_cast<uint16_t>(s[i] | attr << 8));
}

void BlankCells(int row, int col, int count, uint8_t attr) {
  FarFill16(g_video, CellOffset(row, col), static_cast<uint16_t>(' ' | attr << 8),
            static_cast<uint16_t>(count));
}

char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

}  // namespace

void DosScreenStart() {
  uint8_t mode = FarRead8(kBiosData, 0x49);
  g_video = mode == 7 ? 0xB000 : 0xB800;
  int cols = FarRead16(kBiosData, 0x4A);
  int lastRow = FarRead8(kBiosData, 0x84);
  g_cur.Reset(cols >= 1 && cols <= 255 ? cols : 80, lastRow >= 1 && lastRow < 255 ? lastRow + 1 : 25);
  g_pageOffset = FarRead16(kBiosData, 0x4E);
  ReadBiosCursor();
  DosRegs r = DosRegsFor(0x0800);
  r.bx = static_cast<uint32_t>(FarRead8(kBiosData, 0x62)) << 8;
  DosInt10(&r);
  g_startAttr = static_cast<uint8_t>(r.ax >> 8);
  // Standard output is the console when it is a device with the console
  // output bit (IOCTL get device information).
  DosRegs q = DosRegsFor(0x4400);
  q.bx = 1;
  g_redirected = DosCall(&q) == 0 && (q.dx & 0x82) != 0x82;
}

void DosScreenFinish() {
  FlushOut();
  BiosCursor();
}

// The layout of the host's dump: the rows without trailing blanks, a line
// "--", the attributes as two hex digits a cell; code page 437, CR LF.
bool DosScreenDump(const char* name) {
  int h = -1;
  if (PlatCreate(name, &h) != 0) return false;
  uint8_t line[2 * 255 + 2];
  uint32_t wrote = 0;
  bool ok = true;
  for (int r = 1; r <= g_cur.rows; r++) {
    int end = g_cur.cols;
    while (end > 0 && (PlatCellChar(r, end) == ' ' || PlatCellChar(r, end) == 0)) end--;
    int n = 0;
    for (int c = 1; c <= end; c++) line[n++] = PlatCellChar(r, c);
    line[n++] = '\r';
    line[n++] = '\n';
    ok = PlatWrite(h, line, static_cast<uint32_t>(n), &wrote) == 0 && ok;
  }
  ok = PlatWrite(h, "--\r\n", 4, &wrote) == 0 && ok;
  for (int r = 1; r <= g_cur.rows; r++) {
    int n = 0;
    for (int c = 1; c <= g_cur.cols; c++) {
      uint8_t a = PlatCellAttribute(r, c);
      line[n++] = static_cast<uint8_t>(HexDigit(a >> 4));
      line[n++] = static_cast<uint8_t>(HexDigit(a & 15));
    }
    line[n++] = '\r';
    line[n++] = '\n';
    ok = PlatWrite(h, line, static_cast<uint32_t>(n), &wrote) == 0 && ok;
  }
  return PlatClose(h) == 0 && ok;
}

uint8_t DosScreenLastAttribute() { return g_lastAttr; }

// After a child the cursor is where the child left it.
void DosScreenAfterChild() { ReadBiosCursor(); }

int PlatScreenWidth() { return g_cur.cols; }
int PlatScreenHeight() { return g_cur.rows; }
uint8_t PlatStartAttribute() { return g_startAttr; }

uint8_t PlatCellAttribute(int row, int col) {
  return OnScreen(row, col) ? FarRead8(g_video, static_cast<uint16_t>(CellOffset(row, col) + 1))
                            : 0;
}

uint8_t PlatCellChar(int row, int col) {
  return OnScreen(row, col) ? FarRead8(g_video, CellOffset(row, col)) : 0;
}

namespace {

enum class ConsoleOut : uint8_t { kCodes, kGlyphs, kLine };

// The console writes: codes that act and glyphs, glyphs alone, or codes
// and a line end; one break check after.
void WriteConsole(const uint8_t* s, int n, uint8_t attr, ConsoleOut how) {
  g_lastAttr = attr;
  DosModel model{how == ConsoleOut::kGlyphs};
  static const uint8_t kLineEnd[2] = {13, 10};
  if (s == nullptr) {
  } else if (how == ConsoleOut::kGlyphs) {
    ConsoleGlyphs(g_cur, model, s, n, attr);
  } else {
    ConsoleWrite(g_cur, model, s, n, attr);
    if (how == ConsoleOut::kLine) ConsoleWrite(g_cur, model, kLineEnd, 2, attr);
  }
  FlushOut();
  BiosCursor();
  DosCheckBreak();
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
  PutRun(s, 0, n, row, col, attr);
}

void PlatFill(int count, uint8_t ch, int row, int col, uint8_t attr) {
  PutRun(nullptr, ch, count, row, col, attr);
}

void PlatClearScreen(uint8_t attr) {
  const Area& w = g_cur.window;
  for (int r = w.top; r <= w.bottom; r++) BlankCells(r, w.left, w.right - w.left + 1, attr);
  g_cur.Home();
  BiosCursor();
}

void PlatSetWindow(int left, int top, int right, int bottom) {
  if (g_cur.SetWindow(left, top, right, bottom)) BiosCursor();
}

void PlatGotoXY(int col, int row) {
  if (g_cur.Place(col, row)) BiosCursor();
}

int PlatCursorRow() { return g_cur.row; }
int PlatCursorCol() { return g_cur.col; }

void PlatClearToEndOfLine(uint8_t attr) {
  int count = g_cur.ToEndOfLine();
  if (count > 0) BlankCells(g_cur.row, g_cur.col, count, attr);
}
