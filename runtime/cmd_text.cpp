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
// a copy onto itself changes nothing): inline where a loop runs it, by
// the general move on the rarer ways.
static inline void CopyChars(uint16_t to, uint16_t from, int n) {
  PlatAreaCopy(kAreaVariables, to, from, static_cast<uint16_t>(n));
}
static void MoveChars(uint16_t to, uint16_t from, int n) {
  PlatAreaMove(kAreaVariables, to, from, static_cast<uint16_t>(n));
}

// A copy keeps the source's cut mark, and gets one when it has to be cut
// to the target's room.

[[gnu::cold]] static void SetVarAnyCase() {
  int n = 0;
  uint16_t s = SlotValueAt(2, &n);
  bool cut = SlotValueCut(2, s);
  uint16_t e = SlotTarget(1);
  if (n > EntryMaxLength(e)) {
    n = EntryMaxLength(e);
    cut = true;
  }
  MoveChars(EntryChars(e), s, n);
  SetEntryLength(e, n);
  SetEntryCut(e, cut);
}

// Each text command first tries the case that a loop meets nearly always:
// every operand an entry, no value ever cut, the result fits its room. That
// case needs neither cut marks nor cutting; any other goes the whole way.

void CmdSetVar() {
  if ((RecordNoEntryBits() & 3) != 0 || g_rt.cutSeen) return SetVarAnyCase();
  uint16_t e = RecordWord(1), s = RecordWord(2);
  int n = EntryLength(s);
  if (n > EntryMaxLength(e)) return SetVarAnyCase();
  CopyChars(EntryChars(e), EntryChars(s), n);
  SetEntryLength(e, n);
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

[[gnu::cold]] static void ConcatAnyCase() {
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
    MoveChars(chars, a, length);
  } else {
    length = EntryLength(e);
  }
  // The second text, as far as the room goes.
  if (lb > room - length) {
    lb = room - length;
    cut = true;
  }
  if (lb > 0) {
    MoveChars(static_cast<uint16_t>(chars + length), b, lb);
    length += lb;
  }
  SetEntryLength(e, length);
  SetEntryCut(e, cut);
}

// The fast cases reach an entry's fields by offsets of 32 bits, which
// need no narrowing: an entry and its room lie inside the 64 KiB area.
static inline uint32_t Length32(uint32_t e) { return PlatAreaGet8(kAreaVariables, e + 3u); }
static inline uint32_t Room32(uint32_t e) { return PlatAreaGet8(kAreaVariables, e + 2u); }
static inline void SetLength32(uint32_t e, uint32_t n) {
  PlatAreaPut8(kAreaVariables, e + 3u, static_cast<uint8_t>(n));
}
static inline void Copy32(uint32_t to, uint32_t from, uint32_t n) {
  PlatAreaCopy(kAreaVariables, to, from, static_cast<uint16_t>(n));
}

// The target's own value and operand 2.
[[gnu::noinline]] static void AppendFast(uint32_t at) {
  uint32_t e = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader);
  uint32_t b = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader + 2u);
  uint32_t length = Length32(e), lb = Length32(b);
  if (length + lb > Room32(e)) return ConcatAnyCase();
  Copy32(e + kVarEntryHeader + length, b + kVarEntryHeader, lb);
  SetLength32(e, length + lb);
}

// Operand 2 then operand 3; the target as the second text (and not the
// first too) needs a copy of its own.
[[gnu::noinline]] static void JoinFast(uint32_t at) {
  uint32_t e = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader);
  uint32_t a = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader + 2u);
  uint32_t b = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader + 4u);
  uint32_t la = Length32(a), lb = Length32(b);
  if (la + lb > Room32(e) || (b == e && a != b)) return ConcatAnyCase();
  if (a != e) Copy32(e + kVarEntryHeader, a + kVarEntryHeader, la);
  Copy32(e + kVarEntryHeader + la, b + kVarEntryHeader, lb);
  SetLength32(e, la + lb);
}

void CmdConcat() {
  uint32_t at = g_rt.current;
  uint8_t noEntry = PlatAreaGet8(kAreaCommands, at);
  if (g_rt.cutSeen) return ConcatAnyCase();
  if (PlatAreaGet8(kAreaCommands, at + 3u) < 3) {
    if ((noEntry & 3) != 0) return ConcatAnyCase();
    return AppendFast(at);
  }
  if ((noEntry & 7) != 0) return ConcatAnyCase();
  JoinFast(at);
}

[[gnu::cold]] static void LengthAnyCase() {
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

void CmdLength() {
  if ((RecordNoEntryBits() & 3) != 0 || g_rt.cutSeen) return LengthAnyCase();
  uint16_t e = RecordWord(1);
  uint32_t v = EntryLength(RecordWord(2));
  uint32_t room = EntryMaxLength(e);
  uint16_t chars = EntryChars(e);
  uint32_t count;
  if (v >= 100) {
    if (room < 3) return LengthAnyCase();
    PlatAreaPut8(kAreaVariables, chars, static_cast<uint8_t>('0' + v / 100));
    PlatAreaPut8(kAreaVariables, chars + 1u, static_cast<uint8_t>('0' + v / 10 % 10));
    PlatAreaPut8(kAreaVariables, chars + 2u, static_cast<uint8_t>('0' + v % 10));
    count = 3;
  } else if (v >= 10) {
    if (room < 2) return LengthAnyCase();
    PlatAreaPut8(kAreaVariables, chars, static_cast<uint8_t>('0' + v / 10));
    PlatAreaPut8(kAreaVariables, chars + 1u, static_cast<uint8_t>('0' + v % 10));
    count = 2;
  } else {
    if (room < 1) return LengthAnyCase();
    PlatAreaPut8(kAreaVariables, chars, static_cast<uint8_t>('0' + v));
    count = 1;
  }
  SetEntryLength(e, static_cast<int>(count));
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
