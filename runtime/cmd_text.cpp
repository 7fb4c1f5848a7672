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

// Copies n characters from one entry to another (entries never overlap;
// a copy onto itself changes nothing).
static void CopyChars(uint16_t to, uint16_t from, int n) {
  PlatAreaCopy(kAreaVariables, to, from, static_cast<uint16_t>(n));
}

// A copy keeps the source's cut mark, and gets one when it has to be cut
// to the target's room.

[[gnu::cold]] void CmdSetVar() {
  int n = 0;
  uint16_t s = SlotValueAt(2, &n);
  bool cut = SlotValueCut(2, s);
  uint16_t e = SlotTarget(1);
  if (n > EntryMaxLength(e)) {
    n = EntryMaxLength(e);
    cut = true;
  }
  CopyChars(EntryChars(e), s, n);
  SetEntryLength(e, n);
  SetEntryCut(e, cut);
}

// The target is the second text of the join: joined in a copy first.
[[gnu::cold]] static void ConcatIntoSecond(int firstSlot, int secondSlot, bool cut) {
  Text joined;
  FetchSlot(firstSlot, &joined);
  Text second;
  FetchSlot(secondSlot, &second);
  TextAppendText(&joined, &second);
  StoreSlotMarked(1, &joined, cut);
}

[[gnu::cold]] void CmdConcat() {
  // Two operands append to the target's own value; a third operand slot,
  // whatever it holds, makes the target operand 2 followed by operand 3.
  // Operand 2 is read before operand 3, and both before the store.
  bool three = RecordCount() >= 3 && (SlotHasEntry(3) || Operand(3) != kNoOperand);
  int firstSlot = three ? 2 : 1;
  int secondSlot = three ? 3 : 2;
  int la = 0, lb = 0;
  uint16_t a = SlotValueAt(firstSlot, &la);
  uint16_t b = SlotValueAt(secondSlot, &lb);
  // The joined text is cut when either part was, or when it is longer
  // than 255 or than the target's room.
  bool cut = SlotValueCut(firstSlot, a) || SlotValueCut(secondSlot, b) || la + lb > 255;
  uint16_t e = SlotTarget(1);
  uint16_t chars = EntryChars(e);
  if (b == chars && a != b) {
    ConcatIntoSecond(firstSlot, secondSlot, cut);
    return;
  }
  // The joined text is cut at 255 before the store cuts it to the room.
  if (la + lb > 255) lb = 255 - la;
  int room = EntryMaxLength(e);
  int length = la;
  if (a != chars) {  // otherwise the target already starts with it
    if (length > room) {
      length = room;
      cut = true;
    }
    CopyChars(chars, a, length);
  } else {
    length = EntryLength(e);
  }
  // The second text, as far as the room goes.
  if (lb > room - length) {
    lb = room - length;
    cut = true;
  }
  if (lb > 0) {
    CopyChars(static_cast<uint16_t>(chars + length), b, lb);
    length += lb;
  }
  SetEntryLength(e, length);
  SetEntryCut(e, cut);
}

[[gnu::cold]] void CmdLength() {
  int n = 0;
  uint16_t at = SlotValueAt(2, &n);
  // The length of a cut value is not the length of the whole one.
  bool cut = SlotValueCut(2, at);
  uint16_t e = SlotTarget(1);
  // The digits of 0 to 255, packed first digit lowest, written where the
  // target's characters lie, as many as its room takes.
  uint32_t v = static_cast<uint32_t>(n);
  uint32_t hundreds = v / 100, tens = v / 10 % 10, ones = v % 10;
  uint32_t count = v >= 100 ? 3 : (v >= 10 ? 2 : 1);
  uint32_t packed = 0x303030u + (v >= 100 ? hundreds | tens << 8 | ones << 16
                                          : (v >= 10 ? tens | ones << 8 : ones));
  uint32_t room = EntryMaxLength(e);
  uint16_t chars = EntryChars(e);
  for (uint32_t i = 0; i < count && i < room; i++, packed >>= 8)
    PlatAreaPut8(kAreaVariables, chars + i, static_cast<uint8_t>(packed));
  if (count > room) {
    count = room;
    cut = true;
  }
  SetEntryLength(e, static_cast<int>(count));
  SetEntryCut(e, cut);
}

// The same commands on records whose operands all name entries (the
// loader gives such records opcodes of their own). They take the case that
// a loop meets nearly always, a value that is not cut and a result within
// its room, in a few steps, and leave any other to the commands above. No
// mark is set before a value is first cut, so until then they need not
// look at the marks at all.

// An entry's fields by offsets of 32 bits, which need no narrowing: an
// entry and its room lie inside the 64 KiB area.
static inline uint32_t EntryWord(uint32_t at, uint32_t slot) {
  return PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader + 2u * (slot - 1u));
}
static inline uint32_t Length32(uint32_t e) { return PlatAreaGet8(kAreaVariables, e + 3u); }
static inline uint32_t Room32(uint32_t e) { return PlatAreaGet8(kAreaVariables, e + 2u); }
static inline void SetLength32(uint32_t e, uint32_t n) {
  PlatAreaPut8(kAreaVariables, e + 3u, static_cast<uint8_t>(n));
}
static inline void Copy32(uint32_t to, uint32_t from, uint32_t n) {
  PlatAreaCopy(kAreaVariables, to, from, static_cast<uint16_t>(n));
}
static inline bool Cut32(uint32_t e) { return EntryCut(static_cast<uint16_t>(e)); }

// Each reads whether any mark is set once, clears the target's mark and
// sets its length before it copies: the copy then ends the command, and
// the characters it reads are not the length byte.

void CmdSetVarEntries() {
  uint32_t at = g_rt.current;
  uint32_t e = EntryWord(at, 1), s = EntryWord(at, 2);
  uint32_t n = Length32(s);
  bool marks = g_rt.cutSeen;
  if (n > Room32(e) || (marks && Cut32(s))) return CmdSetVar();
  if (marks) SetEntryCut(static_cast<uint16_t>(e), false);
  SetLength32(e, n);
  Copy32(e + kVarEntryHeader, s + kVarEntryHeader, n);
}

// The target's own value and operand 2.
void CmdAppendEntries() {
  uint32_t at = g_rt.current;
  uint32_t e = EntryWord(at, 1), b = EntryWord(at, 2);
  uint32_t length = Length32(e), lb = Length32(b);
  if (length + lb > Room32(e) || (g_rt.cutSeen && (Cut32(e) || Cut32(b)))) return CmdConcat();
  SetLength32(e, length + lb);
  Copy32(e + kVarEntryHeader + length, b + kVarEntryHeader, lb);
}

// Operand 2 then operand 3 into the target; the target as the second text
// (and not the first too) needs a copy of its own, which CmdConcat makes.
void CmdJoinEntries() {
  uint32_t at = g_rt.current;
  uint32_t e = EntryWord(at, 1), a = EntryWord(at, 2), b = EntryWord(at, 3);
  uint32_t la = Length32(a), lb = Length32(b);
  bool marks = g_rt.cutSeen;
  if (la + lb > Room32(e) || (b == e && a != b) || (marks && (Cut32(a) || Cut32(b))))
    return CmdConcat();
  if (marks) SetEntryCut(static_cast<uint16_t>(e), false);
  SetLength32(e, la + lb);
  if (a != e) Copy32(e + kVarEntryHeader, a + kVarEntryHeader, la);
  Copy32(e + kVarEntryHeader + la, b + kVarEntryHeader, lb);
}

// The digits of the length, the last two in one word.
void CmdLengthEntries() {
  uint32_t at = g_rt.current;
  uint32_t e = EntryWord(at, 1), s = EntryWord(at, 2);
  uint32_t v = Length32(s);
  uint32_t count = v >= 100 ? 3 : (v >= 10 ? 2 : 1);
  bool marks = g_rt.cutSeen;
  if (count > Room32(e) || (marks && Cut32(s))) return CmdLength();
  if (marks) SetEntryCut(static_cast<uint16_t>(e), false);
  SetLength32(e, count);
  uint32_t chars = e + kVarEntryHeader;
  if (count == 1) return PlatAreaPut8(kAreaVariables, chars, static_cast<uint8_t>('0' + v));
  if (count == 3) {
    PlatAreaPut8(kAreaVariables, chars++, static_cast<uint8_t>('0' + v / 100));
    v %= 100;
  }
  PlatAreaPut16(kAreaVariables, chars, static_cast<uint16_t>(0x3030u + (v / 10 | v % 10 << 8)));
}

void CmdMidString() {
  Text s;
  FetchSlot(2, &s);
  bool cut = SlotIsCut(2);
  int32_t p = static_cast<int16_t>(static_cast<uint16_t>(SlotNumber(3) & 0xFFFF));
  int32_t c = static_cast<int16_t>(static_cast<uint16_t>(SlotNumber(4) & 0xFFFF));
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
  StoreSlotMarked(1, &piece, cut && reachesCut);
}

static void ShiftCase(uint8_t from, uint8_t to) {
  Text t;
  FetchSlot(1, &t);
  bool cut = SlotIsCut(1);
  for (int i = 0; i < t.len; i++)
    if (t.ch[i] >= from && t.ch[i] <= to) t.ch[i] = static_cast<uint8_t>(t.ch[i] ^ 0x20);
  StoreSlotMarked(1, &t, cut);
}

void CmdLower() { ShiftCase('A', 'Z'); }
void CmdUpper() { ShiftCase('a', 'z'); }
