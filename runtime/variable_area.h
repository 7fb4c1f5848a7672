// VariableArea entries and the VarId index over them. An entry is the
// VarId (2 bytes), the maximum length (1), the current length (1) and
// maximum-length bytes of room for the characters.
#pragma once
#include <stdint.h>

#include "common/program_format.h"

// An entry is a VarEntry record (common/program_format.h) with the room of
// its maximum length.
inline int16_t EntryId(const uint8_t* e) { return VarEntryId(e); }
inline uint8_t EntryMaxLength(const uint8_t* e) { return VarEntryMaxLength(e); }
inline uint8_t EntryLength(const uint8_t* e) { return VarEntryLength(e); }
inline uint8_t* EntryChars(uint8_t* e) { return VarEntryChars(e); }
inline const uint8_t* EntryChars(const uint8_t* e) { return VarEntryChars(e); }
inline void SetEntryLength(uint8_t* e, int length) {
  SetVarEntryLength(e, static_cast<uint8_t>(length));
}
inline uint32_t EntrySize(const uint8_t* e) { return VarEntryAreaBytes(VarEntryMaxLength(e)); }

// The characters of a VarId's value where they lie, without a copy: the
// pointer stays good until the next store. VarId 0 gives the empty text; a
// VarId that the program does not hold ends it as FetchValue does.
const uint8_t* FetchRef(int16_t id, int* length);
// The entry that a store into the VarId changes; a VarId that the program
// does not hold ends it as StoreValue does.
uint8_t* StoreTarget(int16_t id);

// The size of the index table for E entries: a power of two at least
// twice E, at least 16.
uint32_t VarIndexSlots(int16_t entries);
// Fills g_rt.varSlots (room for `slots` offsets, a power of two) from the
// g_rt.variableCount entries of g_rt.variableArea.
void BuildVarIndex(uint32_t slots);
