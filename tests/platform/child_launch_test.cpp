// The launcher of the platform layer on its own: arguments from the tail,
// the return code word, DOS errors of starts that fail, the shell's "/C",
// the child's directory and environment.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "tests/support/process.h"

namespace {

// Resolves links in the temporary folder's path, because the tests compare root_ with what a
// child's pwd prints. A path that cannot be resolved comes back unchanged.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

class ChildLaunch : public ::testing::Test {
 protected:
  // The variables and the working directory are set first, because HostSystemStart takes the drive
  // map and the starting drive from them.
  void SetUp() override {
    char buf[PATH_MAX];
    saved_ = getcwd(buf, sizeof buf) != nullptr ? buf : "/";
    root_ = Real(dir_.path());
    setenv("VARNEL_DRIVE_D", root_.c_str(), 1);
    setenv("VARNEL_CHILD_PROBE", "seen", 1);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    static char arg0[] = "child_launch_test";
    char* argv[] = {arg0, nullptr};
    HostSystemStart(1, argv);
  }
  void TearDown() override {
    if (chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_;
    unsetenv("VARNEL_DRIVE_D");
    unsetenv("VARNEL_CHILD_PROBE");
  }
  // A script on drive D: whose output goes to out.txt.
  void Script(const std::string& name, const std::string& body, int mode = 0755) {
    dir_.write(name, "#!/bin/sh\n" + body + "\n", mode);
  }
  std::string Out() { return dir_.exists("out.txt") ? dir_.read("out.txt") : "<none>"; }
  int Run(const char* program, const char* tail, uint16_t* code) {
    return PlatRunProgram(program, tail, nullptr, 0, code);
  }
  TempDir dir_;
  std::string root_, saved_;
};

TEST_F(ChildLaunch, SplitsTheTailAtBlanksWithQuotesGrouping) {
  Script("args", "for a; do printf '[%s]' \"$a\"; done > out.txt");
  struct {
    // Quotes group without splitting: x"y z"w is the single argument "xy zw", and a bare pair of
    // quotes is an empty argument. Since > and | arrive as text, no shell may stand between the
    // launcher and the program.
    const char* tail;
    const char* args;
  } cases[] = {
      {"", ""},
      {" one  two ", "[one][two]"},
      {" \"a b\" c", "[a b][c]"},
      {" x\"y z\"w", "[xy zw]"},
      {" \"\" end", "[][end]"},
      {" >NUL |more", "[>NUL][|more]"},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so the 0 checked below must have been written by the
    // launch.
    uint16_t code = 99;
    ASSERT_EQ(Run("D:\\ARGS", c.tail, &code), 0) << c.tail;
    EXPECT_EQ(Out(), c.args) << "tail [" << c.tail << "]";
    EXPECT_EQ(code, 0);
  }
}

TEST_F(ChildLaunch, WritesTheProgramNameTailAndShellCommandAsUtf8) {
  // The program's own name holds an accent too: pr\xC3\xA9 is pr\x82.
  Script("pr\xC3\xA9", "for a; do printf '[%s]' \"$a\"; done > out.txt");
  uint16_t code = 0;
  ASSERT_EQ(Run("D:\\PR\x82", " caf\x82 \"\xB0 \x9C\" \x01", &code), 0);
  EXPECT_EQ(Out(), "[caf\xC3\xA9][\xE2\x96\x91 \xC2\xA3][\x01]") << "control codes stay";
  // A name kept in UTF-8 (no code page 437 form) goes on as those bytes.
  ASSERT_EQ(Run("D:\\PR\x82", " \xE6\x96\x87.txt 5\xE2\x82\xAC", &code), 0);
  EXPECT_EQ(Out(), "[\xE6\x96\x87.txt][5\xE2\x82\xAC]");
  // The command after /C is converted as well: the folder must exist under its UTF-8 name and not
  // under the code page 437 byte, which the two stat calls check.
  ASSERT_EQ(Run("C:\\bin\\sh", " /C mkdir caf\x82 && printf '\x9C' > out.txt", &code), 0);
  struct stat st;
  EXPECT_EQ(stat(dir_.file("caf\xC3\xA9").c_str(), &st), 0);
  EXPECT_NE(stat(dir_.file("caf\x82").c_str(), &st), 0);
  EXPECT_EQ(Out(), "\xC2\xA3");
}

TEST_F(ChildLaunch, GivesTheReturnCodeWordOnceAndKeepsItAcrossFailedStarts) {
  Script("ret", "exit $1");
  Script("int", "kill -INT $$");
  Script("term", "kill -TERM $$");
  struct {
    const char* program;
    const char* tail;
    // An exit status fills the low byte, 0 to 255. An end by SIGINT gives 256 and one by SIGTERM
    // 512, so the high byte is 1 or 2 and cannot be mixed up with a status.
    uint16_t word;
  } cases[] = {
      {"D:\\RET", " 0", 0}, {"D:\\RET", " 5", 5},     {"D:\\RET", " 255", 255},
      {"D:\\INT", "", 256}, {"D:\\TERM", "", 512},
  };
  for (const auto& c : cases) {
    uint16_t code = 0;
    ASSERT_EQ(Run(c.program, c.tail, &code), 0) << c.program;
    EXPECT_EQ(code, c.word) << c.program << c.tail;
    EXPECT_EQ(PlatLastReturnCode(), c.word) << c.program << c.tail;
    EXPECT_EQ(PlatLastReturnCode(), 0) << "the word is reported once";
  }
}

TEST_F(ChildLaunch, ReportsStartsThatFailAsDosErrors) {
  Script("noexec", "exit 0", 0644);
  // Executable by its mode, but with nothing valid behind the ELF magic, so the host refuses it as
  // a bad format, which is 11 and not 5.
  dir_.write("junk", std::string("\x7f" "ELF-but-not-really\x01\x02", 22), 0755);
  mkdir(dir_.file("sub").c_str(), 0755);
  struct {
    const char* program;
    // 2 is a file that is not found, 3 a folder on the way to it, 15 a drive that is not mapped, 5
    // a file without execute permission or a folder. An empty name counts as a file not found.
    int error;
  } cases[] = {
      {"D:\\NOSUCH", 2}, {"D:\\NODIR\\X", 3}, {"Q:\\X", 15}, {"", 2},
      {"D:\\NOEXEC", 5}, {"D:\\SUB", 5},      {"D:\\JUNK", 11},
  };
  for (const auto& c : cases) {
    // The preset 77 must turn into 0: a failed start still writes the code.
    uint16_t code = 77;
    EXPECT_EQ(Run(c.program, "", &code), c.error) << c.program;
    EXPECT_EQ(code, 0) << c.program;
  }
}

TEST_F(ChildLaunch, RunsAShellWithMinusCForSlashC) {
  dir_.write("x", "");
  uint16_t code = 0;
  // The variable, the sum and the redirection need a shell to act on them, so everything behind /C
  // has to reach it as one command string.
  ASSERT_EQ(Run("C:\\bin\\sh", " /C echo \"$VARNEL_CHILD_PROBE\" $((6*7)) > out.txt; exit 3", &code),
            0);
  EXPECT_EQ(Out(), "seen 42\n");
  EXPECT_EQ(code, 3);
  // Another program gets "/C" as a plain argument.
  Script("args", "for a; do printf '[%s]' \"$a\"; done > out.txt");
  ASSERT_EQ(Run("D:\\ARGS", " /C echo", &code), 0);
  EXPECT_EQ(Out(), "[/C][echo]");
}

TEST_F(ChildLaunch, StartsInTheCurrentDirectoryOfTheCurrentDrive) {
  mkdir(dir_.file("Work").c_str(), 0755);
  // The script runs in Work, so it names out.txt by the host path of drive D:; a relative name
  // would put the file where Out() does not look.
  Script("where", "pwd > \"$VARNEL_DRIVE_D/out.txt\"");
  ASSERT_EQ(PlatChangeDirectory("D:\\WORK"), 0);
  uint16_t code = 0;
  ASSERT_EQ(Run("D:\\WHERE", "", &code), 0);
  EXPECT_EQ(Out(), root_ + "/Work\n");
}

TEST_F(ChildLaunch, GivesTheOwnBlockWithPathInHostForm) {
  mkdir(dir_.file("Tools").c_str(), 0755);
  uint16_t size = 0;
  uint8_t* block = PlatOwnEnvironment(&size);
  ASSERT_NE(block, nullptr);
  // Replace the block's strings by two of our own.
  std::string strings = std::string("PATH=D:\\TOOLS;C:\\bin") + '\0' + "GREETING=hi there" + '\0' + '\0';
  ASSERT_LT(strings.size(), size);
  // The rest of the block is zeroed too, so no old string is left behind the two that replace
  // them.
  for (size_t i = 0; i < size; i++) block[i] = i < strings.size() ? static_cast<uint8_t>(strings[i]) : 0;
  Script("env", "printf 'PATH=%s\\nGREETING=%s\\n' \"$PATH\" \"$GREETING\" > out.txt");
  uint16_t code = 0;
  ASSERT_EQ(Run("D:\\ENV", "", &code), 0);
  // The launcher reads the block as it stands at the start of the child: D:\TOOLS is matched
  // case-blind to the folder Tools, and the semicolon becomes a colon.
  EXPECT_EQ(Out(), "PATH=" + root_ + "/Tools:/bin\nGREETING=hi there\n");
}

}  // namespace
