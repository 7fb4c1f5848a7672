// Operand access: the VarId index, fetch and store, and the numeric value
// rule.
#include "runtime/variable_area.h"

#include <string.h>

#include "common/number_syntax.h"
#include "runtime/interpreter.h"
#include "runtime/runtime_state.h"

namespace {

uint16_t SlotAt(uint16_t i) { return PlatAreaGet16(kAreaVarIndex, 2u * i); }

// The slot count is a power of two and the mask is one less, so the AND wraps the last slot to the
// first: with 16 slots, 15 + 1 = 16 and 16 & 15 = 0.
uint16_t NextSlot(uint16_t i) { return static_cast<uint16_t>((i + 1) & g_rt.varSlotMask); }

// The probe must begin at the slot where VarIndexEnter began, so both take the VarId as unsigned
// before masking; VarId -1 is 0xFFFF and with 16 slots starts at 15.
uint16_t HomeSlot(int16_t id) {
  return static_cast<uint16_t>(static_cast<uint16_t>(id) & g_rt.varSlotMask);
}

// "[<id>" or "[CLP%<id>" and the message.
[[noreturn]] void VariableError(int16_t id, bool parameterForm, const char* message) {
  RunTimeError(parameterForm ? "[CLP%" : "[", id, message);
}

}  // namespace

uint32_t VarIndexSlots(int16_t entries) {
  uint32_t want = entries > 0 ? 2u * static_cast<uint32_t>(entries) : 0u;
  // Doubling from 16 keeps the count a power of two, as the mask needs: 20 entries want 40 slots
  // and get 64. At least half the slots stay free, which is what ends the probe in FindEntry for a
  // VarId that is not held.
  uint32_t slots = 16;
  while (slots < want) slots <<= 1;
  return slots;
}

uint16_t FindEntry(int16_t id) {
  // Before the index is started (a mask of 0) no VarId is held.
  if (id == kNoOperand || g_rt.varSlotMask == 0) return kNoEntry;
  // Entries whose VarIds share a home slot lie in the slots after it, so the walk passes over
  // other VarIds and gives up only at a free slot.
  for (uint16_t i = HomeSlot(id);; i = NextSlot(i)) {
    uint16_t s = SlotAt(i);
    if (s == 0) return kNoEntry;
    uint16_t e = static_cast<uint16_t>(s - 1u);
    if (EntryId(e) == id) return e;
  }
}

uint16_t FetchAt(int16_t id, int* length) {
  if (id == kNoOperand) {
    *length = 0;
    // The offset means nothing here; callers go by the length of 0.
    return 0;
  }
  uint16_t e = FindEntry(id);
  if (e == kNoEntry) VariableError(id, false, "] Run time error...cannot find variable");
  *length = EntryLength(e);
  return EntryChars(e);
}

void FetchValue(int16_t id, Text* out) {
  int n = 0;
  uint16_t at = FetchAt(id, &n);
  out->len = static_cast<uint8_t>(n);
  PlatAreaGet(kAreaVariables, at, out->ch, static_cast<uint16_t>(n));
}

uint16_t StoreTarget(int16_t id) {
  uint16_t e = FindEntry(id);
  // Only a failed store uses the "[CLP%" form, for VarIds below kErrorLevelId; a failed fetch
  // reports "[" for each VarId.
  if (e == kNoEntry) VariableError(id, id < kErrorLevelId, "] Run time error...Variable not found");
  return e;
}

// Stores n bytes into entry e, cut to its room; the entry is marked cut
// when the value was (`cut`) or is now.
static void StoreBytesAt(uint16_t e, const uint8_t* s, int n, bool cut = false) {
  // The characters at the end are dropped: 1234 stored as a number into room for 2 leaves "12",
  // marked cut.
  if (n > EntryMaxLength(e)) {
    n = EntryMaxLength(e);
    cut = true;
  }
  if (n < 0) n = 0;
  SetEntryLength(e, n);
  SetEntryCut(e, cut);
  PlatAreaPut(kAreaVariables, EntryChars(e), s, static_cast<uint16_t>(n));
}

void StoreValue(int16_t id, const Text* value) { StoreBytesAt(StoreTarget(id), value->ch, value->len); }

void StoreValueMarked(int16_t id, const Text* value, bool cut) {
  StoreBytesAt(StoreTarget(id), value->ch, value->len, cut);
}

bool ValueIsCut(int16_t id) {
  if (id == kNoOperand) return false;
  int n = 0;
  return FetchedCut(id, FetchAt(id, &n));
}

void StoreValueC(int16_t id, const char* value) {
  // An entry's length is one byte, so no more than 255 characters are taken.
  StoreBytesAt(StoreTarget(id), reinterpret_cast<const uint8_t*>(value),
               static_cast<int>(strnlen(value, 255)));
}

// The decimal digits of a number stored into entry e, cut to its room.
static void StoreNumberAt(uint16_t e, int32_t value) {
  uint8_t digits[12];
  int n = sizeof digits;
  // Negating as unsigned keeps -2147483648 from overflowing; its ten digits and sign take 11 of
  // the 12 bytes.
  uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The body runs once even for 0, which is stored as "0" and not as an empty text.
  do {
    digits[--n] = static_cast<uint8_t>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (value < 0) digits[--n] = '-';
  StoreBytesAt(e, digits + n, static_cast<int>(sizeof digits) - n);
}

void StoreNumber(int16_t id, int32_t value) { StoreNumberAt(StoreTarget(id), value); }

// The numeric value rule over the characters at `at`, `len` of them.
static int32_t NumericValueAt(uint16_t at, int len) {
  // The rule reads at most 11 characters.
  constexpr int kNumberRoom = 11;
  uint8_t scratch[kNumberRoom] = {};
  int n = len < kNumberRoom ? len : kNumberRoom;
  const uint8_t* s = PlatAreaView(kAreaVariables, at, static_cast<uint16_t>(n), scratch);
  int32_t v = 0;
  if (ReadNumberQuick(s, n, &v)) return v;
  // A single character that does not read as a number counts as its byte value, so "A" gives 65;
  // other such values, the empty one too, give 0.
  return len == 1 ? s[0] : 0;
}

int32_t NumericValue(int16_t id) {
  int len = 0;
  uint16_t at = FetchAt(id, &len);
  return NumericValueAt(at, len);
}

int16_t Operand(int slot) {
  // A slot past the command's record reads as no operand, so fetching it gives the empty text.
  if (slot > RecordCount()) return kNoOperand;
  uint16_t w = RecordWord(slot);
  // The record word is an entry's offset when the loader resolved the slot, else the VarId itself.
  return SlotHasEntry(slot) ? EntryId(w) : static_cast<int16_t>(w);
}

uint32_t SlotValueByVarId(int slot) {
  int length = 0;
  uint16_t at = FetchAt(Operand(slot), &length);
  // Length 5 at offset 0x0120 packs to 0x00050120, which SlotValueAt takes apart again.
  return at | static_cast<uint32_t>(length) << 16;
}

uint16_t SlotTargetByVarId(int slot) { return StoreTarget(Operand(slot)); }

void FetchSlot(int slot, Text* out) {
  int n = 0;
  uint16_t at = SlotValueAt(slot, &n);
  out->len = static_cast<uint8_t>(n);
  PlatAreaGet(kAreaVariables, at, out->ch, static_cast<uint16_t>(n));
}

void StoreSlot(int slot, const Text* value) { StoreBytesAt(SlotTarget(slot), value->ch, value->len); }

void StoreSlotMarked(int slot, const Text* value, bool cut) {
  StoreBytesAt(SlotTarget(slot), value->ch, value->len, cut);
}

bool SlotIsCut(int slot) {
  int n = 0;
  return SlotValueCut(slot, SlotValueAt(slot, &n));
}

void StoreSlotNumber(int slot, int32_t value) { StoreNumberAt(SlotTarget(slot), value); }

int32_t SlotNumber(int slot) {
  int len = 0;
  uint16_t at = SlotValueAt(slot, &len);
  return NumericValueAt(at, len);
}
