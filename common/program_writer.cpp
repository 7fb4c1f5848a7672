/*
 * Encodes program records as bytes and passes them through Emit, the one place that calls the
 * sink. The first failed write sets a flag that turns later writes into no-ops, so a caller can
 * test it once at the end. WriterBegin must come first, and the caller keeps the record order,
 * which nothing here checks.
 */
#include "common/program_writer.h"

static void Emit(ProgramWriter* w, const uint8_t* bytes, uint32_t count) {
  if (w->failed || count == 0) return;
  if (!w->sink.write(w->sink.context, bytes, count)) {
    w->failed = true;
    return;
  }
  w->written += count;
}

static void EmitU16(ProgramWriter* w, uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  Emit(w, b, 2);
}

static void EmitU32(ProgramWriter* w, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  Emit(w, b, 4);
}

void WriterBegin(ProgramWriter* w, ProgramSink sink) {
  w->sink = sink;
  w->written = 0;
  w->failed = false;
}

void WriteSignature(ProgramWriter* w) { Emit(w, kProgramSignature, kSignatureSize); }

void WriteVariableHeader(ProgramWriter* w, uint32_t areaSize, int16_t count) {
  EmitU32(w, areaSize);
  EmitU16(w, static_cast<uint16_t>(count));
}

void WriteVarEntry(ProgramWriter* w, int16_t id, uint8_t maxLength, const uint8_t* value,
                   uint8_t valueLength) {
  uint8_t head[kVarEntryHeader];
  // The header carries the cut length, so it matches the characters that follow: maximum 5 with a
  // 9-byte value writes length 5 and 5 characters.
  uint8_t kept = valueLength <= maxLength ? valueLength : maxLength;
  SetVarEntryHeader(head, id, maxLength, kept);
  Emit(w, head, kVarEntryHeader);
  Emit(w, value, kept);
}

void WriteReservedCount(ProgramWriter* w) { EmitU16(w, 0); }

void WriteCommandHeader(ProgramWriter* w, uint32_t areaSize, int16_t count) {
  EmitU32(w, areaSize);
  EmitU16(w, static_cast<uint16_t>(count));
}

void WriteCommandEntry(ProgramWriter* w, int16_t number, uint8_t opcode, uint8_t operandCount,
                       const int16_t* operands) {
  // Cut before the header is filled, so the count byte agrees with the operands written and the
  // 20-byte buffer is not overrun.
  if (operandCount > kMaxOperands) operandCount = kMaxOperands;
  uint8_t record[kCommandEntryHeader + 2 * kMaxOperands];
  SetCommandHeader(record, number, opcode, operandCount);
  for (int slot = 1; slot <= operandCount; slot++)
    SetCommandOperand(record, slot, operands[slot - 1]);
  Emit(w, record, CommandEntryBytes(operandCount));
}

void WriteTailField(ProgramWriter* w, const uint8_t* text, uint8_t length) {
  uint8_t field[kTailFieldSize] = {};
  // One of the 36 bytes holds the length, so 40 characters are cut to 35.
  if (length > kTailFieldSize - 1) length = kTailFieldSize - 1;
  field[0] = length;
  for (int i = 0; i < length; i++) field[1 + i] = text[i];
  Emit(w, field, kTailFieldSize);
}

void WriteTrailer(ProgramWriter* w, uint32_t modelSize) { EmitU32(w, modelSize); }
