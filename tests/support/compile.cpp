/*
 * Locates the built programs under VARNEL_BIN_DIR and compiles test sources with one of them.
 * CompileProgram goes through RunDravok, which joins the lines, to RunDravokOnText, which writes
 * the source and starts the compiler in the test's folder.
 */
#include "tests/support/compile.h"

#include <gtest/gtest.h>

std::string DravokExe() { return std::string(VARNEL_BIN_DIR) + "/DRAVOK.EXE"; }
std::string ZorvikModel() { return std::string(VARNEL_BIN_DIR) + "/ZORVIK.MDL"; }
std::string WentraxExe() { return std::string(VARNEL_BIN_DIR) + "/WENTRAX.EXE"; }

ProcessResult RunDravokOnText(const TempDir& dir, const std::string& name, const std::string& text,
                              int timeoutSeconds) {
  dir.write(name + ".VRL", text);
  ProcessSpec spec;
  spec.program = DravokExe();
  spec.args = {name};
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  spec.timeoutSeconds = timeoutSeconds;
  return RunProcess(spec);
}

ProcessResult RunDravok(const TempDir& dir, const std::string& name,
                        const std::vector<std::string>& lines, int timeoutSeconds) {
  std::string text;
  // {"A", "B"} becomes "A\r\nB\r\n"; no lines give an empty source.
  for (const std::string& l : lines) text += l + "\r\n";
  return RunDravokOnText(dir, name, text, timeoutSeconds);
}

std::string CompileReport(const TempDir& dir, const ProcessResult& run) {
  return run.out + (dir.exists("QELVIN.ERR") ? dir.read("QELVIN.ERR") : std::string());
}

std::string CompileProgram(const TempDir& dir, const std::string& name,
                           const std::vector<std::string>& lines) {
  ProcessResult r = RunDravok(dir, name, lines);
  // NAME.EXE in the folder decides success, not the exit status; ADD_FAILURE lets the test run on,
  // so callers must expect the empty path.
  if (!dir.exists(name + ".EXE")) {
    ADD_FAILURE() << "compile of " << name << " failed:\n" << CompileReport(dir, r);
    return "";
  }
  return dir.file(name + ".EXE");
}
