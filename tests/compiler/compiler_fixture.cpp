#include "tests/compiler/compiler_fixture.h"

#include <cstdio>

#include "common/program_writer.h"
#include "compiler/driver.h"
#include "compiler/executable_builder.h"
#include "compiler/source_input.h"
#include "tests/support/compile.h"

std::unique_ptr<PhaseRun> CompileText(const std::string& source, bool map) {
  auto run = std::make_unique<PhaseRun>();
  run->state = std::make_unique<CompilerState>();
  run->source = source;
  CompilerState& s = *run->state;
  ByteText screen;
  s.screenCapture = &screen;
  s.mapWanted = map;
  s.outputName = "TEST.EXE";
  // The bytes are taken from run->source, not from the parameter, because they must live as long
  // as the returned state.
  SourceFromMemory(s.source, reinterpret_cast<const uint8_t*>(run->source.data()),
                   static_cast<uint32_t>(run->source.size()));
  CompileSource(s);
  // screen is a local, so the returned state must not keep its address.
  s.screenCapture = nullptr;
  run->screen = Std(screen);
  return run;
}

static bool AppendToString(void* context, const uint8_t* bytes, uint32_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

std::string ProgramBytes(const CompilerState& s, uint32_t modelSize) {
  std::string out;
  ProgramSink sink = {&out, AppendToString};
  WriteCompiledProgram(s, sink, modelSize);
  return out;
}

std::string StandInModel() {
  // An ELF header's magic and a class the fit check does not judge, so the
  // compiler takes it for a Linux model.
  std::string model = std::string("\x7f" "ELF\x01") + "STAND-IN MODEL FOR THE COMPILER TESTS\n";
  while (model.size() < 300) model.push_back(static_cast<char>(model.size() * 7));
  return model;
}

std::string DravokPath() { return DravokExe(); }

ProcessResult RunDravok(const TempDir& dir, const std::vector<std::string>& args,
                        const std::string& input, const std::string& program) {
  ProcessSpec spec;
  spec.program = program.empty() ? DravokPath() : program;
  spec.args = args;
  spec.cwd = dir.path();
  spec.input = input;
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  return RunProcess(spec);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    // Two digits, a blank and the NUL fill buf exactly; the unsigned char keeps 0xFF from being
    // sign-extended.
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string StandInDosModel() {
  // An MZ header whose load image is the whole file: one page of 200 bytes.
  std::string model = std::string("MZ\xC8\x00\x01\x00", 6) + "STAND-IN DOS MODEL\n";
  while (model.size() < 200) model.push_back(static_cast<char>(model.size() * 5));
  return model;
}
