// Operand access: the VarId index, fetch and store, and the numeric value
// rule.
#include "runtime/variable_area.h"

#include <string.h>

#include "common/number_syntax.h"
#include "runtime/interpreter.h"
#include "runtime/runtime_state.h"

uint32_t VarIndexSlots(int16_t entries) {
  uint32_t want = entries > 0 ? 2u * static_cast<uint32_t>(entries) : 0u;
  uint32_t slots = 16;
  while (slots < want) slots <<= 1;
  return slots;
}

void BuildVarIndex(uint32_t slots) {
  for (uint32_t i = 0; i < slots; i++) g_rt.varSlots[i] = kNoEntry;
  g_rt.varSlotMask = static_cast<uint16_t>(slots - 1);
  uint32_t offset = 0;
  for (int16_t k = 0; k < g_rt.variableCount; k++) {
    const uint8_t* e = g_rt.variableArea + offset;
    int16_t id = EntryId(e);
    // VarId 0 means "no operand" and is never looked up.
    if (id != kNoOperand) {
      uint16_t i = static_cast<uint16_t>(static_cast<uint16_t>(id) & g_rt.varSlotMask);
      bool present = false;
      while (g_rt.varSlots[i] != kNoEntry) {
        if (EntryId(g_rt.variableArea + g_rt.varSlots[i]) == id) {
          present = true;  // an earlier entry has this VarId and wins
          break;
        }
        i = static_cast<uint16_t>((i + 1) & g_rt.varSlotMask);
      }
      if (!present) g_rt.varSlots[i] = static_cast<uint16_t>(offset);
    }
    offset += EntrySize(e);
  }
}

uint8_t* FindEntry(int16_t id) {
  if (id == kNoOperand || g_rt.varSlots == nullptr) return nullptr;
  uint16_t mask = g_rt.varSlotMask;
  uint16_t i = static_cast<uint16_t>(static_cast<uint16_t>(id) & mask);
  for (;;) {
    uint16_t offset = g_rt.varSlots[i];
    if (offset == kNoEntry) return nullptr;
    uint8_t* e = g_rt.variableArea + offset;
    if (EntryId(e) == id) return e;
    i = static_cast<uint16_t>((i + 1) & mask);
  }
}

// "[<id>" or "[CLP%<id>", the message, a line end; the run-time error's
// exit code.
[[noreturn]] static void VariableError(int16_t id, bool parameterForm, const char* message) {
  Text t;
  TextSetC(&t, parameterForm ? "[CLP%" : "[");
  TextAppendInt(&t, id);
  TextAppendC(&t, message);
  WriteText(&t);
  WriteC("\r\n");
  EndProgram(kExitRunTimeError);
}

const uint8_t* FetchRef(int16_t id, int* length) {
  static const uint8_t kEmpty[1] = {0};
  if (id == kNoOperand) {
    *length = 0;
    return kEmpty;
  }
  const uint8_t* e = FindEntry(id);
  if (e == nullptr) VariableError(id, false, "] Run time error...cannot find variable");
  *length = EntryLength(e);
  return EntryChars(e);
}

void FetchValue(int16_t id, Text* out) {
  int n = 0;
  const uint8_t* s = FetchRef(id, &n);
  out->len = static_cast<uint8_t>(n);
  memcpy(out->ch, s, static_cast<size_t>(n));
}

uint8_t* StoreTarget(int16_t id) {
  uint8_t* e = FindEntry(id);
  if (e == nullptr)
    VariableError(id, id < kErrorLevelId, "] Run time error...Variable not found");
  return e;
}

static void StoreBytes(int16_t id, const uint8_t* s, int n) {
  uint8_t* e = StoreTarget(id);
  if (n > EntryMaxLength(e)) n = EntryMaxLength(e);
  if (n < 0) n = 0;
  SetEntryLength(e, n);
  if (n > 0) memmove(EntryChars(e), s, static_cast<size_t>(n));
}

void StoreValue(int16_t id, const Text* value) { StoreBytes(id, value->ch, value->len); }

void StoreValueC(int16_t id, const char* value) {
  StoreBytes(id, reinterpret_cast<const uint8_t*>(value), static_cast<int>(strnlen(value, 255)));
}

void StoreNumber(int16_t id, int32_t value) {
  uint8_t digits[12];
  int n = sizeof digits;
  uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[--n] = static_cast<uint8_t>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (value < 0) digits[--n] = '-';
  StoreBytes(id, digits + n, static_cast<int>(sizeof digits) - n);
}

int32_t NumericValue(int16_t id) {
  int len = 0;
  const uint8_t* s = FetchRef(id, &len);
  int32_t v = 0;
  if (ReadNumber(s, len < 11 ? len : 11, &v)) return v;
  return len == 1 ? s[0] : 0;
}
