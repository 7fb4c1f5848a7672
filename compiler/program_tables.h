// The tables of the program being compiled, in the platform store: the
// variables, the literals and the commands in the order they were made,
// each entry a plain record with its texts by offset beside it. Indexing
// gives an entry as a copy with its texts; the changes a compile makes to
// an entry after it is added have setters of their own.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/byte_text.h"
#include "common/program_format.h"
#include "common/store_array.h"

// A named variable: VarId, name (first 15 characters), maximum length (0
// marks a placeholder: used but not declared) and initial value. `declared`
// tells a VARIABLE statement's entry from a placeholder made by a use, also
// when the statement's maximum length came out as 0.
struct VariableEntry {
  int16_t id;
  ByteText name;
  uint8_t maxLength;
  ByteText initial;
  bool declared = false;
  int32_t firstUseLine = 0;  // where a placeholder was first used, and that line
  ByteText firstUseText;     // (as shown: UTF-8)
  int firstUseColumn = 0;
  int firstUseWidth = 0;
};

struct LiteralEntry {
  int16_t id;
  ByteText text;
};

// A compiled command. Label operands hold command numbers, every other
// operand a VarId (0: no operand).
struct CommandEntry {
  int16_t number;
  uint8_t opcode;
  uint8_t operandCount;
  ByteText labelName;  // LABEL commands only
  int16_t operands[kMaxOperands];
};

// Walks a table by index, giving copies.
template <typename Table, typename Entry>
struct TableWalk {
  const Table* table;
  size_t i;
  Entry operator*() const { return (*table)[i]; }
  TableWalk& operator++() {
    i++;
    return *this;
  }
  bool operator!=(const TableWalk& o) const { return i != o.i; }
};

class VariableTable {
 public:
  struct Record {
    int16_t id;
    uint8_t maxLength;
    uint8_t declared;
    uint16_t nameLength, initialLength, firstUseTextLength;
    uint32_t name, initial, firstUseText;  // offsets among the texts
    int32_t firstUseLine, firstUseColumn, firstUseWidth;
  };
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  VariableEntry operator[](size_t i) const;
  Record RecordOf(size_t i) const { return records_.Get(i); }
  TableWalk<VariableTable, VariableEntry> begin() const { return {this, 0}; }
  TableWalk<VariableTable, VariableEntry> end() const { return {this, size()}; }
  void Add(const VariableEntry& v);
  void SetId(size_t i, int16_t id);
  // A placeholder declared: its maximum length and initial value.
  void Declare(size_t i, uint8_t maxLength, const ByteText& initial);
  void Clear();

 private:
  StoreArray<Record> records_;
  StoreBytes texts_;
};

class LiteralTable {
 public:
  struct Record {
    int16_t id;
    uint16_t length;
    uint32_t text;
  };
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  LiteralEntry operator[](size_t i) const;
  int16_t IdOf(size_t i) const { return records_.Get(i).id; }
  TableWalk<LiteralTable, LiteralEntry> begin() const { return {this, 0}; }
  TableWalk<LiteralTable, LiteralEntry> end() const { return {this, size()}; }
  void Add(const LiteralEntry& l);
  void Clear();

 private:
  StoreArray<Record> records_;
  StoreBytes texts_;
};

class CommandTable {
 public:
  // A command as it is kept: its operands beyond the count are 0.
  struct Record {
    int16_t number;
    uint8_t opcode;
    uint8_t operandCount;
    int16_t operands[kMaxOperands];
  };
  size_t size() const { return offsets_.size(); }
  bool empty() const { return offsets_.empty(); }
  CommandEntry operator[](size_t i) const;
  Record RecordOf(size_t i) const;
  TableWalk<CommandTable, CommandEntry> begin() const { return {this, 0}; }
  TableWalk<CommandTable, CommandEntry> end() const { return {this, size()}; }
  void Add(const CommandEntry& c);
  void SetOperand(size_t i, int slot, int16_t value);
  void Clear();

 private:
  // The names of LABEL commands, few among the commands, in command order.
  struct Label {
    uint32_t command;
    uint32_t text;
    uint16_t length;
  };
  // Each command packed as the command area holds it (number, opcode,
  // count, then only its operands), found through its offset.
  StoreBytes packed_;
  StoreArray<uint32_t> offsets_;
  StoreArray<Label> labels_;
  StoreBytes texts_;
};
