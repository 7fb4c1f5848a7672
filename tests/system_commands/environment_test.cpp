// SETENV, SETPATH, PROMPT and ?ENVSTR: what the program itself and its
// children see, and the master file the shell hook reads.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/system_commands/system_command_fixture.h"

namespace {

// Ends a string with a NUL byte, as each string in the master file ends. std::string keeps and
// compares embedded NULs, so a whole journal can be built by joining such pieces.
std::string Z(const std::string& s) { return s + '\0'; }

// Names match whatever their letter case: what SETENV 'Greeting' sets is read by ?ENVSTR
// 'greeting==' and reaches the child as GREETING. The program writes the first output line and the
// child the second. The child is found through the PATH just set, as bin is not in the one that
// Run supplies.
TEST_F(SystemCommandTest, ChildrenAndTheProgramSeeTheChangedEnvironment) {
  // Without a colon, ${PROMPT-unset} gives "unset" only when the variable is absent, so PROMPT ''
  // must remove it, not leave it empty.
  Script("bin", "showenv.com", "printf '%s|%s|%s\\n' \"$GREETING\" \"$PATH\" \"${PROMPT-unset}\"");
  MakeDir("d/Tools");
  ProcessSpec spec;
  // Maps drive D: to the folder d, so D:\TOOLS must reach the child as the host path of d/Tools,
  // in the letter case it has on disk.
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
  // Calls RunProcess directly because Run lists VARNEL_MASTER_ENV among the variables to unset.
  // The cwd and PATH that Run would fill in are therefore set here.
  ProcessResult r = RunProcess([&] {
    ProcessSpec s = spec;
    s.program = exe;
    s.cwd = dir.path();
    s.env["PATH"] = path;
    return s;
  }());
  EXPECT_EQ(r.out, "Insufficient environment space to set \nend\n");
  // Records follow the mark in command order. Clearing FOO appends "FOO=" and leaves the earlier
  // record in place, PATH is stored in host form, and the refused empty name adds nothing.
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
  // The last four bytes are the three characters of A=1 and their NUL.
  EXPECT_EQ(dir.read("master.env").substr(dir.read("master.env").size() - 4), Z("A=1"));
}

// A value that lost characters on its way in (an environment value over
// 255, a store into less room, a parameter over 255), or one built from
// such a value, is never recorded into the master environment as if it
// were whole: the program says so and changes neither block. A piece that
// ends before the cut, and a fresh store over a cut value, are whole.
TEST_F(SystemCommandTest, NeverRecordsAValueThatWasCutWhenItWasRead) {
  // At 300 characters this overfills the 255 of OLD, so ?ENVSTR leaves a cut value there. MIDSTRIN
  // from 250 for 10 would run to 259, past the cut, and is refused; from 1 for 10 it ends well
  // before and counts as whole.
  const std::string big(300, 'b');
  const std::string refusedX = "X not changed: the new value was cut short when it was read\n";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string out;
    std::string recorded;  // the journal's strings after its first
  } cases[] = {
      {"the recipe with a long PATH",
       {"?ENVSTR 'PATH' OLD", "CONCAT NEW 'C:\\VARNEL;' OLD", "SETPATH NEW", "?ENVSTR 'PATH' NEW",
        "LENGTH N NEW", "WRITELIN N"},
       "PATH not changed: the new value was cut short when it was read\n255\n", ""},
      {"a value over 255", {"?ENVSTR 'BIG' OLD", "SETENV 'X' OLD"}, refusedX, ""},
      {"a store into less room", {"SETVAR S 'abcdefgh'", "SETENV 'X' S"}, refusedX, ""},
      {"a copy of a cut value", {"?ENVSTR 'BIG' OLD", "SETVAR NEW OLD", "SETENV 'X' NEW"},
       refusedX, ""},
      {"a joined text over 255", {"SETVAR NEW '" + std::string(200, 'c') + "'", "CONCAT NEW NEW",
                                  "SETENV 'X' NEW"},
       refusedX, ""},
      {"joined into less room", {"CONCAT S 'abc' 'def'", "SETENV 'X' S"}, refusedX, ""},
      {"UPPER keeps the mark", {"?ENVSTR 'BIG' OLD", "UPPER OLD", "SETENV 'X' OLD"}, refusedX, ""},
      {"the length of a cut value", {"?ENVSTR 'BIG' OLD", "LENGTH N OLD", "SETENV 'X' N"},
       refusedX, ""},
      {"a piece that reaches the cut", {"?ENVSTR 'BIG' OLD", "MIDSTRIN NEW OLD 250 10",
                                        "SETENV 'X' NEW"},
       refusedX, ""},
      {"PROMPT", {"?ENVSTR 'BIG' OLD", "PROMPT OLD"},
       "PROMPT not changed: the new value was cut short when it was read\n", ""},
      {"a cut name", {"?ENVSTR 'BIG' OLD", "SETENV OLD 'v'"},
       big.substr(0, 255) + " not changed: the new value was cut short when it was read\n", ""},
      {"a parameter over 255", {"SETENV 'X' CLP%1"}, refusedX, ""},
      {"a piece before the cut", {"?ENVSTR 'BIG' OLD", "MIDSTRIN NEW OLD 1 10", "SETENV 'X' NEW"},
       "", "X=bbbbbbbbbb"},
      {"a fresh store over a cut value", {"?ENVSTR 'BIG' OLD", "SETVAR OLD 'fine'",
                                          "SETENV 'X' OLD"},
       "", "X=fine"},
      {"appended to a cut value", {"?ENVSTR 'BIG' OLD", "LENGTH N OLD", "CONCAT N 'x'",
                                   "SETENV 'X' N"},
       refusedX, ""},
      {"a fresh join over a cut value", {"?ENVSTR 'BIG' OLD", "CONCAT OLD 'a' 'b'",
                                         "SETENV 'X' OLD"},
       "", "X=ab"},
      {"a fresh length over a cut value", {"?ENVSTR 'BIG' OLD", "LENGTH OLD 'abc'",
                                           "SETENV 'X' OLD"},
       "", "X=3"},
      {"the recipe with a short PATH", {"?ENVSTR 'SHORT' OLD", "CONCAT NEW 'C:\\VARNEL;' OLD",
                                        "SETPATH NEW"},
       "", "PATH=/VARNEL:/usr/bin"},
  };
  // A PATH of about 300 characters in its DOS form.
  std::string longPath = "/usr/bin:/bin";
  while (longPath.size() < 300) longPath += ":/no-such-folder-" + std::to_string(longPath.size());
  // Numbers the program and its journal, so no case finds records left by an earlier one.
  int number = 0;
  for (const auto& c : cases) {
    // The sizes decide what is cut: S holds 5, so 'abcdefgh' (8) and 'abc' joined to 'def' (6)
    // both lose characters. CLP%1 holds 255 and gets the 300-character argument passed below.
    std::vector<std::string> lines = {"VARIABLE OLD 255", "VARIABLE NEW 255", "VARIABLE S 5",
                                      "VARIABLE N 5", "VARIABLE CLP%1 255"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    std::string exe = Compile("T" + std::to_string(++number), lines);
    std::string journal = dir.file("master" + std::to_string(number) + ".env");
    ProcessSpec spec;
    spec.program = exe;
    spec.cwd = dir.path();
    spec.args = {std::string(300, 'p')};
    spec.env = {{"VARNEL_MASTER_ENV", journal}, {"BIG", big}, {"SHORT", "C:\\usr\\bin"},
                {"PATH", longPath}};
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.out, c.out) << c.name;
    std::string recorded = dir.exists("master" + std::to_string(number) + ".env")
                               ? dir.read("master" + std::to_string(number) + ".env")
                               : "";
    // The mark is 16 characters and a NUL, 17 bytes in all. A refused case may leave no file or
    // one with the mark alone; both come down to an empty string here.
    if (recorded.compare(0, 17, Z("VARNEL_JOURNAL=1")) == 0) recorded.erase(0, 17);
    // Z("") would be a single NUL byte rather than nothing, so the empty expectation is kept
    // apart.
    EXPECT_EQ(recorded, c.recorded.empty() ? "" : Z(c.recorded)) << c.name;
  }
}

// The link's target must stay untouched. Only the recording fails: the message names FOO, and
// ?ENVSTR still reads the new value from the program's own block.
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
  // Each string takes 205 bytes: a three-character name, "=", 200 characters and the NUL.
  // Twenty-five of them make 5125, more than the block holds, while one value still fits in V.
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
  // The trailing V matches the start of the names V10 to V34, so each refusal is counted once;
  // stepping pos past a match keeps find from returning it again.
  while ((pos = r.out.find("Insufficient environment space to set V", pos)) != std::string::npos) {
    refused++;
    pos++;
  }
  std::string master = dir.read("master.env");
  int recorded = -1;  // the journal's mark is no change
  for (char c : master) recorded += c == '\0';
  // Without a refusal the sum below could still be 25 with every string recorded, and the full
  // block would go untested.
  EXPECT_GT(refused, 0);
  EXPECT_EQ(refused + recorded, 25);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "200\n") << "the first value reads back whole";
}

}  // namespace
