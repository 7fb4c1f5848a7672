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

void WriterBegin(ProgramWriter* w, ProgramSink sink);
void WriteSignature(ProgramWriter* w);
// The variable area size (the sum of VarEntryAreaBytes) and the record count.
void WriteVariableHeader(ProgramWriter* w, uint32_t areaSize, int16_t count);
// One VarEntry: VarId, maximum length, value as a length byte and its bytes.
// A value longer than the maximum length is cut to it, so no value ever
// lies outside its record's room.
void WriteVarEntry(ProgramWriter* w, int16_t id, uint8_t maxLength, const uint8_t* value,
                   uint8_t valueLength);
// The reserved count, always 0, and no reserved words.
void WriteReservedCount(ProgramWriter* w);
// The command area size (the sum of CommandEntryBytes, plus kCommandAreaSpare)
// and the count.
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
