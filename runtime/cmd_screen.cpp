// The screen commands: colours, clearing, frames, writing, the cursor, the
// speaker and pauses.
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"
#include "runtime/screen_cells.h"
#include "runtime/variable_area.h"

namespace {

// The eight frame characters of BOX1, BOX2 and BOX3: upper left, lower
// left, upper right, lower right, top line, bottom line, left side, right
// side.
constexpr uint8_t kFrames[3][8] = {
    {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},
    {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},
    {0xDE, 0xDE, 0xDD, 0xDD, 0xDF, 0xDC, 0xDE, 0xDD},
};
enum { kUpperLeft, kLowerLeft, kUpperRight, kLowerRight, kTop, kBottom, kLeft, kRight };

constexpr int kLineTextMax = 78;

// An operand's number (0 when it has none), as 32 bits or signed.
uint32_t OperandNumber(int slot) { return static_cast<uint32_t>(SlotNumber(slot)); }
int64_t OperandSignedNumber(int slot) { return SlotNumber(slot); }
// Rows, columns and counts on the screen take a number's low byte.
int LowByte(uint32_t v) { return static_cast<int>(v & 0xFFu); }

// foreground + 16 x background, modulo 256; 0 means no colour was given.
uint8_t ColourPair(int fgSlot, int bgSlot) {
  uint32_t fg = OperandNumber(fgSlot);
  uint32_t bg = OperandNumber(bgSlot);
  return static_cast<uint8_t>((fg + 16u * bg) & 0xFFu);
}

uint8_t PairOrCurrent(int fgSlot, int bgSlot) {
  uint8_t a = ColourPair(fgSlot, bgSlot);
  return a != 0 ? a : g_rt.currentAttr;
}

void GotoCell(uint32_t col, uint32_t row) { PlatGotoXY(LowByte(col), LowByte(row)); }

// Blanks the inside of the box whose border runs along rows t and b and
// columns l and r. Only the rows on the screen are visited.
void ClearInside(int64_t l, int64_t t, int64_t r, int64_t b, uint8_t attr) {
  int64_t count = (r - 1) - (l + 1) + 1;
  if (count <= 0) return;
  int64_t first = t + 1 < 1 ? 1 : t + 1;
  int64_t last = b - 1 > PlatScreenHeight() ? PlatScreenHeight() : b - 1;
  for (int64_t row = first; row <= last; row++) FillCells(count, ' ', row, l + 1, attr);
}

void ClearBoxOperands(uint8_t attr) {
  ClearInside(OperandSignedNumber(1), OperandSignedNumber(2), OperandSignedNumber(3),
              OperandSignedNumber(4), attr);
}

void DrawBox(const uint8_t* frame) {
  int l = LowByte(OperandNumber(1)), t = LowByte(OperandNumber(2)), r = LowByte(OperandNumber(3)),
      b = LowByte(OperandNumber(4));
  // The total as a signed 32-bit value; only a positive total gives a colour.
  int32_t total = static_cast<int32_t>(OperandNumber(5) + 16u * OperandNumber(6));
  uint8_t attr = total > 0 ? static_cast<uint8_t>(total & 0xFF) : g_rt.currentAttr;
  FillCells(1, frame[kUpperLeft], t, l, attr);
  FillCells(r - 1 - l, frame[kTop], t, l + 1, attr);
  FillCells(1, frame[kUpperRight], t, r, attr);
  for (int row = t + 1; row <= b - 1; row++) {
    FillCells(1, frame[kLeft], row, l, attr);
    FillCells(1, frame[kRight], row, r, attr);
  }
  FillCells(1, frame[kLowerLeft], b, l, attr);
  FillCells(r - 1 - l, frame[kBottom], b, l + 1, attr);
  FillCells(1, frame[kLowerRight], b, r, attr);
  ClearInside(l, t, r, b, attr);
  GotoCell(static_cast<uint32_t>(l + 1), static_cast<uint32_t>(t + 1));
}

}  // namespace

void CmdColor() {
  uint8_t a = ColourPair(1, 2);
  if (a == 0) return;
  g_rt.savedAttr = g_rt.currentAttr;
  g_rt.currentAttr = a;
}

void CmdBlink() {
  g_rt.savedAttr = g_rt.currentAttr;
  g_rt.currentAttr = static_cast<uint8_t>(g_rt.currentAttr ^ 0x80);
}

void CmdReverse() {
  g_rt.savedAttr = g_rt.currentAttr;
  uint8_t a = g_rt.currentAttr;
  g_rt.currentAttr = static_cast<uint8_t>(((a & 0x0F) << 4) | (a >> 4));
}

void CmdNormal() { g_rt.currentAttr = g_rt.savedAttr; }

void CmdClear() {
  uint8_t a = ColourPair(1, 2);
  if (a != 0) g_rt.currentAttr = a;
  PlatClearScreen(g_rt.currentAttr);
}

void CmdClearLine() {
  uint8_t attr = PairOrCurrent(2, 3);
  // 80 cells whatever the screen's width.
  FillCells(80, ' ', OperandSignedNumber(1), 1, attr);
  g_rt.currentAttr = g_rt.savedAttr;
}

void CmdClearBox() { ClearBoxOperands(PairOrCurrent(5, 6)); }

void CmdBox1() { DrawBox(kFrames[0]); }
void CmdBox2() { DrawBox(kFrames[1]); }
void CmdBox3() { DrawBox(kFrames[2]); }

void CmdWrite() {
  uint8_t kept = g_rt.currentAttr;
  g_rt.currentAttr = PairOrCurrent(2, 3);
  Text t;
  FetchSlot(1, &t);
  WriteText(&t);
  g_rt.currentAttr = kept;
}

void CmdWriteAt() {
  uint8_t attr = PairOrCurrent(4, 5);
  uint32_t col = OperandNumber(1) & 0xFFu, row = OperandNumber(2) & 0xFFu;
  Text t;
  FetchSlot(3, &t);
  WriteCells(t.ch, t.len, row, col, attr);
  GotoCell(col + t.len, row);
}

void CmdWriteLine() {
  int n = 0;
  uint16_t at = SlotValueAt(1, &n);
  if (n > kLineTextMax) n = kLineTextMax;
  // Most have no row: no second operand, or VarId 0.
  int32_t row = SlotHasEntry(2) || Operand(2) != kNoOperand ? SlotNumber(2) : 0;
  // A fixed bound of 25 rows, whatever the screen's height.
  if (row >= 1 && row <= 25) PlatGotoXY(1, row);
  // Read from the area where it lies; the row's number was read before, so
  // nothing has changed the area since.
  uint8_t scratch[kLineTextMax];
  PlatConsoleWriteLine(PlatAreaView(kAreaVariables, at, static_cast<uint16_t>(n), scratch), n,
                       g_rt.currentAttr);
}

void CmdCenter() {
  Text t;
  FetchSlot(1, &t);
  TextCut(&t, kLineTextMax);
  uint32_t value = OperandNumber(2);
  int row = value == 0 ? PlatCursorRow() : LowByte(value);
  int col = PlatScreenWidth() / 2 - t.len / 2 + 1;
  WriteCells(t.ch, t.len, row, col, g_rt.currentAttr);
}

void CmdGotoXY() { GotoCell(OperandNumber(1) & 0xFFFFu, OperandNumber(2) & 0xFFFFu); }

void CmdBeep() {
  uint32_t hertz = OperandNumber(1) & 0xFFFFu;
  uint16_t length = static_cast<uint16_t>((OperandNumber(2) * 100u) & 0xFFFFu);
  int count = LowByte(OperandNumber(3));
  if (count == 0) count = 1;
  for (int i = 0; i < count; i++) {
    PlatTone(static_cast<uint16_t>(hertz));
    PlatPause(length);
    PlatSilence();
    PlatPause(300);
  }
}

void CmdWait() { PlatPause(static_cast<uint16_t>((OperandNumber(1) * 100u) & 0xFFFFu)); }
