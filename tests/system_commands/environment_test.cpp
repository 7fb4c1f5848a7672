// SETENV, SETPATH, PROMPT and ?ENVSTR: what the program itself and its
// children see, and the master file the shell hook reads.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/system_commands/system_command_fixture.h"

namespace {

std::string Z(const std::string& s) { return s + '\0'; }

TEST_F(SystemCommandTest, ChildrenAndTheProgramSeeTheChangedEnvironment) {
  Script("bin", "showenv.com", "printf '%s|%s|%s\\n' \"$GREETING\" \"$PATH\" \"${PROMPT-unset}\"");
  MakeDir("d/Tools");
  ProcessSpec spec;
  spec.env["VARNEL_DRIVE_D"] = dir.file("d");
  spec.env["PROMPT"] = "old";
  ProcessResult r = Run(Compile("T", {"VARIABLE V 40",
                                      "SETENV 'Greeting' 'hello there'",
                                      "SETPATH '" + Dos(dir.file("bin")) + ";D:\\TOOLS'",
                                      "PROMPT ''",
                                      "?ENVSTR 'greeting==' V",
                                      "WRITELIN V",
                                      "SHOWENV"}),
                        spec);
  EXPECT_EQ(r.out, "hello there\nhello there|" + dir.file("bin") + ":" + dir.file("d") +
                       "/Tools|unset\n");
}

TEST_F(SystemCommandTest, AppendsEveryMasterChangeToTheMasterFile) {
  ProcessSpec spec;
  spec.env["VARNEL_MASTER_ENV"] = dir.file("master.env");
  std::string exe = Compile("T", {"SETENV 'Foo' 'bar baz'", "SETPATH 'C:\\usr\\bin;C:\\bin'",
                                  "SETENV 'FOO' ''", "PROMPT '$P$G'", "SETENV '' 'x'",
                                  "WRITELIN 'end'"});
  ProcessResult r = RunProcess([&] {
    ProcessSpec s = spec;
    s.program = exe;
    s.cwd = dir.path();
    s.env["PATH"] = path;
    return s;
  }());
  EXPECT_EQ(r.out, "Insufficient environment space to set \nend\n");
  EXPECT_EQ(dir.read("master.env"),
            Z("VARNEL_JOURNAL=1") + Z("FOO=bar baz") + Z("PATH=/usr/bin:/bin") + Z("FOO=") + Z("PROMPT=$P$G"));
  struct stat st;
  ASSERT_EQ(stat(dir.file("master.env").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An existing file keeps its mode and gets the new strings behind the old.
  ASSERT_EQ(chmod(dir.file("master.env").c_str(), 0640), 0);
  RunProcess([&] {
    ProcessSpec s = spec;
    s.program = Compile("U", {"SETENV 'A' '1'"});
    s.cwd = dir.path();
    return s;
  }());
  ASSERT_EQ(stat(dir.file("master.env").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.read("master.env").substr(dir.read("master.env").size() - 4), Z("A=1"));
}

TEST_F(SystemCommandTest, RefusesAMasterFileThatIsALink) {
  dir.write("target", "keep");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("master.env").c_str()), 0);
  ProcessSpec spec;
  spec.program = Compile("T", {"VARIABLE V 10", "SETENV 'Foo' 'bar'", "?ENVSTR 'FOO' V",
                               "WRITELIN V"});
  spec.cwd = dir.path();
  spec.env["VARNEL_MASTER_ENV"] = dir.file("master.env");
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.out, "Cannot record the change of FOO for the master environment\nbar\n");
  EXPECT_EQ(dir.read("target"), "keep");
}

TEST_F(SystemCommandTest, ReportsAFullMasterBlockAndStillChangesTheOwnBlock) {
  // Twenty-five strings of about 210 bytes cannot all fit in the 4 KB or so of
  // room; each refused one gets the message, and every accepted one is in
  // the master file.
  std::vector<std::string> lines = {"VARIABLE V 255", "VARIABLE L 5"};
  std::string value(200, 'w');
  for (int i = 10; i < 35; i++) lines.push_back("SETENV 'V" + std::to_string(i) + "' '" + value + "'");
  lines.push_back("?ENVSTR 'V10' V");
  lines.push_back("LENGTH L V");
  lines.push_back("WRITELIN L");
  ProcessSpec spec;
  spec.program = Compile("T", lines);
  spec.cwd = dir.path();
  spec.env["VARNEL_MASTER_ENV"] = dir.file("master.env");
  ProcessResult r = RunProcess(spec);
  int refused = 0;
  size_t pos = 0;
  while ((pos = r.out.find("Insufficient environment space to set V", pos)) != std::string::npos) {
    refused++;
    pos++;
  }
  std::string master = dir.read("master.env");
  int recorded = -1;  // the journal's mark is no change
  for (char c : master) recorded += c == '\0';
  EXPECT_GT(refused, 0);
  EXPECT_EQ(refused + recorded, 25);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "200\n") << "the first value reads back whole";
}

}  // namespace
