// The layout of a compiled program behind the runtime model: signature,
// variables and literals, reserved words, commands, tail field and trailer.
// Integers are little-endian; texts are a length byte and their characters.
//
// This header is the one description of the records: the writer, the
// compiler's byte counts, the loader, the interpreter and the fuzz checker
// reach every field through the accessors and sizes below.
#pragma once
#include <stdint.h>

#include "common/byte_order.h"
#include "common/keyword_table.h"

// The signature: the text "062939" with its length byte.
inline constexpr uint8_t kProgramSignature[7] = {6, '0', '6', '2', '9', '3', '9'};
inline constexpr int kSignatureSize = 7;
inline constexpr int kTailFieldSize = 36;
inline constexpr int kTrailerSize = 4;
inline constexpr int kMaxOperands = 8;

// The runtime keeps each area (variables, commands) as one block whose size
// it takes from the low 16 bits of the size field: an area holds at most
// this many bytes.
inline constexpr uint32_t kMaxAreaSize = 0xFFFF;

// VarId ranges.
inline constexpr int16_t kNoOperand = 0;
inline constexpr int16_t kFirstParameterId = 1;
inline constexpr int16_t kLastParameterId = 16;
inline constexpr int16_t kErrorLevelId = 17;
inline constexpr int16_t kDosErrorId = 18;
inline constexpr int16_t kFirstLiteralId = 32767;
// The compiler numbers named variables upward from 17 and literals downward
// from 32767. The variable area holds at most 64 KiB, a variable entry takes
// at least 5 bytes and a literal entry 4, so a compiled program has fewer
// than 13107 variables and 16383 literals: its variables all lie below
// 16384 and its literals all at or above it.
inline constexpr int16_t kLowestLiteralId = 16384;
inline constexpr bool IsLiteralId(int16_t id) { return id >= kLowestLiteralId; }


// ---------------------------------------------------------------- VarEntry
// VarId (2, signed), maximum length (1), value length (1), value characters.
// In the file the record holds its value's characters; in the runtime's
// VariableArea the same record holds room for its maximum length.
inline constexpr uint32_t kVarEntryHeader = 4;

inline int16_t VarEntryId(const uint8_t* e) { return GetI16(e); }
inline uint8_t VarEntryMaxLength(const uint8_t* e) { return e[2]; }
inline uint8_t VarEntryLength(const uint8_t* e) { return e[3]; }
inline uint8_t* VarEntryChars(uint8_t* e) { return e + kVarEntryHeader; }
inline const uint8_t* VarEntryChars(const uint8_t* e) { return e + kVarEntryHeader; }
inline void SetVarEntryLength(uint8_t* e, uint8_t length) { e[3] = length; }
inline void SetVarEntryHeader(uint8_t* e, int16_t id, uint8_t maxLength, uint8_t length) {
  PutU16(e, static_cast<uint16_t>(id));
  e[2] = maxLength;
  SetVarEntryLength(e, length);
}

// Bytes a record takes in the file (by its value's length) and in the
// variable area, whose size field sums the latter (by its maximum length).
inline uint32_t VarEntryFileBytes(uint8_t valueLength) { return kVarEntryHeader + valueLength; }
inline uint32_t VarEntryAreaBytes(uint8_t maxLength) { return kVarEntryHeader + maxLength; }

// ------------------------------------------------------------ CommandEntry
// Command number (2, signed), Opcode (1), operand count (1), then the
// operands (2 each, signed), operand 1 first.
inline constexpr uint32_t kCommandEntryHeader = 4;

inline int16_t CommandNumber(const uint8_t* rec) { return GetI16(rec); }
inline uint8_t CommandOpcode(const uint8_t* rec) { return rec[2]; }
inline uint8_t CommandOperandCount(const uint8_t* rec) { return rec[3]; }
// Operand `slot`, 1 to the operand count.
inline int16_t CommandOperand(const uint8_t* rec, int slot) {
  return GetI16(rec + kCommandEntryHeader + 2 * (slot - 1));
}
inline void SetCommandHeader(uint8_t* rec, int16_t number, uint8_t opcode, uint8_t count) {
  PutU16(rec, static_cast<uint16_t>(number));
  rec[2] = opcode;
  rec[3] = count;
}
inline void SetCommandOperand(uint8_t* rec, int slot, int16_t value) {
  PutU16(rec + kCommandEntryHeader + 2 * (slot - 1), static_cast<uint16_t>(value));
}

// Bytes a record takes, in the file and in the command area alike.
inline uint32_t CommandEntryBytes(uint8_t operandCount) {
  return kCommandEntryHeader + 2u * operandCount;
}
// The command area ends with this many spare bytes after the last record;
// its size field counts them.
inline constexpr uint32_t kCommandAreaSpare = 4;

// ------------------------------------------------------------ label slots
// Label operands carry command numbers, every other operand a VarId. Which
// slots hold labels follows from the keyword's compile form alone, so a
// keyword added to keyword_list.def with a jumping form gets its labels
// written, resolved and checked like every other of that form.
struct LabelSlots {
  int first;  // first label slot (1-based); 0 when the form has none
  int count;  // label slots first .. first + count - 1
};

inline constexpr LabelSlots LabelSlotsOfForm(CompileForm form) {
  switch (form) {
    case kFormGoto:
      return {1, 1};  // GOTO label
    case kFormCompare:
      return {3, 3};  // value, value, three labels
    case kFormLabelInquiry:
      return {2, 2};  // value, label if yes, label if no
    default:
      return {0, 0};
  }
}

// The label slots of an opcode's records (none for an unknown opcode).
inline LabelSlots LabelSlotsOf(uint8_t opcode) { return LabelSlotsOfForm(kOpcodeForms.at[opcode]); }

inline bool IsLabelSlot(LabelSlots labels, int slot) {
  return slot >= labels.first && slot < labels.first + labels.count;
}
