/*
 * Turns a source or a ProgramBuilder into PROG.EXE in a temporary directory, runs it as a child
 * process and gathers its output, exit code, screen and sound into a RunOutput. RunSource and
 * RunBuilt differ in how they make the executable and meet in RunExecutable. The dumps are read
 * into strings, so a result can be used after its directory is gone.
 */
#include "tests/runtime/runtime_harness.h"

#include <gtest/gtest.h>


#include "tests/support/screen_dump.h"

std::string ModelBytes() {
  // Read at the first call and kept for the whole test process; callers get a copy they can
  // change.
  static const std::string bytes = ReadFileBytes(ZorvikModel());
  return bytes;
}

std::string CompileSource(const TempDir& dir, const std::string& source, std::string* listing) {
  // Source lines end at a carriage return; the tables write plain "\n".
  std::string text;
  for (char c : source) {
    if (c == '\n') text += '\r';
    text += c;
  }
  ProcessResult r = RunDravokOnText(dir, "PROG", text);
  if (!dir.exists("PROG.EXE")) {
    if (listing != nullptr) *listing = CompileReport(dir, r);
    return "";
  }
  return dir.file("PROG.EXE");
}

RunOutput RunExecutable(const TempDir& dir, const std::string& exe, const RunInput& in) {
  ProcessSpec spec;
  spec.program = exe;
  spec.args = in.args;
  spec.input = in.keys;
  spec.cwd = dir.path();
  spec.env = in.env;
  spec.env["VARNEL_SCREEN_DUMP"] = dir.file("screen.txt");
  spec.env["VARNEL_SOUND_LOG"] = dir.file("sound.txt");
  // A fixed time keeps results independent of the day of the run; a case that sets its own clock
  // keeps it.
  if (spec.env.count("VARNEL_CLOCK") == 0) spec.env["VARNEL_CLOCK"] = "1990-03-05 09:05:03";
  spec.unsetEnv = {"NO_COLOR"};
  ProcessResult r = RunProcess(spec);
  RunOutput o;
  o.out = r.out;
  o.err = r.err;
  o.exitCode = r.exitCode;
  // A missing file leaves the field empty instead of failing here.
  if (dir.exists("screen.txt")) o.screen = dir.read("screen.txt");
  if (dir.exists("sound.txt")) o.sound = dir.read("sound.txt");
  return o;
}

RunOutput RunSource(const std::string& source, const RunInput& in) {
  TempDir dir;
  RunOutput o;
  std::string exe = CompileSource(dir, source, &o.compileListing);
  if (exe.empty()) {
    ADD_FAILURE() << "compile failed:\n" << o.compileListing;
    return o;
  }
  return RunExecutable(dir, exe, in);
}

RunOutput RunBuilt(const ProgramBuilder& program, const RunInput& in) {
  TempDir dir;
  std::string model = ModelBytes();
  // The appendix ends with the model's size, so the model has to be read first.
  std::string exe = WriteExecutable(dir.path(), "PROG.EXE", model,
                                    program.Appendix(static_cast<uint32_t>(model.size())));
  return RunExecutable(dir, exe, in);
}

std::string ScreenRow(const std::string& dump, int row) {
  ScreenDump d = ParseScreenDump(dump);
  // The marker differs from an empty string, so a missing row cannot pass for a blank one.
  if (row < 1 || row > static_cast<int>(d.rows.size())) return "<no such row>";
  return d.rows[static_cast<size_t>(row - 1)];
}

int ScreenAttr(const std::string& dump, int row, int col) {
  return DumpAttribute(ParseScreenDump(dump), row, col);
}
