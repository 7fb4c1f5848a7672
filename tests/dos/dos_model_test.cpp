// Programs compiled on Linux and run by the DOS model in headless DOSBox:
// exit codes, output, screens, keys, children, the master environment,
// drive and file inquiries, memory, the refusal of damaged files, and the
// DOS platform's services called directly.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/dos/dosbox_session.h"
#include "tests/dos/full_areas_program.h"
#include "tests/platform/screen_edge_cases.h"
#include "tests/support/screen_dump.h"
#include "tests/support/compile.h"
#include "tests/support/process.h"

namespace {

class DosModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = DosTestsUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  TempDir dir;
};

TEST_F(DosModelTest, HelloAndHaltCodesReachErrorLevel) {
  const int codes[] = {0, 1, 7, 200, 255};
  std::vector<std::string> commands;
  for (int code : codes) {
    std::string name = "H" + std::to_string(code);
    ASSERT_FALSE(
        CompileForDos(dir, name, {"WRITELIN 'Hello from DOS'", "HALT " + std::to_string(code)})
            .empty());
    commands.push_back(name + " > " + name + ".OUT");
    commands.push_back(RecordErrorLevel(name + ".RC"));
  }
  // HALT takes its operand modulo 256.
  ASSERT_FALSE(CompileForDos(dir, "WRAP", {"HALT 258"}).empty());
  commands.push_back("WRAP");
  commands.push_back(RecordErrorLevel("WRAP.RC"));
  RunDosBox(dir, commands);
  for (int code : codes) {
    std::string name = "H" + std::to_string(code);
    EXPECT_EQ(RecordedErrorLevel(dir, name + ".RC"), code) << name;
    ASSERT_TRUE(dir.exists(name + ".OUT")) << name;
    EXPECT_EQ(dir.read(name + ".OUT"), "Hello from DOS\r\n") << name;
  }
  EXPECT_EQ(RecordedErrorLevel(dir, "WRAP.RC"), 2);
}

#ifdef VARNEL_DOS_PROBE
// The file, search, drive and directory services of the DOS platform,
// called by PROBE.EXE on a drive laid out here. The search finds in DOS's
// order, so its lines are compared as a set.
TEST_F(DosModelTest, PlatformServicesOnTheMountedDrive) {
  ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("SUB/DIR").c_str(), 0755), 0);
  dir.write("SUB/A.TXT", "12345");
  dir.write("SUB/B.TXT", "1");
  dir.write("PROBE.EXE", ReadFileBytes(VARNEL_DOS_PROBE), 0755);
  RunDosBox(dir, {"PROBE > OUT.TXT"});
  std::string out = dir.read("OUT.TXT");
  std::vector<std::string> lines, found;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n", at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    (line.rfind("found ", 0) == 0 ? found : lines).push_back(line);
    at = end + 2;
  }
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expectedFound = {"found . 16 4096", "found .. 16 4096",
                                                  "found A.TXT 32 5", "found B.TXT 32 1",
                                                  "found DIR 16 4096"};
  // DOSBox gives its directories a size of 4096.
  EXPECT_EQ(found, expectedFound) << out;
  const std::vector<std::string> expected = {
      "create 0", "write 0", "wrote 5", "open 0", "size 5", "seek 0", "read ell", "at end 5",
      "read at end 0", "rename 0", "attributes of the renamed file 32",
      // DOSBox marks directories with the archive bit as well.
      "attributes of a directory 48", "attributes of a missing file 2", "open a missing file 2",
      "open in a missing directory 3", "search ends 18", "file A.TXT", "file B.TXT", "no match 18",
      "missing directory 3", "delete 0", "delete again 2", "change directory 0",
      "current directory SUB", "room too small 8", "full name C:\\SUB\\A.TXT",
      "full name with dots C:\\SUB\\B.TXT", "change to a missing directory 3", "current drive 3",
      "drive C 1", "drive Q 0", "disk space of C 0", "bytes per sector 512", "disk space of Q 15"};
  EXPECT_EQ(lines, expected) << out;
}

// The direct writes and fills of the host's screen tests, by PROBE.EXE on
// the PC's screen: each case leaves the same rows in video memory.
TEST_F(DosModelTest, DirectWritesAndFillsAtTheEdgesAsOnLinux) {
  dir.write("PROBE.EXE", ReadFileBytes(VARNEL_DOS_PROBE), 0755);
  const std::vector<ScreenEdgeCase> cases = ScreenEdgeCases();
  std::vector<std::string> commands;
  for (size_t i = 0; i < cases.size(); i++) {
    std::string line = "PROBE cls";
    for (const std::string& a : cases[i].actions) line += " " + a;
    commands.push_back("SET VARNEL_SCREEN_DUMP=C:\\EDGE" + std::to_string(i) + ".TXT");
    commands.push_back(line);
  }
  RunDosBox(dir, commands);
  for (size_t i = 0; i < cases.size(); i++) {
    const ScreenEdgeCase& c = cases[i];
    std::string name = "EDGE" + std::to_string(i) + ".TXT";
    ASSERT_TRUE(dir.exists(name)) << c.name;
    ScreenDump dump = ParseScreenDump(DosScreenDumpToHost(dir.read(name)));
    ASSERT_TRUE(dump.complete && dump.rows.size() == 25) << c.name;
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(dump.rows[static_cast<size_t>(row - 1)], text) << c.name << ", row " << row;
  }
}

// On a processor older than the 386 a program says so through DOS and
// ends with exit code 1 before its first 386 instruction. The check runs
// at the start of every program here (all the other tests pass it);
// NO386.EXE is built with its answer forced to "no 386".
TEST_F(DosModelTest, WithoutA386TheProgramSaysSoAndEnds) {
  dir.write("NO386.EXE", ReadFileBytes(VARNEL_DOS_NO386), 0755);
  RunDosBox(dir, {"NO386 > MSG.TXT", RecordErrorLevel("NO386.RC")});
  EXPECT_EQ(dir.read("MSG.TXT"), "This program needs a 386 or later processor.\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "NO386.RC"), 1);
}

// The console writes of the host's screen tests, by PROBE.EXE on the PC's
// screen: the same rows and the same cursor.
TEST_F(DosModelTest, ConsoleWritesWrapAndScrollAsOnLinux) {
  dir.write("PROBE.EXE", ReadFileBytes(VARNEL_DOS_PROBE), 0755);
  const std::vector<ScreenConsoleCase> cases = ScreenConsoleCases();
  std::vector<std::string> commands;
  for (size_t i = 0; i < cases.size(); i++) {
    std::string line = "PROBE cls";
    for (const std::string& a : cases[i].actions) line += " " + a;
    ASSERT_LE(line.size(), 126u) << cases[i].name;
    const std::string n = std::to_string(i);
    commands.push_back("SET VARNEL_SCREEN_DUMP=C:\\CON" + n + ".TXT");
    commands.push_back(line + " pos");
    commands.push_back("REN POS.TXT POS" + n + ".TXT");
  }
  RunDosBox(dir, commands);
  for (size_t i = 0; i < cases.size(); i++) {
    const ScreenConsoleCase& c = cases[i];
    const std::string n = std::to_string(i);
    ASSERT_TRUE(dir.exists("CON" + n + ".TXT")) << c.name;
    ScreenDump dump = ParseScreenDump(DosScreenDumpToHost(dir.read("CON" + n + ".TXT")));
    ASSERT_TRUE(dump.complete && dump.rows.size() == 25) << c.name;
    EXPECT_EQ(dir.read("POS" + n + ".TXT"), c.cursor) << c.name;
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(dump.rows[static_cast<size_t>(row - 1)], text) << c.name << ", row " << row;
  }
}

// A program keeps its own file open while it runs, but its children do not
// inherit that handle: a child two Varnel levels down has as many free
// handles as one started by the shell.
TEST_F(DosModelTest, ChildrenDoNotInheritTheOwnFile) {
  dir.write("PROBE.EXE", ReadFileBytes(VARNEL_DOS_PROBE), 0755);
  ASSERT_FALSE(CompileForDos(dir, "INNER", {"EXECUTE 'PROBE' 'handles'"}).empty());
  ASSERT_FALSE(CompileForDos(dir, "OUTER", {"EXECUTE 'INNER'"}).empty());
  RunDosBox(dir, {"PROBE handles > DIRECT.OUT", "OUTER > NESTED.OUT"});
  const std::string direct = dir.read("DIRECT.OUT");
  ASSERT_EQ(direct.rfind("handles ", 0), 0u) << direct;
  EXPECT_GT(atoi(direct.c_str() + 8), 0) << direct;
  EXPECT_EQ(dir.read("NESTED.OUT"), direct);
}

// The store keeps its bytes when it grows, in place or moved past a block
// taken above it, across the ends of segments; bytes gained are zero.
TEST_F(DosModelTest, StoreKeepsItsBytesAsItGrows) {
  dir.write("PROBE.EXE", ReadFileBytes(VARNEL_DOS_PROBE), 0755);
  RunDosBox(dir, {"PROBE store > STORE.OUT"});
  EXPECT_EQ(dir.read("STORE.OUT"), "store 0\r\n");
}
#endif

// The program format needs no emulator to check.
TEST(DosExecutable, ProgramBytesAfterTheModelAreTheLinuxOnes) {
  if (access((std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL").c_str(), R_OK) != 0)
    GTEST_SKIP() << "ZORVIK16.MDL was not built (no g++ -m16)";
  TempDir dir;
  std::string linuxExe = CompileForDos(dir, "SAME", {"WRITELIN 'x'"});
  ASSERT_FALSE(linuxExe.empty());
  std::string dos = dir.read("SAME.EXE");
  std::string model = ReadFileBytes(std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL");
  ASSERT_GT(dos.size(), model.size());
  EXPECT_EQ(dos.substr(0, 2), "MZ");
  EXPECT_EQ(dos.compare(0, model.size(), model), 0);
  // The trailer holds the DOS model's size, and the signature stands there.
  uint32_t trailer = 0;
  for (int i = 0; i < 4; i++)
    trailer |= static_cast<uint32_t>(static_cast<uint8_t>(dos[dos.size() - 4 + i])) << (8 * i);
  EXPECT_EQ(trailer, model.size());
  EXPECT_EQ(dos.substr(model.size(), 7), std::string("\x06"
                                                     "062939"));
  // Behind the model stand the bytes that follow the Linux model.
  EXPECT_TRUE(dos == DosExecutableFrom(ReadFileBytes(linuxExe)))
      << (CompilerTargetsDos() ? "DRAVOK --target=dos" : "the test's own splice");
}

// The benchmark's nested loops, each counting to 20 instead of 100 so that
// the emulated run stays short.
TEST_F(DosModelTest, NestedLoopBenchmarkPrintsWhatLinuxPrints) {
  std::string source =
      ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/bench/runtime_loop/loop.vrl");
  ASSERT_FALSE(source.empty());
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    for (size_t p = line.find(" 100 "); p != std::string::npos; p = line.find(" 100 "))
      line.replace(p, 5, " 20 ");
    lines.push_back(line);
    at = end + 1;
  }
  std::string linuxExe = CompileForDos(dir, "LOOP", lines);
  ASSERT_FALSE(linuxExe.empty());
  ProcessSpec spec;
  spec.program = linuxExe;
  ProcessResult onLinux = RunProcess(spec);
  ASSERT_EQ(onLinux.exitCode, 0);
  ASSERT_EQ(onLinux.out, "21\n");
  RunDosBox(dir, {"LOOP > LOOP.OUT", RecordErrorLevel("LOOP.RC")});
  ASSERT_TRUE(dir.exists("LOOP.OUT"));
  EXPECT_EQ(DosTextToHost(dir.read("LOOP.OUT")), onLinux.out);
  EXPECT_EQ(RecordedErrorLevel(dir, "LOOP.RC"), 0);
}

// Frames, colours, CENTER and a line typed from a file: the DOS screen is
// the Linux screen, cell for cell and attribute for attribute.
TEST_F(DosModelTest, ScreenMatchesTheLinuxScreen) {
  std::string linuxExe = CompileForDos(
      dir, "SCREEN",
      {"VARIABLE NAME 20", "CLEAR 15 1", "BOX2 10 5 70 15 14 1", "BOX1 20 12 60 14 11 4",
       "CENTER 'Varnel on DOS' 7", "WRITEAT 78 4 'abcde'", "WRITEAT 12 9 'Your name: \xB0\xB1\xB2' 15 1", "GOTOXY 27 9",
       "READSTR NAME", "WRITEAT 22 13 NAME 10 4", "COLOR 0 7", "GOTOXY 1 24", "WRITE 'done'",
       "WRITELIN ' and scrolled'", "WRITELIN 'last'"});
  ASSERT_FALSE(linuxExe.empty());
  ProcessSpec spec;
  spec.program = linuxExe;
  spec.input = "Ann Lee\n";
  spec.env["VARNEL_SCREEN_DUMP"] = dir.file("linux.txt");
  ProcessResult onLinux = RunProcess(spec);
  ASSERT_EQ(onLinux.exitCode, 0);
  dir.write("KEYS.TXT", "Ann Lee\r\n");
  RunDosBox(dir, {"SET VARNEL_SCREEN_DUMP=C:\\DOS.TXT", "SCREEN < KEYS.TXT",
                  RecordErrorLevel("SCREEN.RC")});
  ASSERT_TRUE(dir.exists("DOS.TXT"));
  std::string dos = dir.read("DOS.TXT");
  EXPECT_NE(dos.find("\r\n--\r\n"), std::string::npos);
  EXPECT_EQ(DosScreenDumpToHost(dos), dir.read("linux.txt"));
  EXPECT_EQ(RecordedErrorLevel(dir, "SCREEN.RC"), 0);
}

// EXECUTE of compiled DOS programs (found by name, with parameters, and
// seeing the parent's SETENV in the environment they inherit), of a batch
// file and of a command of the shell, which run through COMSPEC; a line
// too long for the command tail is never run.
TEST_F(DosModelTest, ExecuteRunsDosProgramsBatchFilesAndShellCommands) {
  ASSERT_FALSE(CompileForDos(dir, "CHILD", {"WRITELIN 'child ran'", "HALT 42"}).empty());
  ASSERT_FALSE(
      CompileForDos(dir, "ARGS",
                    {"VARIABLE CLP%1 9", "VARIABLE CLP%2 9", "VARIABLE V 9", "WRITELIN CLP%1",
                     "WRITELIN CLP%2", "?ENVSTR 'FORKID' V", "WRITELIN V"})
          .empty());
  dir.write("BATCH.BAT", "@ECHO from the batch file\r\n");
  ASSERT_FALSE(
      CompileForDos(
          dir, "PARENT",
          {"EXECUTE 'CHILD'", "WRITELIN ERRORLEVEL", "WRITELIN DOSERROR", "EXECUTE 'C:\\CHILD.EXE'",
           "WRITELIN ERRORLEVEL", "SETENV 'FORKID' 'inherited'", "EXECUTE 'ARGS' 'one' 'two'",
           "WRITELIN ERRORLEVEL", "EXECUTE 'BATCH'", "EXECUTE 'ECHO' 'through' 'the shell'",
           "EXECUTE 'NOSUCH.EXE'", "WRITELIN DOSERROR",
           "EXECUTE 'CHILD' '" + std::string(125, 'a') + "'", "WRITE DOSERROR", "WRITE ' '",
           "WRITELIN ERRORLEVEL", "HALT 9"})
          .empty());
  RunDosBox(dir, {"PARENT > OUT.TXT", RecordErrorLevel("PARENT.RC")});
  ASSERT_TRUE(dir.exists("OUT.TXT"));
  EXPECT_EQ(dir.read("OUT.TXT"),
            "child ran\r\n42\r\n0\r\nchild ran\r\n42\r\n"
            "one\r\ntwo\r\ninherited\r\n0\r\n"
            "from the batch file\r\nthrough the shell\r\n"
            "Illegal command: NOSUCH.EXE.\r\n0\r\n"
            "Command line over 126 characters, not run: CHILD\r\n24 255\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "PARENT.RC"), 9);
}

// SETENV writes into the master environment of the shell that started
// the program, so its SET shows the variable after the program has ended;
// the program's own block changes too. A value that was cut on its way in
// is never written there; a piece of it that ends before the cut is.
TEST_F(DosModelTest, SetEnvIsSeenByTheShellAfterwards) {
  ASSERT_FALSE(CompileForDos(dir, "SETTER",
                             {"VARIABLE V 40", "SETENV 'VarnelTest' 'seen by the shell'",
                              "?ENVSTR 'VARNELTEST' V", "WRITELIN V", "SETENV 'GONE' ''",
                              "SETPATH 'C:\\BIN;Z:\\'", "PROMPT '$N$G'", "VARIABLE S 5",
                              "SETVAR S 'abcdefgh'", "SETENV 'CUTVALUE' S", "MIDSTRIN V S 1 3",
                              "SETENV 'WHOLE' V"})
                   .empty());
  RunDosBox(dir, {"SET GONE=soon", "SETTER > OUT.TXT", "SET > ENV.TXT"});
  ASSERT_TRUE(dir.exists("ENV.TXT"));
  EXPECT_EQ(dir.read("OUT.TXT"),
            "seen by the shell\r\n"
            "CUTVALUE not changed: the new value was cut short when it was read\r\n");
  std::string env = dir.read("ENV.TXT");
  for (const char* line : {"VARNELTEST=seen by the shell\r\n", "PATH=C:\\BIN;Z:\\\r\n",
                           "PROMPT=$N$G\r\n", "COMSPEC=Z:\\COMMAND.COM\r\n", "WHOLE=abc\r\n"})
    EXPECT_NE(env.find(line), std::string::npos) << line << " in\n" << env;
  EXPECT_EQ(env.find("GONE="), std::string::npos) << env;
  EXPECT_EQ(env.find("CUTVALUE="), std::string::npos) << env;
}

// The shell's environment has room for about a kilobyte: the SETENV that
// does not fit says so and leaves the block as it was.
TEST_F(DosModelTest, SetEnvWithoutRoomInTheShellSaysSo) {
  std::string value(250, 'v');
  // Source lines hold at most 255 characters: the value is put together.
  std::vector<std::string> lines = {"VARIABLE V 250", "SETVAR V '" + value.substr(0, 50) + "'"};
  for (int i = 0; i < 4; i++) lines.push_back("CONCAT V '" + value.substr(0, 50) + "'");
  for (int i = 1; i <= 6; i++) lines.push_back("SETENV 'BIG" + std::to_string(i) + "' V");
  ASSERT_FALSE(CompileForDos(dir, "FILLER", lines).empty());
  RunDosBox(dir, {"FILLER > OUT.TXT", "SET > ENV.TXT"});
  std::string out = dir.read("OUT.TXT");
  std::string env = dir.read("ENV.TXT");
  const std::string refusal = "Insufficient environment space to set BIG";
  size_t at = out.find(refusal);
  ASSERT_NE(at, std::string::npos) << out;
  int first = out[at + refusal.size()] - '0';
  EXPECT_GT(first, 1);
  for (int i = 1; i <= 6; i++)
    EXPECT_EQ(env.find("BIG" + std::to_string(i) + "=" + value + "\r\n") != std::string::npos,
              i < first)
        << i << "\n"
        << env;
  EXPECT_NE(env.find("COMSPEC=Z:\\COMMAND.COM\r\n"), std::string::npos) << env;
}

// The branching inquiries, ?CURRDIR, CHDIR and ?DISKSPA on the mounted
// drive.
TEST_F(DosModelTest, DriveAndFileInquiriesOnTheMountedDrive) {
  dir.write("FILE.TXT", "x");
  ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
  dir.write("SUB/INNER.TXT", "x");
  struct {
    const char* keyword;
    const char* operand;
    bool holds;
  } cases[] = {
      {"?FILEEXI", "C:\\FILE.TXT", true},
      {"?FILEEXI", "file.txt", true},
      {"?FILEEXI", "C:\\SUB", false},
      {"?FILEEXI", "C:\\NONE.TXT", false},
      {"?DIREXIS", "C:\\SUB", true},
      {"?DIREXIS", "c:\\sub\\", true},
      {"?DIREXIS", "C:\\FILE.TXT", false},
      {"?DIREXIS", "C:\\NOPE", false},
      {"?DIREXIS", "\\", true},
      {"?DRIVEEX", "c", true},
      {"?DRIVEEX", "Q", false},
      {"?FILEEXI", "SUB\\INNER.TXT", true},
      {"?INPATH", "z:\\", true},
      {"?INPATH", "C:\\NOWHERE", false},
  };
  std::vector<std::string> lines = {"VARIABLE DRV 1", "VARIABLE DIR 64", "VARIABLE T 12",
                                    "VARIABLE F 12"};
  std::string expected;
  int n = 0;
  for (const auto& c : cases) {
    std::string tag = "C" + std::to_string(n++);
    lines.push_back(std::string(c.keyword) + " '" + c.operand + "' Y" + tag + " N" + tag);
    for (const std::string& l : {"LABEL Y" + tag, "WRITELIN '" + tag + " yes'", "GOTO E" + tag,
                                 "LABEL N" + tag, "WRITELIN '" + tag + " no'", "LABEL E" + tag})
      lines.push_back(l);
    expected += tag + (c.holds ? " yes\r\n" : " no\r\n");
  }
  for (const char* l :
       {"?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR", "CHDIR 'sub'", "?CURRDIR DRV DIR",
        "WRITE DRV", "WRITELIN DIR", "?FILEEXI 'INNER.TXT' IN OUT", "LABEL OUT",
        "WRITELIN 'not here'", "LABEL IN", "CHDIR 'C:\\'", "?DISKSPA 'Q' T F", "WRITE T",
        "WRITELIN F", "?DISKSPA 'c' T F", "WRITE T", "WRITE ' '", "WRITELIN F"})
    lines.push_back(l);
  expected += "C\\\r\nC\\SUB\r\n00\r\n";
  ASSERT_FALSE(CompileForDos(dir, "INQUIRE", lines).empty());
  RunDosBox(dir, {"INQUIRE > OUT.TXT"});
  ASSERT_TRUE(dir.exists("OUT.TXT"));
  std::string out = dir.read("OUT.TXT");
  ASSERT_EQ(out.substr(0, expected.size()), expected);
  // The size and the free room of drive C: in bytes, as DOS counts them.
  long long total = -1, free = -1;
  ASSERT_EQ(sscanf(out.c_str() + expected.size(), "%lld %lld", &total, &free), 2) << out;
  EXPECT_GT(free, 0);
  EXPECT_GE(total, free);
  EXPECT_LE(total, 0x7FFFFFFFLL);
}

// A file whose signature is damaged, one cut short so that its trailer
// points nowhere, and the model with nothing appended: each is refused with
// the loader's message and the exit code of a refusal on Linux.
TEST_F(DosModelTest, DamagedProgramIsRefused) {
  std::string linuxExe = CompileForDos(dir, "GOOD", {"WRITELIN 'should not run'", "HALT 5"});
  ASSERT_FALSE(linuxExe.empty());
  std::string good = dir.read("GOOD.EXE");
  std::string model = ReadFileBytes(std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL");
  std::string damaged = good;
  damaged[model.size() + 3] = 'X';
  dir.write("DAMAGED.EXE", damaged, 0755);
  dir.write("CUT.EXE", good.substr(0, good.size() - 9), 0755);
  dir.write("MODEL.EXE", model, 0755);
  // The same damage to the Linux executable.
  std::string linuxDamaged = ReadFileBytes(linuxExe);
  linuxDamaged[ReadFileBytes(ZorvikModel()).size() + 3] = 'X';
  dir.write("damaged.elf", linuxDamaged, 0755);
  ProcessSpec spec;
  spec.program = dir.file("damaged.elf");
  int refused = RunProcess(spec).exitCode;
  ASSERT_NE(refused, 0);
  RunDosBox(dir, {"DAMAGED > DAMAGED.OUT", RecordErrorLevel("DAMAGED.RC"), "CUT > CUT.OUT",
                  RecordErrorLevel("CUT.RC"), "MODEL > MODEL.OUT", RecordErrorLevel("MODEL.RC")});
  EXPECT_EQ(dir.read("DAMAGED.OUT"),
            "C:\\DAMAGED.EXE is not a valid Varnel executable file.\r\nterminating...[06X939]\r\n");
  std::string cut = dir.read("CUT.OUT");
  EXPECT_EQ(cut.rfind("C:\\CUT.EXE is not a valid Varnel executable file.\r\n", 0), 0u) << cut;
  EXPECT_EQ(cut.find("should not run"), std::string::npos);
  std::string alone = dir.read("MODEL.OUT");
  EXPECT_EQ(alone.rfind("C:\\MODEL.EXE is not a valid Varnel executable file.\r\n", 0), 0u)
      << alone;
  EXPECT_NE(alone.find("terminating...[no program]\r\n"), std::string::npos) << alone;
  for (const char* rc : {"DAMAGED.RC", "CUT.RC", "MODEL.RC"})
    EXPECT_EQ(RecordedErrorLevel(dir, rc), refused) << rc;
}

// A dump name is never cut short, which could name another file: one
// whose first 79 characters name a file CUT is not taken as that name.
TEST_F(DosModelTest, ScreenDumpNameIsNeverCutShort) {
  ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
  ASSERT_FALSE(CompileForDos(dir, "SHOW", {"CLEAR", "WRITELIN 'on the screen'"}).empty());
  std::string name = "C:";
  for (int i = 0; i < 9; i++) name += "\\SUB\\..";
  for (int i = 0; i < 5; i++) name += "\\.";
  name += "\\CUT";
  ASSERT_EQ(name.size(), 79u);
  name += "X.TXT";
  RunDosBox(dir, {"SET VARNEL_SCREEN_DUMP=" + name, "SHOW > OUT.TXT",
                  "SET VARNEL_SCREEN_DUMP=C:\\SUB\\..\\SHORT.TXT", "SHOW > OUT.TXT"});
  EXPECT_EQ(dir.read("OUT.TXT"), "on the screen\r\n");
  EXPECT_FALSE(dir.exists("CUT"));
  ASSERT_TRUE(dir.exists("SHORT.TXT"));
  EXPECT_EQ(dir.read("SHORT.TXT").rfind("on the screen\r\n", 0), 0u);
}

// Keys from a redirected file: characters, a key without a character (0
// and its scan code), the upper-case read, READYN's refusal of other keys,
// the line editing, Ctrl-C as a key with break checking off and as
// Ctrl-Break with it on. The DOS screen is the Linux screen.
TEST_F(DosModelTest, KeysFromAFileAsOnLinux) {
  std::string linuxExe = CompileForDos(
      dir, "KEYS",
      {"VARIABLE S 6", "VARIABLE K 1", "CLEAR", "READKEY K", "READUPKE K", "READKEY K", "READKEY K",
       "READYN ' ok? ' K", "WRITELIN ''", "READSTR S", "READSTR S", "WRITEAT 1 10 S", "BREAKOFF",
       "READKEY K", "BREAKON", "COLOR 14 1", "WRITELIN ' on'", "READKEY K", "WRITELIN 'not here'"});
  ASSERT_FALSE(linuxExe.empty());
  const std::string keys = std::string("ab") + '\0' + ";qy" + "abc\bX\n\x06Z\n" + "\x03\x03" + "!";
  ProcessSpec spec;
  spec.program = linuxExe;
  spec.input = keys;
  spec.env["VARNEL_SCREEN_DUMP"] = dir.file("linux.txt");
  ProcessResult onLinux = RunProcess(spec);
  ASSERT_EQ(onLinux.exitCode, 255);
  std::string dosKeys;
  for (char c : keys) dosKeys += c == '\n' ? std::string("\r\n") : std::string(1, c);
  dir.write("KEYS.TXT", dosKeys);
  RunDosBox(dir, {"SET VARNEL_SCREEN_DUMP=C:\\DOS.TXT", "KEYS < KEYS.TXT > KEYS.OUT",
                  RecordErrorLevel("KEYS.RC")});
  // The echo of the key without a character, code 0, is the same byte in
  // both redirected outputs: a NUL.
  const std::string echoed = std::string("aB") + '\0' + ";";
  EXPECT_EQ(onLinux.out.substr(0, echoed.size()), echoed);
  EXPECT_EQ(dir.read("KEYS.OUT").substr(0, echoed.size()), echoed);
  ASSERT_TRUE(dir.exists("DOS.TXT"));
  std::string screen = DosScreenDumpToHost(dir.read("DOS.TXT"));
  EXPECT_EQ(screen, dir.read("linux.txt"));
  EXPECT_NE(screen.find("abXZ"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("not here"), std::string::npos) << screen;
  EXPECT_EQ(RecordedErrorLevel(dir, "KEYS.RC"), 255);
}

struct TypedKey {
  uint8_t ascii, scan;
};

// A .COM program that puts the keys into the BIOS keyboard buffer (int 16h
// function 05h), as if they had been typed, and ends.
std::string KeyStuffer(const std::vector<TypedKey>& keys) {
  std::string code;
  for (const TypedKey& k : keys) {
    const char store[] = {
        '\xB4', '\x05', '\xB9', static_cast<char>(k.ascii), static_cast<char>(k.scan),
        '\xCD', '\x16'};
    code.append(store, sizeof store);
  }
  return code + std::string("\xB8\x00\x4C\xCD\x21", 5);  // exit 0
}

// Keys typed at the console: a small program puts them into the BIOS
// keyboard buffer (int 16h function 05h) before the compiled program runs
// with standard input at the console. A key without a character reads as 0
// and its scan code, the line read edits, and a Ctrl-C typed ahead ends the
// program at the next console write (the echo of Enter), as DOS does.
TEST_F(DosModelTest, KeysTypedAtTheConsole) {
  ASSERT_FALSE(CompileForDos(dir, "TYPED",
                             {"VARIABLE K 1", "VARIABLE S 9", "CLEAR", "READKEY K", "READKEY K",
                              "READKEY K", "READSTR S", "WRITELIN 'not here'"})
                   .empty());
  dir.write("STUFF.COM", KeyStuffer({{'a', 0x1E},
                                     {0, 0x3B},
                                     {'x', 0x2D},
                                     {'y', 0x15},
                                     {8, 0x0E},
                                     {'z', 0x2C},
                                     {13, 0x1C},
                                     {3, 0x2E}}));
  RunDosBox(dir,
            {"SET VARNEL_SCREEN_DUMP=C:\\DOS.TXT", "STUFF", "TYPED", RecordErrorLevel("TYPED.RC")});
  ASSERT_TRUE(dir.exists("DOS.TXT"));
  std::string screen = DosScreenDumpToHost(dir.read("DOS.TXT"));
  // READKEY echoes the 0 of F1 as a blank and its scan code 59 as ';'.
  EXPECT_EQ(screen.substr(0, screen.find("\n--\n")), "a ;xz\n^C" + std::string(23, '\n'));
  EXPECT_EQ(RecordedErrorLevel(dir, "TYPED.RC"), 255);
}

// A loop that neither writes nor reads still ends on a Ctrl-C typed at the
// console.
// A Ctrl-C waiting in the keyboard buffer ends a loop that never writes,
// and a console write after that write.
TEST_F(DosModelTest, CtrlCEndsASilentLoopAndAWriteAfterItWrites) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* out;
  };
  const Case cases[] = {
      {"SPIN", {"LABEL L", "GOTO L"}, "^C\r\n"},
      {"WRITES", {"WRITE 'a'", "WRITE 'b'"}, "a^C\r\n"},
  };
  dir.write("STUFF.COM", KeyStuffer({{3, 0x2E}}));
  std::vector<std::string> commands;
  for (const Case& c : cases) {
    ASSERT_FALSE(CompileForDos(dir, c.name, c.lines).empty());
    commands.insert(commands.end(), {"STUFF", std::string(c.name) + " > " + c.name + ".OUT",
                                     RecordErrorLevel(std::string(c.name) + ".RC")});
  }
  RunDosBox(dir, commands, 30);
  for (const Case& c : cases) {
    EXPECT_EQ(dir.read(std::string(c.name) + ".OUT"), c.out) << c.name;
    EXPECT_EQ(RecordedErrorLevel(dir, std::string(c.name) + ".RC"), 255) << c.name;
  }
}

// At the end of the redirected input a key read ends the program as
// Ctrl-Break does, so that a scripted run never waits for ever.
// The end of redirected input, and the NUL device, which has no input at
// all, end every key and line read as Ctrl-Break does, as `< /dev/null`
// does on Linux: unattended runs never wait for ever.
TEST_F(DosModelTest, EndOfRedirectedInputEndsAsCtrlBreak) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* input;
    const char* out;
  };
  const Case cases[] = {
      {"ONEKEY", {"VARIABLE K 1", "BREAKOFF", "READKEY K", "READKEY K", "WRITELIN 'not here'"},
       "ONE.TXT", "x^C\r\n"},
      {"NULKEY", {"VARIABLE K 1", "READKEY K", "WRITELIN 'not here'"}, "NUL", "^C\r\n"},
      {"NULOFF", {"VARIABLE K 1", "BREAKOFF", "READKEY K", "WRITELIN 'not here'"}, "NUL",
       "^C\r\n"},
      {"NULLINE", {"VARIABLE S 9", "READSTR S", "WRITELIN 'not here'"}, "NUL", "^C\r\n"},
      {"NULYN", {"VARIABLE A 1", "READYN 'Go? ' A", "WRITELIN 'not here'"}, "NUL",
       "Go? ^C\r\n"},
  };
  dir.write("ONE.TXT", "x");
  std::vector<std::string> commands;
  for (const Case& c : cases) {
    ASSERT_FALSE(CompileForDos(dir, c.name, c.lines).empty());
    const std::string name = c.name;
    commands.push_back(name + " < " + c.input + " > " + name + ".OUT");
    commands.push_back(RecordErrorLevel(name + ".RC"));
  }
  RunDosBox(dir, commands, 30);
  for (const Case& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(dir.read(name + ".OUT"), c.out) << name;
    EXPECT_EQ(RecordedErrorLevel(dir, name + ".RC"), 255) << name;
  }
}

TEST_F(DosModelTest, BothAreasTakeWhatTheFormatAllows) {
  std::string linuxExe = CompileForDos(dir, "BIG", ProgramWithFullAreas());
  ASSERT_FALSE(linuxExe.empty());
  ProcessSpec spec;
  spec.program = linuxExe;
  ASSERT_EQ(RunProcess(spec).out, "abcdefabcdef\n");
  RunDosBox(dir, {"BIG > OUT.TXT", RecordErrorLevel("BIG.RC")});
  EXPECT_EQ(dir.read("OUT.TXT"), "abcdefabcdef\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "BIG.RC"), 7);
}

// DOSBox's LOADFIX takes conventional memory until LOADFIX -F gives it
// back: with 450 KB taken the same program no longer fits and ends with the
// runtime's message, and runs again once the memory is free.
TEST_F(DosModelTest, ProgramThatDoesNotFitInMemoryEndsWithError203) {
  ASSERT_FALSE(CompileForDos(dir, "BIG", ProgramWithFullAreas()).empty());
  RunDosBox(dir, {"LOADFIX -450 > NUL", "BIG > SHORT.TXT", RecordErrorLevel("SHORT.RC"),
                  "LOADFIX -F > NUL", "BIG > FREED.TXT", RecordErrorLevel("FREED.RC")});
  EXPECT_EQ(dir.read("SHORT.TXT"), "Run time error 203...not enough memory for the program\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "SHORT.RC"), 203);
  EXPECT_EQ(dir.read("FREED.TXT"), "abcdefabcdef\r\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "FREED.RC"), 7);
}

// BOOT stores the warm-restart flag and jumps to the reset entry; DOSBox
// answers a restart by quitting, so the batch never goes on.
TEST_F(DosModelTest, BootRestartsTheMachine) {
  ASSERT_FALSE(
      CompileForDos(dir, "REBOOT", {"WRITELIN 'before'", "BOOT", "WRITELIN 'after'", "HALT 3"})
          .empty());
  ProcessResult r =
      RunDosBox(dir, {"ECHO start> LOG.TXT", "REBOOT > OUT.TXT", "ECHO went on>> LOG.TXT"});
  EXPECT_EQ(dir.read("OUT.TXT"), "before\r\n");
  EXPECT_EQ(dir.read("LOG.TXT"), "start\r\n");
  EXPECT_NE((r.out + r.err).find("Reboot requested"), std::string::npos) << r.out << r.err;
}

// The tone starts and stops through the timer and the speaker port, and
// the pauses are real waits counted in BIOS timer ticks: two beeps of
// 0.2 s, each with its 0.3 s of silence, and a wait of 0.5 s take 1.5 s,
// so the clock moves on by a second at least. The date is the machine's,
// which DOSBox takes from the host.
TEST_F(DosModelTest, ToneWaitAndDate) {
  ASSERT_FALSE(CompileForDos(
                   dir, "TIMING",
                   {"VARIABLE N 9", "VARIABLE M 2", "VARIABLE D 2", "VARIABLE Y 4", "VARIABLE T 11",
                    "?TIME T", "WRITELIN T", "BEEP 440 2 2", "WAIT 5", "?DATE N M D Y", "WRITE Y",
                    "WRITE '-'", "WRITE M", "WRITE '-'", "WRITELIN D", "?TIME T", "WRITELIN T"})
                   .empty());
  char before[16], after[16];
  time_t start = time(nullptr);
  strftime(before, sizeof before, "%Y-%m-%d", localtime(&start));
  RunDosBox(dir, {"TIMING > OUT.TXT"});
  time_t end = time(nullptr);
  strftime(after, sizeof after, "%Y-%m-%d", localtime(&end));
  std::string out = dir.read("OUT.TXT");
  ASSERT_EQ(out.size(), 13u + 12u + 13u) << out;
  std::string date = out.substr(13, 10);
  EXPECT_TRUE(date == before || date == after) << out;
  // hh:mm:ss on the 12-hour clock, before and after.
  auto seconds = [](const std::string& t) {
    int h = std::stoi(t.substr(0, 2)) % 12, m = std::stoi(t.substr(3, 2)),
        sec = std::stoi(t.substr(6, 2));
    return (t.substr(9, 2) == "pm" ? 12 * 3600 : 0) + h * 3600 + m * 60 + sec;
  };
  int waited = (seconds(out.substr(25, 11)) - seconds(out.substr(0, 11)) + 86400) % 86400;
  EXPECT_GE(waited, 1) << out;
  EXPECT_LE(waited, 30) << out;
}

// The same source gives the same output and screen as on Linux where the
// 16-bit build could differ: 32-bit numbers and their edges, the 64-bit
// arithmetic of the screen commands, overlapping moves of texts, cursor
// and frame positions off the screen.
TEST_F(DosModelTest, SameResultsAsOnLinux) {
  const std::vector<std::vector<std::string>> programs = {
      {"VARIABLE N 12",
       "VARIABLE T 12",
       "SETVAR T '2147483647'",
       "COMPARE T '-2147483647' G L E",
       "LABEL G",
       "WRITELIN 'greater'",
       "LABEL L",
       "LABEL E",
       "SETVAR N '$FFFFFFFF'",
       "COMPARE N '-1' X X EQ",
       "LABEL X",
       "WRITELIN 'not equal'",
       "LABEL EQ",
       "WRITELIN N",
       "COMPARE '$7FFFFFFF' T A B C",
       "LABEL A",
       "LABEL B",
       "WRITELIN 'wrong'",
       "LABEL C",
       "WRITELIN 'hex max equals'",
       "COMPARE '2147483648' '0' D D D",
       "LABEL D",
       "WRITELIN 'after a number too large'",
       "LENGTH N '12345678901'",
       "WRITELIN N"},
      {"VARIABLE X 20 'abcdef'", "VARIABLE Y 20", "CONCAT X X", "WRITELIN X", "CONCAT X X X",
       "WRITELIN X", "MIDSTRIN Y X 3 4", "WRITELIN Y", "MIDSTRIN Y X -5 99", "WRITELIN Y",
       "MIDSTRIN Y X 70000 2", "WRITELIN Y", "SETVAR Y X", "CONCAT Y 'XYZ' Y", "WRITELIN Y",
       "UPPER Y", "WRITELIN Y", "LOWER Y", "WRITELIN Y"},
      {"CLEAR 7 1", "BOX1 1 1 80 25 15 1", "BOX2 70 20 90 30 14 4", "BOX3 -5 -5 3 3 12 2",
       "CLEARBOX 2147483000 1 2147483647 25 7 0", "CLEARBOX 5 5 2147483647 7 10 3",
       "WRITEAT 79 2 'wraps to the next row' 11 0", "WRITEAT 300 3 'off' 11 0", "GOTOXY 258 4",
       "WRITE 'col 2'", "GOTOXY 0 0", "WRITE '!'", "CENTER 'middle' 12", "CENTER 'cursor row' 0",
       "CLEARLIN 24 0 6", "WRITELIN 'last' 25", "WRITE 'scrolled'"},
  };
  std::vector<std::string> commands;
  std::vector<ProcessResult> onLinux;
  for (size_t i = 0; i < programs.size(); i++) {
    std::string name = "P" + std::to_string(i);
    std::string linuxExe = CompileForDos(dir, name, programs[i]);
    ASSERT_FALSE(linuxExe.empty()) << name;
    ProcessSpec spec;
    spec.program = linuxExe;
    spec.env["VARNEL_SCREEN_DUMP"] = dir.file(name + ".LNX");
    onLinux.push_back(RunProcess(spec));
    commands.push_back("SET VARNEL_SCREEN_DUMP=C:\\" + name + ".SCR");
    commands.push_back("CLS");
    commands.push_back(name + " > " + name + ".OUT");
    commands.push_back(RecordErrorLevel(name + ".RC"));
  }
  RunDosBox(dir, commands);
  for (size_t i = 0; i < programs.size(); i++) {
    std::string name = "P" + std::to_string(i);
    ASSERT_TRUE(dir.exists(name + ".OUT")) << name;
    EXPECT_EQ(DosTextToHost(dir.read(name + ".OUT")), onLinux[i].out) << name;
    EXPECT_EQ(RecordedErrorLevel(dir, name + ".RC"), onLinux[i].exitCode) << name;
    EXPECT_EQ(DosScreenDumpToHost(dir.read(name + ".SCR")), dir.read(name + ".LNX")) << name;
  }
}

// Examples of the distribution with scripted keys, after CLS: the screen
// in DOSBox is the screen on Linux.
TEST_F(DosModelTest, ExamplesShowTheLinuxScreens) {
  struct {
    const char* name;
    const char* keys;
    const char* shows;  // a text that the screen must hold
  } cases[] = {{"WORDS", "hello\n123\n99x\n\n", "comes 9x"},
               {"MENU", "q", "Goodbye from the Varnel menu."}};
  std::vector<std::string> commands;
  for (const auto& c : cases) {
    std::string source =
        ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/examples/" + c.name + ".VRL");
    ASSERT_FALSE(source.empty()) << c.name;
    dir.write(std::string(c.name) + ".VRL", source);
    ProcessSpec compile;
    compile.program = DravokExe();
    compile.args = {c.name};
    compile.cwd = dir.path();
    RunProcess(compile);
    ASSERT_TRUE(dir.exists(std::string(c.name) + ".EXE")) << c.name;
    std::string linuxExe = dir.file(std::string(c.name) + ".ELF");
    ASSERT_EQ(rename(dir.file(std::string(c.name) + ".EXE").c_str(), linuxExe.c_str()), 0);
    dir.write(std::string(c.name) + ".EXE", DosExecutableFrom(ReadFileBytes(linuxExe)), 0755);
    ProcessSpec spec;
    spec.program = linuxExe;
    spec.input = c.keys;
    spec.cwd = dir.path();
    spec.env["VARNEL_SCREEN_DUMP"] = dir.file(std::string(c.name) + ".LNX");
    RunProcess(spec);
    std::string keys;
    for (const char* k = c.keys; *k != 0; k++)
      keys += *k == '\n' ? std::string("\r\n") : std::string(1, *k);
    dir.write(std::string(c.name) + ".KEY", keys);
    commands.push_back("CLS");
    commands.push_back(std::string("SET VARNEL_SCREEN_DUMP=C:\\") + c.name + ".SCR");
    commands.push_back(std::string(c.name) + " < " + c.name + ".KEY");
  }
  RunDosBox(dir, commands);
  for (const auto& c : cases) {
    ASSERT_TRUE(dir.exists(std::string(c.name) + ".SCR")) << c.name;
    std::string screen = DosScreenDumpToHost(dir.read(std::string(c.name) + ".SCR"));
    EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
    EXPECT_EQ(screen, dir.read(std::string(c.name) + ".LNX")) << c.name;
  }
}

}  // namespace
