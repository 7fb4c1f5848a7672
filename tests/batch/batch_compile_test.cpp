// Batch files compiled by dravok and run on Linux, on drive D: mapped onto
// a temporary folder with the default COMSPEC: the table of constructs,
// the compiler's reports at batch lines, and the Varnel source form.
#include <gtest/gtest.h>

#include <string>

#include "tests/batch/batch_cases.h"
#include "tests/support/compile.h"
#include "tests/support/process.h"

namespace {

std::string UnixDravok() { return std::string(VARNEL_BIN_DIR) + "/dravok"; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

ProcessResult Dravok(const TempDir& dir, std::vector<std::string> args) {
  ProcessSpec spec;
  spec.program = UnixDravok();
  spec.args = std::move(args);
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  spec.env["NO_COLOR"] = "1";
  return RunProcess(spec);
}

ProcessResult RunOnD(const TempDir& dir, const std::string& exe,
                     const std::vector<std::string>& args = {}, const std::string& input = "") {
  ProcessSpec spec;
  spec.program = exe;
  spec.args = args;
  spec.cwd = dir.path();
  spec.input = input;
  spec.env["VARNEL_DRIVE_D"] = dir.path();
  spec.env["PATH"] = "/usr/bin:/bin";
  spec.unsetEnv = {"COMSPEC", "VARNEL_MASTER_ENV", "VARNEL_SCREEN_DUMP", "TEMP", "TMP"};
  return RunProcess(spec);
}

// Lays out the case's files and programs and compiles CASE.BAT; the path
// of the program, or "" after a test failure.
std::string Prepare(const TempDir& dir, const BatchCase& c) {
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  for (const auto& [name, lines] : c.programs)
    if (CompileProgram(dir, name, lines).empty()) return "";
  dir.write("CASE.BAT", Joined(c.lines));
  ProcessResult r = Dravok(dir, {"-q", "CASE.BAT"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir.exists("CASE") ? dir.file("CASE") : "";
}

void ExpectFilesLeft(const TempDir& dir, const BatchCase& c) {
  for (const auto& [name, bytes] : c.after) {
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), bytes) << name;
  }
}

class BatchFiles : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchFiles, RunCompiledAsCommandComRunsThem) {
  const BatchCase& c = GetParam();
  TempDir dir;
  std::string exe = Prepare(dir, c);
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe, c.args, c.input);
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, c.errorLevel);
  ExpectFilesLeft(dir, c);
}

// The Varnel source that --emit-vrl writes compiles, and where it can say
// the batch file exactly it runs the same.
TEST_P(BatchFiles, VarnelSourceFormCompiles) {
  const BatchCase& c = GetParam();
  TempDir dir;
  std::string exe = Prepare(dir, c);
  ASSERT_FALSE(exe.empty());
  ProcessResult e = Dravok(dir, {"--emit-vrl", "-o", "FORM.VRL", "CASE.BAT"});
  ASSERT_EQ(e.exitCode, 0) << e.err;
  ASSERT_TRUE(dir.exists("FORM.VRL"));
  std::string form = dir.read("FORM.VRL");
  ProcessResult b = Dravok(dir, {"-q", "FORM.VRL"});
  EXPECT_EQ(b.exitCode, 0) << b.err << form;
  // Lines the source form cannot say exactly carry their note.
  bool exact = form.find(" ; ") == std::string::npos;
  if (!exact || !dir.exists("FORM")) return;
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  ProcessResult r = RunOnD(dir, dir.file("FORM"), c.args, c.input);
  EXPECT_EQ(r.out, c.output) << form;
  EXPECT_EQ(r.exitCode, c.errorLevel);
}

std::string CaseName(const ::testing::TestParamInfo<BatchCase>& info) {
  return std::string(info.param.group) + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchFiles, ::testing::ValuesIn(BatchCases()), CaseName);

}  // namespace

namespace {

// What the compiler says about a batch file, in the Unix face's form at
// the batch file's lines; the program is built all the same.
struct ReportCase {
  const char* name;
  std::vector<std::string> lines;
  std::string report;  // a line of standard error
};

class BatchReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(BatchReports, WarnAtTheLine) {
  const ReportCase& c = GetParam();
  TempDir dir;
  dir.write("CASE.BAT", Joined(c.lines));
  ProcessResult r = Dravok(dir, {"-q", "CASE.BAT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find(c.report + "\n"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.exists("CASE"));
}

const ReportCase kReports[] = {
    {"GotoAParameter",
     {"@ECHO OFF", "GOTO %1", ":A", ":B"},
     "CASE.BAT:2: warning: GOTO %1 goes to a label known only at run time: it is compiled as a "
     "comparison with each of the 2 labels of the batch file"},
    {"LabelNeverDefined",
     {"@ECHO OFF", "IF \"%1\"==\"\" GOTO nowhere"},
     "CASE.BAT:2: warning: label NOWHERE is not defined: the program says \"Label not found\" "
     "and ends here"},
    {"LineTooLongForDos",
     {"@ECHO OFF", "ECHO " + std::string(130, 'x')},
     "CASE.BAT:2: warning: line of 135 characters: COMMAND.COM reads only the first 127"},
    {"LabelTwice",
     {"@ECHO OFF", ":TOP", ":top"},
     "CASE.BAT:3: warning: label TOP is defined before: GOTO goes to the first one"},
    {"CharacterWithoutCodePage437Form",
     {"@ECHO OFF", "ECHO 5 \u20ac"},
     "CASE.BAT:2: warning: the character U+20AC has no code page 437 form: it is written as ?"},
    {"ExitFromThePrompt",
     {"@ECHO OFF", "EXIT"},
     "CASE.BAT:2: warning: EXIT has no effect in a batch file run from the prompt: the program "
     "goes on with the next line"},
    {"ProgramWithRedirection",
     {"@ECHO OFF", "MYPROG > OUT.TXT"},
     "CASE.BAT:2: warning: a program run with redirection or a pipe is carried out by the "
     "command interpreter, and ERRORLEVEL keeps its value from before the line"},
};

std::string ReportName(const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, BatchReports, ::testing::ValuesIn(kReports), ReportName);

// A binary file given as a batch file is refused with one clear error and
// leaves no program.
TEST(BatchInput, BinaryFileIsRefused) {
  TempDir dir;
  dir.write("PROG.BAT", std::string("MZ\x90\0\x03\0\0\0", 8) + "ECHO x\r\n");
  ProcessResult r = Dravok(dir, {"PROG.BAT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "PROG.BAT: error: PROG.BAT is no batch file: it holds binary data (a NUL byte); "
            "nothing compiled.\n");
  EXPECT_FALSE(dir.exists("PROG"));
}

// A batch file in UTF-8 is read as UTF-8; one in code page 437 as it is.
TEST(BatchInput, Utf8AndCodePage437Text) {
  TempDir dir;
  dir.write("U.BAT", "@ECHO OFF\r\nECHO Gr\u00fc\u00dfe\r\n");
  dir.write("C.BAT", "@ECHO OFF\r\nECHO Gr\x81\xe1" "e\r\n");
  for (const char* name : {"U.BAT", "C.BAT"}) {
    ASSERT_EQ(Dravok(dir, {"-q", name}).exitCode, 0) << name;
    std::string exe = dir.file(std::string(name, 1));
    EXPECT_EQ(RunOnD(dir, exe).out, "Gr\u00fc\u00dfe\n") << name;
  }
}

// The extension in any case, --from=bat for any name, and the DOS face;
// %0 is the name in the case it is written in.
// Batch files compiled in by CALL, eight deep, are read one at a time:
// with six files open at most (DOS gives a program few handles), the
// program is the same and no CALL is left to run time.
TEST(BatchInput, CalledBatchFilesAreReadWithOneHandleAtATime) {
  TempDir dir;
  dir.write("CASE.BAT", Joined({"@ECHO OFF", "CALL C1 a", "ECHO back"}));
  for (int i = 1; i <= 9; i++)
    dir.write("C" + std::to_string(i) + ".BAT",
              Joined({"@ECHO in " + std::to_string(i) + " %1",
                      "@CALL C" + std::to_string(i + 1) + " %1" + std::to_string(i)}));
  ProcessResult free = Dravok(dir, {"-q", "CASE.BAT"});
  ASSERT_EQ(free.exitCode, 0) << free.err;
  const std::string program = dir.read("CASE");
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "rm CASE && ulimit -n 6 && exec \"$0\" -q CASE.BAT", UnixDravok()};
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  ProcessResult few = RunProcess(spec);
  EXPECT_EQ(few.exitCode, 0) << few.err;
  EXPECT_EQ(few.err, free.err);
  EXPECT_TRUE(dir.read("CASE") == program) << "the programs differ";
}

TEST(BatchInput, TakenByNameOrOptionInBothFaces) {
  TempDir dir;
  const std::string text = "@echo off\r\necho It's %1 in %0\r\n";
  dir.write("low.bat", text);
  dir.write("SCRIPT.TXT", text);
  dir.write("DOSF.BAT", text);
  EXPECT_EQ(Dravok(dir, {"-q", "low.bat"}).exitCode, 0);
  EXPECT_EQ(Dravok(dir, {"-q", "--from=bat", "-o", "SCRIPT", "SCRIPT.TXT"}).exitCode, 0);
  ProcessSpec dos;
  dos.program = DravokExe();
  dos.args = {"DOSF.BAT"};
  dos.cwd = dir.path();
  dos.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  ProcessResult d = RunProcess(dos);
  EXPECT_EQ(d.exitCode, 0) << d.out;
  // The DOS face shows a batch file's warnings and lists them.
  dir.write("DOSW.BAT", "@ECHO OFF\r\nGOTO NOWHERE\r\n");
  dos.args = {"DOSW.BAT"};
  ProcessResult w = RunProcess(dos);
  const std::string warning = "DOSW.BAT:2: warning: label NOWHERE is not defined";
  EXPECT_NE(w.out.find(warning), std::string::npos) << w.out;
  EXPECT_NE(dir.read("QELVIN.ERR").find(warning), std::string::npos);
  EXPECT_TRUE(dir.exists("DOSW.EXE"));
  const std::pair<const char*, const char*> programs[] = {
      {"low", "low"}, {"SCRIPT", "SCRIPT"}, {"DOSF.EXE", "DOSF"}};
  for (const auto& [exe, zero] : programs) {
    ASSERT_TRUE(dir.exists(exe)) << exe;
    EXPECT_EQ(RunOnD(dir, dir.file(exe), {"done"}).out, std::string("It's done in ") + zero + "\n")
        << exe;
  }
}

// --emit-vrl writes the source beside the batch file and never replaces
// one that is there; it notes the lines the source form cannot say.
TEST(BatchInput, VarnelSourceIsWrittenOnceAndNotesWhatItCannotSay) {
  TempDir dir;
  dir.write("Q.BAT", "@ECHO OFF\r\nECHO say \"hi\"\r\n");
  ProcessResult r = Dravok(dir, {"--emit-vrl", "Q.BAT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string form = dir.read("Q.vrl");
  EXPECT_NE(form.find("; line 2: ECHO say \"hi\"\n"), std::string::npos) << form;
  EXPECT_NE(form.find("WRITELIN \"say hi\" ; the text [say \"hi\"] holds quotes, which a Varnel "
                      "literal cannot: they are left out\n"),
            std::string::npos)
      << form;
  EXPECT_FALSE(dir.exists("Q"));
  ProcessResult again = Dravok(dir, {"--emit-vrl", "Q.BAT"});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_EQ(dir.read("Q.vrl"), form);
  EXPECT_EQ(Dravok(dir, {"--emit-vrl", "Q.vrl"}).exitCode, 2);
}

}  // namespace

namespace {

// Run from the prompt, a batch file leaves what it SETs in the shell's
// environment: the final values, a value SET in a loop and one removed.
TEST(BatchEnvironment, SetsReachTheMasterEnvironment) {
  TempDir dir;
  dir.write("M.BAT", Joined({"@ECHO OFF", "SET KEPT=yes", "SET STALE=", "SET N=", ":AGAIN",
                             "SET N=%N%x", "IF NOT \"%N%\"==\"xxx\" GOTO AGAIN",
                             "ECHO [%STALE%] %N%"}));
  ASSERT_EQ(Dravok(dir, {"-q", "M.BAT"}).exitCode, 0);
  ProcessSpec spec;
  spec.program = dir.file("M");
  spec.cwd = dir.path();
  spec.env["VARNEL_DRIVE_D"] = dir.path();
  spec.env["PATH"] = "/usr/bin:/bin";
  spec.env["STALE"] = "old";
  spec.env["VARNEL_MASTER_ENV"] = dir.file("master.env");
  spec.unsetEnv = {"COMSPEC", "VARNEL_SCREEN_DUMP", "TEMP", "TMP"};
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.out, "[] xxx\n");
  const std::string master = dir.read("master.env");
  EXPECT_NE(master.find(std::string("KEPT=yes\0", 9)), std::string::npos) << master;
  EXPECT_NE(master.find(std::string("N=xxx\0", 6)), std::string::npos) << master;
  EXPECT_NE(master.find("STALE="), std::string::npos) << master;
  EXPECT_EQ(master.find("STALE=old"), std::string::npos) << master;
}

// SETs that do not fit the environment say "Out of environment space" as
// COMMAND.COM does, one line for each; those that fit reach the programs
// the batch file starts, and the batch file goes on to its end.
TEST(BatchEnvironment, SetsThatDoNotFitAreReported) {
  TempDir dir;
  std::vector<std::string> lines = {"@ECHO OFF"};
  const int count = 60;  // 100 characters each: more than the 4 KiB of room
  for (int i = 0; i < count; i++)
    lines.push_back("SET A" + std::to_string(100 + i) + "=" + std::string(100, 'y'));
  lines.push_back("SET > SETS.TXT");
  lines.push_back("ECHO done");
  dir.write("FULL.BAT", Joined(lines));
  ASSERT_EQ(Dravok(dir, {"-q", "FULL.BAT"}).exitCode, 0);
  ProcessResult r = RunOnD(dir, dir.file("FULL"));
  EXPECT_EQ(r.exitCode, 0);
  int reported = 0;
  for (size_t at = 0; (at = r.out.find("Out of environment space\n", at)) != std::string::npos; at++)
    reported++;
  std::string sets = dir.read("SETS.TXT");
  int seen = 0;
  for (size_t at = 0; (at = sets.find(std::string(100, 'y'), at)) != std::string::npos; at++) seen++;
  EXPECT_GT(reported, 0) << r.out;
  EXPECT_GT(seen, 0) << sets;
  EXPECT_EQ(reported + seen, count) << r.out << sets;
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "done\n");
}

}  // namespace
