// The batch file table (tests/batch) in headless DOSBox: each batch file
// run by DOSBox's COMMAND.COM, which is the reference, and the same batch
// file compiled for DOS and run there; both must give the output,
// ERRORLEVEL and files that the table gives for COMMAND.COM.
#include <gtest/gtest.h>

#include <string>

#include "tests/batch/batch_cases.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/compile.h"
#include "tests/support/process.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

class BatchInDosBox : public ::testing::TestWithParam<BatchCase> {
 protected:
  void SetUp() override {
    std::string why = DosTestsUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }

  // Lays out the case and runs `command` (the batch file or the program)
  // with the case's parameters and keys; checks what it gave.
  void RunAndCompare(const TempDir& dir, const std::string& command) {
    const BatchCase& c = GetParam();
    std::string run = command;
    for (const std::string& a : c.args) run += " " + a;
    if (!c.input.empty()) {
      dir.write("KEYS.TXT", c.input);
      run += " < \\KEYS.TXT";
    }
    run += " > \\OUT.LOG";
    RunDosBox(dir, {run, RecordErrorLevel("LEVEL.TXT")}, 60, "d");
    ASSERT_TRUE(dir.exists("OUT.LOG"));
    EXPECT_EQ(WithoutEndBlanks(DosTextToHost(dir.read("OUT.LOG"))), WithoutEndBlanks(c.output));
    // COMMAND /C in DOSBox leaves no ERRORLEVEL behind, so only the
    // program's is compared.
    if (command.rfind("COMMAND", 0) != 0) {
      EXPECT_EQ(RecordedErrorLevel(dir, "LEVEL.TXT"), c.errorLevel);
    }
    for (const auto& [name, bytes] : c.after) {
      ASSERT_TRUE(dir.exists(name)) << DosName(name);
      EXPECT_EQ(WithoutEndBlanks(dir.read(name)), WithoutEndBlanks(bytes)) << DosName(name);
    }
  }

  void Lay(const TempDir& dir) {
    const BatchCase& c = GetParam();
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    for (const auto& [name, lines] : c.programs)
      ASSERT_FALSE(CompileForDos(dir, name, lines).empty());
    dir.write("CASE.BAT", Joined(c.lines));
  }
};

TEST_P(BatchInDosBox, CommandComGivesWhatTheTableSays) {
  // The note says where DOSBox's shell is not DOS's; DOSBox-X's shell is
  // held to the table there too.
  if (*GetParam().dosbox.shell != '\0' && CurrentDosEmulator() == DosEmulator::kDosBox)
    GTEST_SKIP() << GetParam().dosbox.shell;
  TempDir dir;
  Lay(dir);
  RunAndCompare(dir, "COMMAND /C CASE");
}

TEST_P(BatchInDosBox, CompiledProgramGivesTheSame) {
  if (*GetParam().dosbox.program != '\0') GTEST_SKIP() << GetParam().dosbox.program;
  TempDir dir;
  Lay(dir);
  ProcessSpec spec;
  spec.program = std::string(VARNEL_BIN_DIR) + "/dravok";
  spec.args = {"-q", "--target=dos", "-o", "CASE.EXE", "CASE.BAT"};
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  ProcessResult r = RunProcess(spec);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Named with its extension, so that DOS runs the program and not the
  // batch file beside it.
  RunAndCompare(dir, "CASE.EXE");
}

std::string CaseName(const ::testing::TestParamInfo<BatchCase>& info) {
  return std::string(info.param.group) + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchInDosBox, ::testing::ValuesIn(BatchCases()), CaseName);

// Run from the prompt, the compiled batch file leaves what it SETs in the
// shell's environment, as the batch file itself does: the final values, a
// value SET in a loop, and a variable removed.
TEST(BatchDosEnvironment, SetsStayInTheShellsEnvironment) {
  std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  dir.write("M.BAT", Joined({"@ECHO OFF", "SET KEPT=yes", "SET STALE=", "SET N=", ":AGAIN",
                             "SET N=%N%x", "IF NOT \"%N%\"==\"xxx\" GOTO AGAIN",
                             "ECHO [%STALE%] %N%"}));
  ProcessSpec spec;
  spec.program = std::string(VARNEL_BIN_DIR) + "/dravok";
  spec.args = {"-q", "--target=dos", "-o", "M.EXE", "M.BAT"};
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  ASSERT_EQ(RunProcess(spec).exitCode, 0);
  RunDosBox(dir, {"SET STALE=old", "M.EXE > OUT.LOG", "SET > SETS.LOG"});
  EXPECT_EQ(DosTextToHost(dir.read("OUT.LOG")), "[] xxx\n");
  std::string sets = DosTextToHost(dir.read("SETS.LOG"));
  EXPECT_NE(sets.find("KEPT=yes\n"), std::string::npos) << sets;
  EXPECT_NE(sets.find("N=xxx\n"), std::string::npos) << sets;
  EXPECT_EQ(sets.find("STALE="), std::string::npos) << sets;
}

}  // namespace
