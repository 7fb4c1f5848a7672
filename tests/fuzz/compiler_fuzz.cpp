// Any bytes as a source: both passes and the writer in memory. A compile
// without errors must give a program whose every byte is where the format
// puts it, and which the runtime's loader takes and runs.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "common/keyword_table.h"
#include "common/program_format.h"
#include "common/program_writer.h"
#include "compiler/batch_translate.h"
#include "compiler/compiler_state.h"
#include "compiler/driver.h"
#include "compiler/executable_builder.h"
#include "compiler/source_input.h"
#include "runtime/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Check(bool holds) {
  if (!holds) abort();
}

bool Append(void* context, const uint8_t* bytes, uint32_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

struct Reader {
  const uint8_t* p;
  size_t size;
  size_t pos = 0;
  const uint8_t* Take(size_t n) {
    Check(size - pos >= n);
    const uint8_t* at = p + pos;
    pos += n;
    return at;
  }
};

// Walks the program as the format lays it out (model size 0).
void CheckProgram(const std::string& bytes) {
  Reader r{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  Check(memcmp(r.Take(kSignatureSize), kProgramSignature, kSignatureSize) == 0);
  uint32_t varArea = GetU32(r.Take(4));
  uint16_t varCount = GetU16(r.Take(2));
  Check(varArea <= kMaxAreaSize && static_cast<int16_t>(varCount) >= 0);
  std::set<int16_t> ids;
  uint32_t room = 0;
  for (uint16_t k = 0; k < varCount; k++) {
    const uint8_t* head = r.Take(kVarEntryHeader);
    int16_t id = VarEntryId(head);
    Check(id != 0);
    Check(ids.insert(id).second);
    Check(VarEntryLength(head) <= VarEntryMaxLength(head));
    r.Take(VarEntryLength(head));
    room += VarEntryAreaBytes(VarEntryMaxLength(head));
  }
  Check(room == varArea);
  Check(GetU16(r.Take(2)) == 0);
  uint32_t cmdArea = GetU32(r.Take(4));
  int16_t cmdCount = GetI16(r.Take(2));
  Check(cmdArea <= kMaxAreaSize && cmdCount >= 1);
  uint32_t cmdRoom = kCommandAreaSpare;
  uint8_t last = 0;
  for (int16_t k = 1; k <= cmdCount; k++) {
    const uint8_t* rec = r.Take(kCommandEntryHeader);
    Check(CommandNumber(rec) == k);
    uint8_t op = CommandOpcode(rec);
    uint8_t count = CommandOperandCount(rec);
    Check(count <= kMaxOperands);
    LabelSlots labels = LabelSlotsOf(op);
    Check(count >= labels.first + labels.count - 1);
    r.Take(CommandEntryBytes(count) - kCommandEntryHeader);
    for (int s = 1; s <= count; s++) {
      int16_t v = CommandOperand(rec, s);
      if (IsLabelSlot(labels, s)) {
        Check(v >= 1 && v <= cmdCount);
      } else if (op != kOpLabel) {
        Check(v == 0 || (v >= kFirstParameterId && v <= kLastParameterId) || ids.count(v) != 0);
      }
    }
    cmdRoom += CommandEntryBytes(count);
    last = op;
  }
  Check(last == kOpHalt);
  Check(cmdRoom == cmdArea);
  r.Take(kTailFieldSize);
  Check(GetU32(r.Take(kTrailerSize)) == 0);
  Check(r.pos == r.size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuietProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  ByteText screen;
  {
    CompilerState s;
    s.screenCapture = &screen;
    s.mapWanted = size > 0 && (data[0] & 1) != 0;
    s.outputName = "FUZZ.EXE";
    SourceFromMemory(s.source, data, static_cast<uint32_t>(size));
    CompileSource(s);
    if (s.errorFlag || s.aborted) return 0;
    std::string program;
    ProgramSink sink = {&program, Append};
    Check(WriteCompiledProgram(s, sink, 0));
    CheckProgram(program);
    uint32_t commandsRun = 0;
    RunProgramImage(reinterpret_cast<const uint8_t*>(program.data()),
                    static_cast<uint32_t>(program.size()), 500, &commandsRun);
    FuzzBackHome();
    Check(commandsRun > 0);  // the loader took it
  }
  // The same bytes as a batch file: the translation must give a program
  // laid out as the format says. It is not run, since its lines would be
  // carried out as DOS commands.
  {
    CompilerState b;
    b.screenCapture = &screen;
    b.sourceName = "FUZZ.BAT";
    b.outputName = "FUZZ.EXE";
    TranslateBatch(b, ByteText(reinterpret_cast<const char*>(data), size));
    if (b.errorFlag || b.aborted) return 0;
    std::string program;
    ProgramSink sink = {&program, Append};
    Check(WriteCompiledProgram(b, sink, 0));
    CheckProgram(program);
  }
  return 0;
}
