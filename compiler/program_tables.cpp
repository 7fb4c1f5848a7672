/*
 * Keeps a compile's variables, literals and commands as records or packed bytes, with their texts
 * in a separate byte store reached by offset and length. Adding stores the texts first, since the
 * record needs the offsets that gives; indexing goes the other way and builds a copy, so changing
 * the copy leaves the table as it was. Later changes go through SetId, Declare and SetOperand.
 */
#include "compiler/program_tables.h"

#include <string.h>

VariableEntry VariableTable::operator[](size_t i) const {
  Record r = records_.Get(i);
  return {r.id,
          texts_.Get(r.name, r.nameLength),
          r.maxLength,
          texts_.Get(r.initial, r.initialLength),
          r.declared != 0,
          r.firstUseLine,
          texts_.Get(r.firstUseText, r.firstUseTextLength),
          r.firstUseColumn,
          r.firstUseWidth};
}

// Lengths are kept in 16 bits: a text of 70000 bytes counts as 65535, and its tail is not stored.
static uint16_t Length(const ByteText& t) {
  return t.size() < 0xFFFF ? static_cast<uint16_t>(t.size()) : uint16_t{0xFFFF};
}

void VariableTable::Add(const VariableEntry& v) {
  Record r;
  r.id = v.id;
  r.maxLength = v.maxLength;
  r.declared = v.declared ? 1 : 0;
  r.nameLength = Length(v.name);
  r.initialLength = Length(v.initial);
  r.firstUseTextLength = Length(v.firstUseText);
  r.name = texts_.Add(v.name.data(), r.nameLength);
  r.initial = texts_.Add(v.initial.data(), r.initialLength);
  r.firstUseText = texts_.Add(v.firstUseText.data(), r.firstUseTextLength);
  r.firstUseLine = v.firstUseLine;
  r.firstUseColumn = v.firstUseColumn;
  r.firstUseWidth = v.firstUseWidth;
  records_.Add(r);
}

// Changes the variable's own entry alone; operands that hold the old id are the caller's to
// change, as MoveToParameterId does.
void VariableTable::SetId(size_t i, int16_t id) {
  Record r = records_.Get(i);
  r.id = id;
  records_.Set(i, r);
}

void VariableTable::Declare(size_t i, uint8_t maxLength, const ByteText& initial) {
  Record r = records_.Get(i);
  r.maxLength = maxLength;
  r.declared = 1;
  r.initialLength = Length(initial);
  // The name keeps its offset; the initial value is stored anew and the record pointed at it.
  r.initial = texts_.Add(initial.data(), r.initialLength);
  records_.Set(i, r);
}

void VariableTable::Clear() {
  records_.Clear();
  texts_.Clear();
}

LiteralEntry LiteralTable::operator[](size_t i) const {
  Record r = records_.Get(i);
  return {r.id, texts_.Get(r.text, r.length)};
}

void LiteralTable::Add(const LiteralEntry& l) {
  Record r;
  r.id = l.id;
  r.length = Length(l.text);
  r.text = texts_.Add(l.text.data(), r.length);
  records_.Add(r);
}

void LiteralTable::Clear() {
  records_.Clear();
  texts_.Clear();
}

CommandTable::Record CommandTable::RecordOf(size_t i) const {
  // Zeroed first, because only the stored operands are read over it.
  Record r{};
  uint32_t at = offsets_.Get(i);
  uint8_t head[4];
  packed_.Read(at, head, 4);
  memcpy(&r.number, head, 2);
  r.opcode = head[2];
  r.operandCount = head[3];
  // The count may exceed kMaxOperands, but Add stores no more operands than that.
  int n = r.operandCount < kMaxOperands ? r.operandCount : kMaxOperands;
  if (n > 0) packed_.Read(at + 4, r.operands, static_cast<uint16_t>(2 * n));
  return r;
}

CommandEntry CommandTable::operator[](size_t i) const {
  Record r = RecordOf(i);
  CommandEntry c{r.number, r.opcode, r.operandCount, ByteText(), {}};
  for (int k = 0; k < kMaxOperands; k++) c.operands[k] = r.operands[k];
  // The label of the command, if it has one: a binary search by command.
  size_t low = 0, high = labels_.size();
  // Relies on Add appending labels with rising command indexes.
  while (low < high) {
    size_t mid = (low + high) / 2;
    Label l = labels_.Get(mid);
    if (l.command == i) {
      c.labelName = texts_.Get(l.text, l.length);
      break;
    }
    if (l.command < i)
      low = mid + 1;
    else
      high = mid;
  }
  return c;
}

void CommandTable::Add(const CommandEntry& c) {
  int n = c.operandCount < kMaxOperands ? c.operandCount : kMaxOperands;
  char bytes[4 + 2 * kMaxOperands];
  memcpy(bytes, &c.number, 2);
  bytes[2] = static_cast<char>(c.opcode);
  bytes[3] = static_cast<char>(c.operandCount);
  memcpy(bytes + 4, c.operands, 2u * static_cast<uint32_t>(n));
  if (!c.labelName.empty()) {
    uint16_t length = Length(c.labelName);
    // offsets_ has not grown yet, so its size is this command's index.
    labels_.Add(Label{static_cast<uint32_t>(offsets_.size()), texts_.Add(c.labelName.data(), length),
                      length});
  }
  offsets_.Add(packed_.Add(bytes, 4 + 2u * static_cast<uint32_t>(n)));
}

void CommandTable::SetOperand(size_t i, int slot, int16_t value) {
  uint32_t at = offsets_.Get(i);
  uint8_t head[4];
  packed_.Read(at, head, 4);
  // A slot past the command's operands would be the next command's bytes.
  if (slot < 0 || slot >= head[3] || slot >= kMaxOperands) return;
  // Slot 2, the third operand, starts 4 + 2 * 2 = 8 bytes into the command.
  packed_.Put(at + 4 + 2u * static_cast<uint32_t>(slot), &value, 2);
}

// Labels refer to commands by index, so any left over would attach to commands added afterwards.
void CommandTable::Clear() {
  packed_.Clear();
  offsets_.Clear();
  labels_.Clear();
  texts_.Clear();
}
