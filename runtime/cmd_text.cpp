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

void CmdSetVar() {
  int n = 0;
  uint16_t s = FetchAt(Operand(2), &n);
  uint16_t e = StoreTarget(Operand(1));
  if (n > EntryMaxLength(e)) n = EntryMaxLength(e);
  PlatAreaMove(kAreaVariables, EntryChars(e), s, static_cast<uint16_t>(n));
  SetEntryLength(e, n);
}

// Appends at most what fits into the entry's room.
static void AppendToEntry(uint16_t e, uint16_t s, int n) {
  int length = EntryLength(e);
  int room = EntryMaxLength(e) - length;
  if (n > room) n = room;
  if (n <= 0) return;
  PlatAreaMove(kAreaVariables, EntryChars(e) + length, s, static_cast<uint16_t>(n));
  SetEntryLength(e, length + n);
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
  uint16_t e = StoreTarget(Operand(1));
  if (b == EntryChars(e) && a != b) {
    // The target is the second text: join in a copy first.
    Text joined;
    FetchValue(firstId, &joined);
    Text second;
    FetchValue(secondId, &second);
    TextAppendText(&joined, &second);
    StoreValue(Operand(1), &joined);
    return;
  }
  // The joined text is cut at 255 before the store cuts it to the room.
  if (la + lb > 255) lb = 255 - la;
  if (a != EntryChars(e)) {  // otherwise the target already starts with it
    int n = la < EntryMaxLength(e) ? la : EntryMaxLength(e);
    PlatAreaMove(kAreaVariables, EntryChars(e), a, static_cast<uint16_t>(n));
    SetEntryLength(e, n);
  }
  AppendToEntry(e, b, lb);
}

void CmdLength() {
  int n = 0;
  FetchAt(Operand(2), &n);
  StoreNumber(Operand(1), n);
}

void CmdMidString() {
  Text s;
  FetchValue(Operand(2), &s);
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
  StoreValue(Operand(1), &piece);
}

static void ShiftCase(uint8_t from, uint8_t to) {
  Text t;
  FetchValue(Operand(1), &t);
  for (int i = 0; i < t.len; i++)
    if (t.ch[i] >= from && t.ch[i] <= to) t.ch[i] = static_cast<uint8_t>(t.ch[i] ^ 0x20);
  StoreValue(Operand(1), &t);
}

void CmdLower() { ShiftCase('A', 'Z'); }
void CmdUpper() { ShiftCase('a', 'z'); }
