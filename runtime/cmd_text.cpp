// The variable and text commands: SETVAR, CONCAT, LENGTH, MIDSTRIN, LOWER
// and UPPER.
#include <string.h>

#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"
#include "runtime/variable_area.h"

// These commands work on the values where they lie in VariableArea: they
// run in every loop of a program, and a copy of each text would cost more
// than the command itself.

// A copy keeps the source's cut mark, and gets one when it has to be cut
// to the target's room.

void CmdSetVar() {
  int n = 0;
  uint16_t s = FetchAt(Operand(2), &n);
  bool cut = FetchedCut(Operand(2), s);
  uint16_t e = StoreTarget(Operand(1));
  if (n > EntryMaxLength(e)) {
    n = EntryMaxLength(e);
    cut = true;
  }
  PlatAreaMove(kAreaVariables, EntryChars(e), s, static_cast<uint16_t>(n));
  SetEntryLength(e, n);
  SetEntryCut(e, cut);
}

// Appends at most what fits into the entry's room; true when all of it fit.
static bool AppendToEntry(uint16_t e, uint16_t s, int n) {
  int length = EntryLength(e);
  int room = EntryMaxLength(e) - length;
  bool whole = n <= room;
  if (!whole) n = room;
  if (n <= 0) return whole;
  PlatAreaMove(kAreaVariables, EntryChars(e) + length, s, static_cast<uint16_t>(n));
  SetEntryLength(e, length + n);
  return whole;
}

void CmdConcat() {
  // Two operands append to the target's own value; a third operand slot,
  // whatever it holds, makes the target operand 2 followed by operand 3.
  // Operand 2 is read before operand 3, and both before the store.
  bool three = Operand(3) != kNoOperand;
  int16_t firstId = three ? Operand(2) : Operand(1);
  int16_t secondId = three ? Operand(3) : Operand(2);
  int la = 0, lb = 0;
  uint16_t a = FetchAt(firstId, &la);
  uint16_t b = FetchAt(secondId, &lb);
  // The joined text is cut when either part was, or when it is longer
  // than 255 or than the target's room.
  bool cut = FetchedCut(firstId, a) || FetchedCut(secondId, b) || la + lb > 255;
  uint16_t e = StoreTarget(Operand(1));
  if (b == EntryChars(e) && a != b) {
    // The target is the second text: join in a copy first.
    Text joined;
    FetchValue(firstId, &joined);
    Text second;
    FetchValue(secondId, &second);
    TextAppendText(&joined, &second);
    StoreValueMarked(Operand(1), &joined, cut);
    return;
  }
  // The joined text is cut at 255 before the store cuts it to the room.
  if (la + lb > 255) lb = 255 - la;
  if (a != EntryChars(e)) {  // otherwise the target already starts with it
    int n = la;
    if (n > EntryMaxLength(e)) {
      n = EntryMaxLength(e);
      cut = true;
    }
    PlatAreaMove(kAreaVariables, EntryChars(e), a, static_cast<uint16_t>(n));
    SetEntryLength(e, n);
  }
  if (!AppendToEntry(e, b, lb)) cut = true;
  SetEntryCut(e, cut);
}

void CmdLength() {
  int n = 0;
  bool cut = FetchedCut(Operand(2), FetchAt(Operand(2), &n));
  StoreNumber(Operand(1), n);
  // The length of a cut value is not the length of the whole one.
  if (cut) SetEntryCut(StoreTarget(Operand(1)), true);
}

void CmdMidString() {
  Text s;
  FetchValue(Operand(2), &s);
  bool cut = ValueIsCut(Operand(2));
  int32_t p = static_cast<int16_t>(static_cast<uint16_t>(NumericValue(Operand(3)) & 0xFFFF));
  int32_t c = static_cast<int16_t>(static_cast<uint16_t>(NumericValue(Operand(4)) & 0xFFFF));
  if (p < 1) p = 1;
  if (c < 0) c = 0;
  Text piece;
  TextClear(&piece);
  if (p <= s.len) {
    int32_t rest = s.len - (p - 1);
    TextSet(&piece, s.ch + (p - 1), c < rest ? c : rest);
  }
  // A piece of a cut value is whole when it ends before the cut.
  bool reachesCut = p - 1 + piece.len >= s.len;
  StoreValueMarked(Operand(1), &piece, cut && reachesCut);
}

static void ShiftCase(uint8_t from, uint8_t to) {
  Text t;
  FetchValue(Operand(1), &t);
  bool cut = ValueIsCut(Operand(1));
  for (int i = 0; i < t.len; i++)
    if (t.ch[i] >= from && t.ch[i] <= to) t.ch[i] = static_cast<uint8_t>(t.ch[i] ^ 0x20);
  StoreValueMarked(Operand(1), &t, cut);
}

void CmdLower() { ShiftCase('A', 'Z'); }
void CmdUpper() { ShiftCase('a', 'z'); }
