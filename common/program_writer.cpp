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
  uint8_t head[4];
  PutU16(head, static_cast<uint16_t>(id));
  head[2] = maxLength;
  head[3] = valueLength <= maxLength ? valueLength : maxLength;
  Emit(w, head, 4);
  Emit(w, value, head[3]);
}

void WriteReservedCount(ProgramWriter* w) { EmitU16(w, 0); }

void WriteCommandHeader(ProgramWriter* w, uint32_t areaSize, int16_t count) {
  EmitU32(w, areaSize);
  EmitU16(w, static_cast<uint16_t>(count));
}

void WriteCommandEntry(ProgramWriter* w, int16_t number, uint8_t opcode, uint8_t operandCount,
                       const int16_t* operands) {
  if (operandCount > kMaxOperands) operandCount = kMaxOperands;
  uint8_t record[4 + 2 * kMaxOperands];
  PutU16(record, static_cast<uint16_t>(number));
  record[2] = opcode;
  record[3] = operandCount;
  for (int i = 0; i < operandCount; i++)
    PutU16(record + 4 + 2 * i, static_cast<uint16_t>(operands[i]));
  Emit(w, record, CommandEntryBytes(operandCount));
}

void WriteTailField(ProgramWriter* w, const uint8_t* text, uint8_t length) {
  uint8_t field[kTailFieldSize] = {};
  if (length > kTailFieldSize - 1) length = kTailFieldSize - 1;
  field[0] = length;
  for (int i = 0; i < length; i++) field[1 + i] = text[i];
  Emit(w, field, kTailFieldSize);
}

void WriteTrailer(ProgramWriter* w, uint32_t modelSize) { EmitU32(w, modelSize); }
