// The records of a compiled program with their writer. Behind the runtime
// model come, in this order: the signature, the variable area size and the
// variable count, the VarEntry records (named variables, then literals), the
// reserved count (always 0), the command area size and the command count,
// the CommandEntry records, the 36-byte tail field and the ProgramTrailer
// (the model's size, which is the signature's offset in the file).
//
// The writer only encodes; the bytes go to a sink that the caller provides,
// so the same code serves a file, a memory buffer or a test.
#pragma once
#include <stdint.h>

#include "common/program_format.h"

// Where the encoded bytes go. `write` returns false when the bytes could not
// all be written; the writer then stops writing and remembers the failure.
struct ProgramSink {
  void* context;
  bool (*write)(void* context, const uint8_t* bytes, uint32_t count);
};

struct ProgramWriter {
  ProgramSink sink;
  uint32_t written;  // bytes handed to the sink so far
  bool failed;       // a write of the sink failed; nothing more is written
};

// Room a record takes in the runtime's memory (and so in the area sizes).
inline uint32_t VarEntryAreaBytes(uint8_t maxLength) { return 4u + maxLength; }
inline uint32_t CommandEntryBytes(uint8_t operandCount) { return 4u + 2u * operandCount; }
// The command area ends with this many spare bytes after the last record.
inline constexpr uint32_t kCommandAreaSpare = 4;

void WriterBegin(ProgramWriter* w, ProgramSink sink);
void WriteSignature(ProgramWriter* w);
// The variable area size (sum of 4 + maximum length) and the record count.
void WriteVariableHeader(ProgramWriter* w, uint32_t areaSize, int16_t count);
// One VarEntry: VarId, maximum length, value as a length byte and its bytes.
// A value longer than the maximum length is cut to it, so no value ever
// lies outside its record's room.
void WriteVarEntry(ProgramWriter* w, int16_t id, uint8_t maxLength, const uint8_t* value,
                   uint8_t valueLength);
// The reserved count, always 0, and no reserved words.
void WriteReservedCount(ProgramWriter* w);
// The command area size (sum of 4 + 2 x operands, plus 4) and the count.
void WriteCommandHeader(ProgramWriter* w, uint32_t areaSize, int16_t count);
// One CommandEntry: number, opcode, operand count (at most 8; more are not
// written) and that many operands.
void WriteCommandEntry(ProgramWriter* w, int16_t number, uint8_t opcode, uint8_t operandCount,
                       const int16_t* operands);
// The tail field: a text of at most 35 characters padded with zero bytes to
// 36 bytes in all.
void WriteTailField(ProgramWriter* w, const uint8_t* text, uint8_t length);
// The trailer: the model's size in bytes.
void WriteTrailer(ProgramWriter* w, uint32_t modelSize);
