// Limits at their edges: the longest sources, areas of just under 64 KiB,
// values of 255 characters, the most operands on a line and the deepest
// folders. Each compiles and runs correctly or is refused with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/hardening/hardening_support.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

ProcessResult RunExe(const std::string& exe, const std::vector<std::string>& args = {},
                     const std::string& cwd = "") {
  ProcessSpec spec;
  spec.program = exe;
  spec.args = args;
  spec.cwd = cwd;
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  return RunProcess(spec);
}

std::vector<std::string> Repeat(const std::string& line, int n) {
  return std::vector<std::string>(static_cast<size_t>(n), line);
}

TEST(ProgramLimits, SourcesOf32767LinesAndMore) {
  for (int lines : {32767, 32768, 40000}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    TempDir d;
    std::vector<std::string> source = Repeat("; a comment", lines - 1);
    source.push_back("HALT 4");
    ProcessResult c = RunDravok(d, "LONG", source);
    EXPECT_TRUE(Has(c.out, std::to_string(lines) + " batch source statements read")) << c.out;
    ASSERT_TRUE(d.exists("LONG.EXE")) << c.out;
    EXPECT_EQ(RunExe(d.file("LONG.EXE")).exitCode, 4);
  }
}

// Declarations whose area comes to `total` bytes: 252 variables of 255
// characters (259 bytes each), one more to make up the rest, and the two
// predefined variables (16 bytes).
std::vector<std::string> VariableAreaOf(int total) {
  std::vector<std::string> source;
  for (int i = 0; i < 252; i++) source.push_back("VARIABLE V" + std::to_string(i) + " 255");
  source.push_back("VARIABLE LAST " + std::to_string(total - 16 - 252 * 259 - 4));
  source.push_back("SETVAR LAST \"end\"");
  source.push_back("WRITELIN LAST");
  return source;
}

TEST(ProgramLimits, AreasOfJustUnder64KiBRunAndOneByteMoreIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> source;
    bool fits;
    const char* refusal;
  };
  // The literal "end" takes 7 bytes of the variable area; SETVAR A A takes
  // 8 bytes of the command area, and the final HALT and the spare bytes 8.
  std::vector<std::string> commands = {"VARIABLE A 1"};
  std::vector<std::string> more = Repeat("SETVAR A A", 8190);
  commands.insert(commands.end(), more.begin(), more.end());
  std::vector<std::string> tooMany = commands;
  tooMany.push_back("SETVAR A A");
  const Case cases[] = {
      {"variable area of 65535 bytes", VariableAreaOf(65535 - 7), true, ""},
      {"variable area of 65536 bytes", VariableAreaOf(65536 - 7), false,
       "Variable area of 65536 bytes is over the limit of 65535 bytes"},
      {"command area of 65528 bytes", commands, true, ""},
      {"command area of 65536 bytes", tooMany, false,
       "Command area of 65536 bytes is over the limit of 65535 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    ProcessResult r = RunDravok(d, "AREA", c.source);
    if (!c.fits) {
      EXPECT_TRUE(Has(r.out, c.refusal)) << r.out;
      EXPECT_FALSE(d.exists("AREA.EXE"));
      continue;
    }
    ASSERT_TRUE(d.exists("AREA.EXE")) << r.out << d.read("QELVIN.ERR");
    ProcessResult run = RunExe(d.file("AREA.EXE"));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_FALSE(Has(run.out, "not a valid")) << run.out;
  }
}

TEST(ProgramLimits, ValuesOf255CharactersEverywhere) {
  TempDir d;
  const std::string half(200, 'h');
  std::string exe = CompileProgram(
      d, "LONGVAL",
      {"VARIABLE A 255", "VARIABLE B 255", "VARIABLE C 255", "VARIABLE L 3", "VARIABLE CLP%1 255",
       "SETVAR A \"" + half + "\"",
       // Cut at 255 without notice.
       "CONCAT B A A", "LENGTH L B", "WRITELIN L",
       // Through the master and own environment blocks and back (a value
       // joined to 255 whole, since a cut one is never recorded there).
       "CONCAT B A \"" + std::string(55, 'h') + "\"", "SETENV \"LONGVALUE\" B", "?ENVSTR \"LONGVALUE\" C", "LENGTH L C", "WRITELIN L",
       "COMPARE B C DIFF DIFF SAME", "LABEL DIFF", "WRITELIN \"differ\"", "LABEL SAME",
       // A parameter of 300 characters.
       "LENGTH L CLP%1", "WRITELIN L",
       // WRITELIN keeps to one line of the screen; WRITE writes it all.
       "WRITE B", "WRITELIN \"\"", "HALT 0"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunExe(exe, {std::string(300, 'p')});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "255\n255\n255\n" + std::string(255, 'h') + "\n");
}

// A source line holds 255 characters: the longest literal that fits
// compiles whole; a line cut in the middle of its literal is refused.
TEST(ProgramLimits, SourceLinesOf255CharactersAndMore) {
  const std::string head = "SETVAR A \"";
  const std::string fits = head + std::string(255 - head.size() - 1, 'L') + "\"";
  ASSERT_EQ(fits.size(), 255u);
  TempDir d;
  std::string exe =
      CompileProgram(d, "LINE", {"VARIABLE A 255", "VARIABLE N 3", fits, "LENGTH N A", "WRITELIN N", "HALT 0"});
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(RunExe(exe).out, std::to_string(255 - head.size() - 1) + "\n");

  TempDir t;
  ProcessResult r = RunDravok(t, "LINE", {"VARIABLE A 255", head + std::string(290, 'L') + "\"", "HALT 0"});
  EXPECT_TRUE(Has(r.out, "Quoted literal not terminated")) << r.out;
  EXPECT_FALSE(t.exists("LINE.EXE"));
}

TEST(ProgramLimits, OperandsOnOneLine) {
  TempDir d;
  std::string seven, fifteen;
  for (int i = 1; i <= 7; i++) seven += " \"w" + std::to_string(i) + "\"";
  for (int i = 1; i <= 15; i++) fifteen += " \"w" + std::to_string(i) + "\"";
  // The most an external command takes (8 with its name) runs; 15 on one
  // line are refused with a message, whatever the command.
  std::string exe = CompileProgram(d, "SEVEN", {"args" + seven, "HALT 0"});
  ASSERT_FALSE(exe.empty());
  d.write("args.com", "#!/bin/sh\necho \"$@\"\n", 0755);
  ProcessSpec spec;
  spec.program = exe;
  spec.cwd = d.path();
  spec.env = {{"PATH", d.path() + ":/usr/bin:/bin"}};
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.out, "w1 w2 w3 w4 w5 w6 w7\n");

  for (const std::string& line : {"args" + fifteen, "WRITELIN" + fifteen, "CONCAT A" + fifteen}) {
    SCOPED_TRACE(line);
    TempDir t;
    ProcessResult c = RunDravok(t, "MANY", {"VARIABLE A 10", line, "HALT 0"});
    bool built = t.exists("MANY.EXE");
    EXPECT_EQ(c.exitCode, built ? 0 : 1);
    if (!built) {
      EXPECT_TRUE(Has(c.out, "Too many operands")) << c.out;
    } else {
      EXPECT_EQ(RunExe(t.file("MANY.EXE")).exitCode, 0);
    }
  }
}

TEST(ProgramLimits, TheRemoverWalks200NestedFolders) {
  TempDir d;
  // The remover takes only the product's own MENU.VRL.
  const std::string menu = ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/examples/MENU.VRL");
  ASSERT_FALSE(menu.empty());
  std::string rel;
  std::string dos;
  std::vector<std::string> planted;
  for (int level = 1; level <= 200; level++) {
    std::string name = "LEVEL" + std::to_string(level);
    rel += (rel.empty() ? "" : "/") + name;
    dos += "\\" + name;
    ASSERT_EQ(mkdir(d.file(rel).c_str(), 0755), 0) << level;
    if (level == 1 || level == 100 || level == 200) {
      d.write(rel + "/MENU.VRL", menu);
      planted.push_back(rel + "/MENU.VRL");
    }
  }
  ProcessSpec spec;
  spec.program = WentraxExe();
  spec.env["VARNEL_DRIVE_X"] = d.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
  spec.cwd = d.path();
  spec.input = "YN";
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0);
  std::string deepest = dos + "\\MENU.VRL deleted";
  EXPECT_TRUE(Has(r.out, deepest)) << r.out.substr(0, 400);
  for (const std::string& p : planted) EXPECT_FALSE(d.exists(p)) << p;
  EXPECT_TRUE(d.exists(rel));
}

}  // namespace
