// VariableArea entries and the VarId index over them. An entry is the
// VarId (2 bytes), the maximum length (1), the current length (1) and
// maximum-length bytes of room for the characters. Entries are named by
// their offsets in the platform's variable block.
#pragma once
#include <stdint.h>

#include "common/program_format.h"
#include "platform/platform.h"
#include "runtime/interpreter.h"
#include "runtime/runtime_state.h"

// An entry is named by its offset; these read and change its fields.
[[gnu::always_inline]] inline int16_t EntryId(uint16_t e) {
  return static_cast<int16_t>(PlatAreaGet16(kAreaVariables, e));
}
[[gnu::always_inline]] inline uint8_t EntryMaxLength(uint16_t e) { return PlatAreaGet8(kAreaVariables, e + 2); }
[[gnu::always_inline]] inline uint8_t EntryLength(uint16_t e) { return PlatAreaGet8(kAreaVariables, e + 3); }
// Every store of a value ends here, except those of the commands that the
// loader gives records of their own, whose targets are never literals. A
// store into a literal is noted (see RuntimeState::literalStored).
inline void SetEntryLength(uint16_t e, int length) {
  if (IsLiteralId(EntryId(e))) g_rt.literalStored = true;
  PlatAreaPut8(kAreaVariables, e + 3, static_cast<uint8_t>(length));
}
// The offset of the entry's characters.
[[gnu::always_inline]] inline uint16_t EntryChars(uint16_t e) { return static_cast<uint16_t>(e + kVarEntryHeader); }

// The value of an entry that holds 1 to 9 plain digits, which is what most
// comparisons of a loop meet; false for any other value.
inline bool EntryShortDecimal(uint16_t e, int32_t* out) {
  uint32_t n = EntryLength(e);
  if (n - 1u > 8u) return false;
  uint32_t chars = e + kVarEntryHeader;
  uint32_t v = PlatAreaGet8(kAreaVariables, chars) - static_cast<uint32_t>('0');
  if (v > 9) return false;
  for (uint32_t i = 1; i < n; i++) {
    uint32_t d = PlatAreaGet8(kAreaVariables, chars + i) - static_cast<uint32_t>('0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

// The entry's cut mark (see RuntimeState::cutMarks). Until a value is
// first cut no mark is set, which spares every store clearing its own.
inline bool EntryCut(uint16_t e) {
  return g_rt.cutSeen && (g_rt.cutMarks[e >> 5] >> ((e >> 2) & 7) & 1) != 0;
}
inline void SetEntryCut(uint16_t e, bool cut) {
  uint8_t bit = static_cast<uint8_t>(1u << ((e >> 2) & 7));
  if (cut) {
    g_rt.cutMarks[e >> 5] = static_cast<uint8_t>(g_rt.cutMarks[e >> 5] | bit);
    g_rt.cutSeen = true;
  } else if (g_rt.cutSeen) {
    g_rt.cutMarks[e >> 5] = static_cast<uint8_t>(g_rt.cutMarks[e >> 5] & ~bit);
  }
}
// Whether the value that FetchAt found at `chars` for the VarId is cut
// (VarId 0, the empty text, never is).
inline bool FetchedCut(int16_t id, uint16_t chars) {
  return id != kNoOperand && EntryCut(static_cast<uint16_t>(chars - kVarEntryHeader));
}

// Where the characters of a VarId's value lie in the variable block (an
// offset that stays good until the next store), without a copy. VarId 0
// gives the empty text; a VarId that the program does not hold ends it as
// FetchValue does.
uint16_t FetchAt(int16_t id, int* length);
// The entry that a store into the VarId changes; a VarId that the program
// does not hold ends it as StoreValue does.
uint16_t StoreTarget(int16_t id);

// The same for operand slot `slot` of the current command, through the
// entry the loader resolved for it; a slot without one goes by its VarId.
// (A slot without an entry goes the VarId's way, out of line.)
// The value's offset in the low 16 bits and its length above them, so
// that the caller's length never has to live in memory.
uint32_t SlotValueByVarId(int slot);
uint16_t SlotTargetByVarId(int slot);
inline uint16_t SlotValueAt(int slot, int* length) {
  if (!SlotHasEntry(slot)) {
    uint32_t found = SlotValueByVarId(slot);
    *length = static_cast<int>(found >> 16);
    return static_cast<uint16_t>(found);
  }
  uint16_t e = RecordWord(slot);
  *length = EntryLength(e);
  return EntryChars(e);
}
inline uint16_t SlotTarget(int slot) {
  return SlotHasEntry(slot) ? RecordWord(slot) : SlotTargetByVarId(slot);
}
// Whether the value that SlotValueAt found at `chars` for the slot is cut
// (a slot without an entry reads as the empty text, which never is).
inline bool SlotValueCut(int slot, uint16_t chars) {
  return SlotHasEntry(slot) && EntryCut(static_cast<uint16_t>(chars - kVarEntryHeader));
}
// FetchValue, StoreValue, StoreValueMarked, ValueIsCut, StoreNumber and
// NumericValue of a slot.
void FetchSlot(int slot, Text* out);
void StoreSlot(int slot, const Text* value);
void StoreSlotMarked(int slot, const Text* value, bool cut);
bool SlotIsCut(int slot);
void StoreSlotNumber(int slot, int32_t value);
int32_t SlotNumber(int slot);

// The size of the index table for E entries: a power of two at least
// twice E, at least 16.
uint32_t VarIndexSlots(int16_t entries);
// The VarId index over the entries, built as the loader puts them into
// the variable block: VarIndexStart gives it `slots` slots (a power of
// two) in the index block, which is all zero, and VarIndexEnter enters the
// entry at offset `e` unless an earlier entry has its VarId. A slot holds
// its entry's offset plus one, so that a block given all zero is an empty
// index: 0 is a free slot.
inline void VarIndexStart(uint32_t slots) {
  g_rt.varSlotMask = static_cast<uint16_t>(slots - 1);
}
[[gnu::always_inline]] inline void VarIndexEnter(uint16_t e) {
  int16_t id = EntryId(e);
  // VarId 0 means "no operand" and is never looked up.
  if (id == kNoOperand) return;
  uint16_t mask = g_rt.varSlotMask;
  for (uint16_t i = static_cast<uint16_t>(id) & mask;; i = static_cast<uint16_t>((i + 1) & mask)) {
    uint16_t s = PlatAreaGet16(kAreaVarIndex, 2u * i);
    if (s == 0) return PlatAreaPut16(kAreaVarIndex, 2u * i, static_cast<uint16_t>(e + 1u));
    if (EntryId(static_cast<uint16_t>(s - 1u)) == id) return;  // an earlier entry wins
  }
}
