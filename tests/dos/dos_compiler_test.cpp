// DRAVOK16.EXE, the compiler built as a DOS program, run in headless DOSBox
// (as DRAVOK.EXE beside ZORVIK.MDL on C:) on the same sources as
// `DRAVOK.EXE --target=dos` on Linux: the executables, the listings and
// the exit codes must be the same, and what it builds must run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/batch/batch_cases.h"
#include "tests/dos/dosbox_session.h"
#include "tests/dos/full_areas_program.h"
#include "tests/support/compile.h"
#include "tests/support/process.h"

namespace {

const std::string kDosCompiler = std::string(VARNEL_BIN_DIR) + "/DRAVOK16.EXE";
const std::string kDosModel = std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL";

std::string DosCompilerUnavailable() {
  const std::string missing = VARNEL_DOS_COMPILER_MISSING;
  if (!missing.empty()) return "DRAVOK16.EXE is not built: " + missing;
  if (access(kDosCompiler.c_str(), R_OK) != 0) return "DRAVOK16.EXE was not built (no g++ -m16)";
  return DosTestsUnavailable();
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// One compile: the folder it runs in (a DOS name), its source file and
// text, the compiler's parameters, the keys typed at its questions (none:
// input from NUL), the compiler started, and files put beside the source
// (a model named by --model, a batch file that the source CALLs).
struct Compile {
  std::string folder;
  std::string sourceFile;
  std::string text;
  std::vector<std::string> args;
  std::string keys = "";
  std::string compiler = "C:\\DRAVOK";
  std::vector<std::pair<std::string, std::string>> beside = {};
};

// What a compile left: its exit code, the executable it was asked for
// ("" when there is none), the listing ("" when there is none) and what it
// wrote on its screen (line ends as on the host).
struct Outcome {
  int exitCode = -1;
  std::string exe;
  std::string listing;
  std::string screen;
};

std::string ReadIfThere(const TempDir& dir, const std::string& name) {
  return dir.exists(name) ? dir.read(name) : std::string();
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += " " + a;
  return s;
}

// The executable the parameters ask for: the second parameter when it is
// a name, otherwise the source's base, with ".EXE".
std::string OutputOf(const Compile& c) {
  std::string out = c.args.size() >= 2 && c.args[1][0] != '+' ? c.args[1] : c.args[0];
  return out.substr(0, out.find('.')) + ".EXE";
}

Outcome OnLinux(const Compile& c) {
  TempDir dir;
  dir.write(c.sourceFile, c.text);
  for (const auto& [name, bytes] : c.beside) dir.write(name, bytes);
  ProcessSpec spec;
  spec.program = DravokExe();
  spec.args = c.args;
  spec.args.push_back("--target=dos");
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  spec.timeoutSeconds = 120;
  spec.input = c.keys;
  Outcome o;
  const ProcessResult r = RunProcess(spec);
  o.exitCode = r.exitCode;
  o.screen = r.out;
  o.exe = ReadIfThere(dir, OutputOf(c));
  o.listing = ReadIfThere(dir, "QELVIN.ERR");
  return o;
}

// Runs every compile in one DOSBox session, each in a folder of its own
// under C:\, with the DOS compiler and model in C:\ as the DOS product
// names them. `after` runs once the compiles are done.
std::vector<Outcome> OnDos(const TempDir& dir, const std::vector<Compile>& compiles,
                           const std::vector<std::string>& after = {}, int timeoutSeconds = 240) {
  dir.write("DRAVOK.EXE", ReadFileBytes(kDosCompiler), 0755);
  dir.write("ZORVIK.MDL", ReadFileBytes(kDosModel));
  std::vector<std::string> commands;
  for (const Compile& c : compiles) {
    mkdir(dir.file(c.folder).c_str(), 0755);
    dir.write(c.folder + "/" + c.sourceFile, c.text);
    for (const auto& [name, bytes] : c.beside) dir.write(c.folder + "/" + name, bytes);
    std::string input = " < NUL";
    if (!c.keys.empty()) {
      dir.write(c.folder + "/KEYS.TXT", c.keys);
      input = " < KEYS.TXT";
    }
    commands.insert(commands.end(), {"CD \\" + c.folder, c.compiler + Joined(c.args) + input + " > SCREEN.TXT",
                                     "CALL C:\\ERRLEVEL.BAT RC.TXT", "CD \\"});
  }
  commands.insert(commands.end(), after.begin(), after.end());
  RunDosBox(dir, commands, timeoutSeconds);
  std::vector<Outcome> outcomes;
  for (const Compile& c : compiles) {
    Outcome o;
    o.exitCode = RecordedErrorLevel(dir, c.folder + "/RC.TXT");
    o.exe = ReadIfThere(dir, c.folder + "/" + OutputOf(c));
    o.listing = ReadIfThere(dir, c.folder + "/QELVIN.ERR");
    o.screen = DosTextToHost(ReadIfThere(dir, c.folder + "/SCREEN.TXT"));
    outcomes.push_back(o);
  }
  return outcomes;
}

void ExpectSameOutcome(const Compile& c, const Outcome& dos) {
  const Outcome linux = OnLinux(c);
  EXPECT_EQ(dos.exitCode, linux.exitCode) << c.folder;
  EXPECT_EQ(dos.listing, linux.listing) << c.folder;
  EXPECT_EQ(dos.exe.size(), linux.exe.size()) << c.folder;
  EXPECT_TRUE(dos.exe == linux.exe) << c.folder << ": the executables differ";
  EXPECT_EQ(dos.screen, linux.screen) << c.folder;
}

class DosCompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = DosCompilerUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  TempDir dir;
};

// Sources that build, sources with errors (with and without the map) and
// refused parameters: the same executable, listing and exit code on both.
TEST_F(DosCompilerTest, SameExecutablesListingsAndExitCodesAsOnLinux) {
  std::vector<Compile> compiles = {
      {"HELLO", "HELLO.VRL", Lines({"WRITELIN 'Hello from DOS'", "HALT 3"}), {"HELLO"}},
      {"NAMED", "PROG.TXT", Lines({"VARIABLE N 4 'ab'", "WRITELIN N"}), {"PROG.TXT", "OUT.B.C", "+m"}},
      {"EMPTY", "E.VRL", Lines({"", "; nothing but a comment", ""}), {"E", "+MAP"}},
      {"ERRORS", "BAD.VRL",
       "DIR A:\r\nSET X=1\r\nWRITE 'open\r\nGOTO NOWHERE\r\nLABEL TOP\r\nVARIABLE N 4 'ab'\r\n",
       {"BAD", "+M"}},
      {"NOMAP", "BAD.VRL", Lines({"COMPARE A B", "GOTO LATER", "VARIABLE 1X 3"}), {"BAD"}},
      {"UNKNOWN", "P.VRL", Lines({"HALT"}), {"P", "OUT", "X"}},
      // Models named by --model that cannot be used: cut short, no MZ
      // program, missing. Nothing is built and nothing is left behind.
      {.folder = "CUTMODEL", .sourceFile = "P.VRL", .text = Lines({"HALT"}),
       .args = {"P", "--model=CUT.MDL"},
       .beside = {{"CUT.MDL", ReadFileBytes(kDosModel).substr(0, 2000)}}},
      {.folder = "NOTMZ", .sourceFile = "P.VRL", .text = Lines({"HALT"}),
       .args = {"P", "--model=TEXT.MDL"}, .beside = {{"TEXT.MDL", "not a program\r\n"}}},
      {"NOMODEL", "P.VRL", Lines({"HALT"}), {"P", "--model=NONE.MDL"}},
  };
  const char* const examples[] = {"CLOCK", "MENU", "PATHS", "WORDS"};
  for (const char* e : examples)
    compiles.push_back({e, std::string(e) + ".VRL",
                        ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/examples/" + e + ".VRL"),
                        {e}});
  const std::vector<Outcome> dos = OnDos(dir, compiles);
  for (size_t i = 0; i < compiles.size(); i++) ExpectSameOutcome(compiles[i], dos[i]);
  // The table holds each kind of end.
  EXPECT_EQ(dos[0].exitCode, 0);
  EXPECT_EQ(dos[3].exitCode, 1);
  EXPECT_EQ(dos[5].exitCode, 2);
  EXPECT_TRUE(dos[5].listing.empty());
  for (const char* folder : {"CUTMODEL", "NOTMZ", "NOMODEL"}) {
    const std::string screen = ReadIfThere(dir, std::string(folder) + "/SCREEN.TXT");
    EXPECT_NE(screen.find("Cannot "), std::string::npos) << folder << ":\n" << screen;
    EXPECT_FALSE(dir.exists(std::string(folder) + "/P.~V0")) << folder;
  }
  EXPECT_EQ(dos[6].exitCode, 2);
}

// The largest program the format allows compiles to the same bytes, and
// the program the DOS compiler built runs in DOS.
TEST_F(DosCompilerTest, LargestProgramIsTheSameAndRuns) {
  const Compile big = {"BIG", "BIG.VRL", Lines(ProgramWithFullAreas()), {"BIG"}};
  const std::vector<Outcome> dos =
      OnDos(dir, {big}, {"CD \\BIG", "BIG > OUT.TXT", "CALL C:\\ERRLEVEL.BAT RUN.TXT"}, 600);
  ExpectSameOutcome(big, dos[0]);
  EXPECT_EQ(ReadIfThere(dir, "BIG/OUT.TXT"), "abcdefabcdef\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "BIG/RUN.TXT"), 7);
}

// What DRAVOK builds in DOS runs there: its output and exit code.
TEST_F(DosCompilerTest, CompiledHelloRunsInDos) {
  const Compile hello = {"HELLO", "HELLO.VRL", Lines({"WRITELIN 'Hello from DOS'", "HALT 3"}),
                         {"HELLO"}};
  OnDos(dir, {hello}, {"CD \\HELLO", "HELLO > OUT.TXT", "CALL C:\\ERRLEVEL.BAT RUN.TXT"});
  EXPECT_EQ(ReadIfThere(dir, "HELLO/OUT.TXT"), "Hello from DOS\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "HELLO/RUN.TXT"), 3);
}

// The questions read keys from redirected input as on Linux: the overwrite
// question answered Y, the model's pathname typed when ZORVIK.MDL is found
// nowhere, and the end of the input at that question, which ends the run
// with exit code 255 and deletes the listing and the unfinished executable.
TEST_F(DosCompilerTest, QuestionsTakeTypedKeys) {
  const std::string hello = Lines({"WRITELIN 'Hello from DOS'", "HALT 3"});
  const Compile overwrite = {"AGAIN", "HELLO.VRL", hello, {"HELLO"}, "Y"};
  const Compile prompted = {"TYPED", "HELLO.VRL", hello, {"HELLO"}, "C:\\MODEL\\ZORVIK.MDL\r",
                            "C:\\BIN\\DRAVOK"};
  const Compile broken = {"BROKEN", "HELLO.VRL", hello, {"HELLO"}, "", "C:\\BIN\\DRAVOK"};
  mkdir(dir.file("AGAIN").c_str(), 0755);
  dir.write("AGAIN/HELLO.EXE", "an old executable");
  mkdir(dir.file("BIN").c_str(), 0755);
  dir.write("BIN/DRAVOK.EXE", ReadFileBytes(kDosCompiler), 0755);
  mkdir(dir.file("MODEL").c_str(), 0755);
  dir.write("MODEL/ZORVIK.MDL", ReadFileBytes(kDosModel));
  const std::vector<Outcome> dos = OnDos(dir, {overwrite, prompted, broken});
  const Outcome linux = OnLinux({"HELLO", "HELLO.VRL", hello, {"HELLO"}});
  ASSERT_FALSE(linux.exe.empty());

  EXPECT_EQ(dos[0].exitCode, 0);
  EXPECT_TRUE(dos[0].exe == linux.exe) << "the overwritten executable differs";
  EXPECT_NE(ReadIfThere(dir, "AGAIN/SCREEN.TXT").find("HELLO.EXE exists...Overwrite ? [Y/N] Y"),
            std::string::npos);

  EXPECT_EQ(dos[1].exitCode, 0);
  EXPECT_TRUE(dos[1].exe == linux.exe) << "the executable built on the typed model differs";
  EXPECT_NE(ReadIfThere(dir, "TYPED/SCREEN.TXT")
                .find("Cannot find ZORVIK.MDL. Enter complete pathname."),
            std::string::npos);

  EXPECT_EQ(dos[2].exitCode, 255);
  for (const char* left : {"HELLO.EXE", "QELVIN.ERR", "HELLO.~V0"})
    EXPECT_FALSE(dir.exists(std::string("BROKEN/") + left)) << left;
  EXPECT_TRUE(dir.exists("BROKEN/HELLO.VRL"));
}

// Batch files compile as on Linux: every batch file of the batch table
// (with the files it starts with, such as a batch file it CALLs and so
// takes in), batch files the compiler warns about, and ones it refuses.
TEST_F(DosCompilerTest, BatchFilesAreTheSameAsOnLinux) {
  std::vector<Compile> compiles;
  for (const BatchCase& c : BatchCases())
    compiles.push_back({.folder = "T" + std::to_string(compiles.size()),
                        .sourceFile = "CASE.BAT", .text = Lines(c.lines), .args = {"CASE.BAT"},
                        .beside = c.files});
  std::vector<Compile> more = {
      {"WARNED", "CASE.BAT",
       Lines({"@ECHO OFF", "GOTO %1", ":A", "IF \"%1\"==\"\" GOTO nowhere", ":a",
              "ECHO " + std::string(130, 'x'), "EXIT", "MYPROG > OUT.TXT"}),
       {"CASE.BAT", "+M"}},
      {"UTF8", "CASE.BAT", Lines({"@ECHO OFF", "ECHO 5 \u20ac und \u00e4"}), {"CASE.BAT", "OUT"}},
      {"BINARY", "CASE.BAT", std::string("MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff", 14),
       {"CASE.BAT"}},
      {"EMPTYBAT", "CASE.BAT", "", {"CASE.BAT"}},
  };
  // Batch files that CALL the next, deeper than the translation compiles
  // in: each one compiled in stays open while the next is read.
  Compile chain = {"CHAIN", "CASE.BAT", Lines({"@ECHO OFF", "CALL C1 a", "ECHO back"}), {"CASE.BAT"}};
  for (int i = 1; i <= 10; i++)
    chain.beside.push_back({"C" + std::to_string(i) + ".BAT",
                            Lines({"@ECHO in " + std::to_string(i) + " %1",
                                   "@CALL C" + std::to_string(i + 1) + " %1" + std::to_string(i)})});
  more.push_back(chain);
  compiles.insert(compiles.end(), more.begin(), more.end());
  const std::vector<Outcome> dos = OnDos(dir, compiles, {}, 600);
  for (size_t i = 0; i < compiles.size(); i++) ExpectSameOutcome(compiles[i], dos[i]);
  for (size_t i = 0; i < BatchCases().size(); i++)
    EXPECT_EQ(dos[i].exitCode, 0) << BatchCases()[i].group << " " << BatchCases()[i].name;
}

// The largest batch file the format allows, in a source larger than all
// the DOS compiler's near memory: 2,000 ECHO lines fill the variable area
// to within 226 bytes of its limit, and a remark after each takes the
// file to 150 KB. It compiles to the same bytes, and the program runs.
TEST_F(DosCompilerTest, LargestBatchFileIsTheSameAndRuns) {
  std::vector<std::string> lines = {"@ECHO OFF"};
  for (int i = 0; i < 2000; i++) {
    lines.push_back("ECHO line " + std::to_string(i) + " of the batch file");
    lines.push_back("REM " + std::string(44, 'r') + " " + std::to_string(i));
  }
  const Compile big = {"BIGBAT", "BIG.BAT", Lines(lines), {"BIG.BAT"}};
  ASSERT_GT(big.text.size(), 150000u);
  const std::vector<Outcome> dos =
      OnDos(dir, {big}, {"CD \\BIGBAT", "BIG > OUT.TXT", "CALL C:\\ERRLEVEL.BAT RUN.TXT"}, 600);
  ExpectSameOutcome(big, dos[0]);
  EXPECT_NE(dos[0].screen.find("65309 bytes"), std::string::npos) << dos[0].screen;
  const std::string out = ReadIfThere(dir, "BIGBAT/OUT.TXT");
  EXPECT_EQ(out.substr(0, 27), "line 0 of the batch file\r\nl");
  EXPECT_NE(out.find("line 1999 of the batch file\r\n"), std::string::npos);
  EXPECT_EQ(RecordedErrorLevel(dir, "BIGBAT/RUN.TXT"), 0);
}

}  // namespace
