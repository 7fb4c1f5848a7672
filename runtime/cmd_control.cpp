// The commands that steer the program: GOTO, COMPARE, LABEL, HALT,
// BREAKON and BREAKOFF.
#include "common/number_syntax.h"
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"
#include "runtime/variable_area.h"

void CmdGoto() { JumpToSlot(1); }

void CmdLabel() {}

// -1, 0 or 1 as a is below, equal to or above b, byte by byte; a text that
// begins the other is the smaller.
static int CompareTexts(const uint8_t* a, int la, const uint8_t* b, int lb) {
  int n = la < lb ? la : lb;
  for (int i = 0; i < n; i++)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}

[[gnu::cold]] void CmdCompare() {
  // Both values are read where they lie; the first view must outlive the
  // second, so each has its own scratch room.
  int la = 0, lb = 0;
  uint16_t atA = SlotValueAt(1, &la);
  uint16_t atB = SlotValueAt(2, &lb);
  uint8_t scratchA[255], scratchB[255];
  const uint8_t* a = PlatAreaView(kAreaVariables, atA, static_cast<uint16_t>(la), scratchA);
  const uint8_t* b = PlatAreaView(kAreaVariables, atB, static_cast<uint16_t>(lb), scratchB);
  int32_t x = 0, y = 0;
  int order;
  if (!ReadNumberQuick(a, la, &x)) {
    order = CompareTexts(a, la, b, lb);
  } else {
    // Whether the comparison is numeric depends on A; a number against a
    // text decides nothing.
    if (!ReadNumberQuick(b, lb, &y)) return;
    order = x > y ? 1 : (x < y ? -1 : 0);
  }
  JumpToSlot(order > 0 ? 3 : (order < 0 ? 4 : 5));
}

// Both operands name entries (the loader gives such records an opcode of
// their own); any value other than a short number goes CmdCompare's way.
void CmdCompareEntries() {
  uint32_t at = g_rt.current;
  int32_t x = 0, y = 0;
  if (!EntryShortDecimal(PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader), &x) ||
      !EntryShortDecimal(PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader + 2u), &y))
    return CmdCompare();
  JumpToSlot(x > y ? 3 : (x < y ? 4 : 5));
}

// The same where operand 2 is a literal whose number, 0 to 255, the loader
// put in the record's second byte: it holds while no store has changed a
// literal.
void CmdCompareSmall() {
  uint32_t at = g_rt.current;
  int32_t x = 0;
  if (g_rt.literalStored ||
      !EntryShortDecimal(PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader), &x))
    return CmdCompareEntries();
  int32_t y = PlatAreaGet8(kAreaCommands, at + 1u);
  JumpToSlot(x > y ? 3 : (x < y ? 4 : 5));
}

// The HALT that ends every program has no operand: it ends with 0 without
// reading one.
void CmdHalt() {
  int32_t code = RecordCount() == 0 ? 0 : SlotNumber(1);
  EndProgram(static_cast<int>(static_cast<uint32_t>(code) & 0xFFu));
}

void CmdBreakOn() { PlatSetBreakChecking(true); }

void CmdBreakOff() { PlatSetBreakChecking(false); }
