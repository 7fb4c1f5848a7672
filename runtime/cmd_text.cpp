// The variable and text commands: SETVAR, CONCAT, LENGTH, MIDSTRIN, LOWER
// and UPPER.
#include "runtime/commands.h"
#include "runtime/interpreter.h"

void CmdSetVar() {
  Text t;
  FetchValue(Operand(2), &t);
  StoreValue(Operand(1), &t);
}

void CmdConcat() {
  // Two operands append to the target's own value; a third operand slot,
  // whatever it holds, makes the target operand 2 followed by operand 3.
  int first = Operand(3) != kNoOperand ? 2 : 1;
  Text joined, more;
  FetchValue(Operand(first), &joined);
  FetchValue(Operand(first + 1), &more);
  TextAppendText(&joined, &more);
  StoreValue(Operand(1), &joined);
}

void CmdLength() {
  Text t;
  FetchValue(Operand(2), &t);
  StoreNumber(Operand(1), t.len);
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
