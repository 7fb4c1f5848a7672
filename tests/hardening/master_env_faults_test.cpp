// The master environment journal: a name that cannot be written to is
// reported on the screen and the program goes on; a file that is not a
// journal of the user's own is neither read, written nor blocked on; a
// record that cannot be written whole leaves no part of it behind; two
// programs that change the master environment at the same moment lose
// neither change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/hardening/hardening_support.h"
#include "tests/support/startup_names.h"

namespace {

// The first record of every journal.
const std::string kMark = std::string("VARNEL_JOURNAL=1") + '\0';

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

ProcessResult RunWithMaster(const std::string& exe, const std::string& cwd,
                            const std::string& master) {
  ProcessSpec spec;
  spec.program = exe;
  spec.cwd = cwd;
  spec.env = {{"VARNEL_MASTER_ENV", master}};
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
  return RunProcess(spec);
}

// The NUL-ended records of a master file.
std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\0') {
      out.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start != bytes.size()) out.push_back("UNENDED:" + bytes.substr(start));
  return out;
}

TEST(MasterEnvFaults, AFileThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
  TempDir d;
  std::string exe =
      CompileProgram(d, "SETTER", {"SETENV \"ALPHA\" \"one\"", "WRITELIN \"after\"", "HALT 3"});
  ASSERT_FALSE(exe.empty());
  d.write("plain", "x");
  ASSERT_EQ(mkdir(d.file("dir").c_str(), 0755), 0);
  d.write("target", "");
  ASSERT_EQ(symlink(d.file("target").c_str(), d.file("link").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"folder that does not exist", d.file("missing/env")},
      {"a folder", d.file("dir")},
      {"below a plain file", d.file("plain/env")},
      {"a symbolic link", d.file("link")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = RunWithMaster(exe, d.path(), c.path);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Cannot record the change of ALPHA for the master environment"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "after")) << r.out;
  }
  EXPECT_EQ(d.read("target"), "");
}

// Files that are no journal of the user's own: the program neither blocks
// on them nor writes into them, and says that the change was not recorded.
TEST(MasterEnvFaults, AFileThatIsNoJournalIsLeftAsItWas) {
  TempDir d;
  std::string exe =
      CompileProgram(d, "SETTER", {"SETENV \"ALPHA\" \"one\"", "WRITELIN \"after\"", "HALT 3"});
  ASSERT_FALSE(exe.empty());
  const std::string notes = "alias ll='ls -l'\n";
  ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
  d.write("notes.rc", notes, 0600);
  ASSERT_EQ(link(d.file("notes.rc").c_str(), d.file("hardlink").c_str()), 0);
  d.write("empty.rc", "", 0600);
  ASSERT_EQ(link(d.file("empty.rc").c_str(), d.file("emptylink").c_str()), 0);
  d.write("other", "", 0600);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(d.file("other").c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* name;
    std::string path;
    std::string keeps;  // the file whose bytes must stay, "" for none
  };
  const Case cases[] = {
      {"a FIFO", d.file("fifo"), ""},
      {"a second name of a file", d.file("hardlink"), "notes.rc"},
      {"a second name of an empty file", d.file("emptylink"), "empty.rc"},
      {"a file of the user's that is no journal", d.file("notes.rc"), "notes.rc"},
      {"a device", "/dev/null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = c.keeps.empty() ? "" : d.read(c.keeps);
    ProcessSpec spec;
    spec.program = exe;
    spec.cwd = d.path();
    spec.env = {{"VARNEL_MASTER_ENV", c.path}};
    spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
    spec.timeoutSeconds = 10;
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 3) << "a FIFO must not block the program: " << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Cannot record the change of ALPHA for the master environment"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "after")) << r.out;
    if (!c.keeps.empty()) {
      EXPECT_EQ(d.read(c.keeps), before);
    }
  }
  if (root) {
    SCOPED_TRACE("another user's file");
    ProcessResult r = RunWithMaster(exe, d.path(), d.file("other"));
    EXPECT_TRUE(Has(r.out, "Cannot record the change of ALPHA")) << r.out;
    EXPECT_EQ(d.read("other"), "");
  }
}

// A new journal begins with its mark; an empty file of the user's own is
// taken as a new journal.
TEST(MasterEnvFaults, AJournalBeginsWithItsMark) {
  TempDir d;
  std::string exe =
      CompileProgram(d, "SETTER", {"SETENV \"ALPHA\" \"one\"", "SETENV \"BETA\" \"\""});
  ASSERT_FALSE(exe.empty());
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an empty file" : "no file");
    unlink(d.file("journal").c_str());
    if (exists) d.write("journal", "", 0600);
    RunWithMaster(exe, d.path(), d.file("journal"));
    EXPECT_EQ(d.read("journal"), kMark + "ALPHA=one" + '\0' + "BETA=" + '\0');
  }
}

// PATH in host form may outgrow what the hook takes when a drive stands for
// a long folder; a PATH whose every folder lies on a drive that names
// nothing would remove the shell's PATH. Neither is recorded.
TEST(MasterEnvFaults, APathTheShellCouldNotUseIsNotRecorded) {
  TempDir d;
  std::string longRoot = d.path();
  for (int i = 0; i < 4; i++) {
    longRoot += "/" + std::string(200, static_cast<char>('a' + i));
    ASSERT_EQ(mkdir(longRoot.c_str(), 0755), 0);
  }
  std::string many;
  for (int i = 0; i < 6; i++) many += "D:\\;";
  std::string exe = CompileProgram(
      d, "SETTER", {"SETPATH '" + many + "'", "SETPATH 'Q:\\NOWHERE'", "SETPATH 'D:\\'"});
  ASSERT_FALSE(exe.empty());
  ProcessSpec spec;
  spec.program = exe;
  spec.cwd = d.path();
  spec.env = {{"VARNEL_MASTER_ENV", d.file("journal")}, {"VARNEL_DRIVE_D", longRoot}};
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_DRIVE_Q"};
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.out,
            "Cannot record the change of PATH for the master environment\n"
            "Cannot record the change of PATH for the master environment\n");
  EXPECT_EQ(d.read("journal"), kMark + "PATH=" + longRoot + '\0');
}

// The journal is UTF-8: a text of the program (code page 437) is written as
// UTF-8, and a value the program took from the host keeps its bytes.
TEST(MasterEnvFaults, TheJournalHoldsUtf8) {
  TempDir d;
  std::string exe = CompileProgram(d, "SETTER",
                                   {"VARIABLE V 40",
                                    "SETENV \"OWN\" \"Gr\x81\xE1"
                                    "e \xC9\xCD\xBB\"",
                                    "?ENVSTR \"VT_IN\" V", "SETENV \"FROM_HOST\" V"});
  ASSERT_FALSE(exe.empty());
  ProcessSpec spec;
  spec.program = exe;
  spec.cwd = d.path();
  spec.env = {{"VARNEL_MASTER_ENV", d.file("journal")},
              {"VT_IN",
               "Gr\xC3\xBC\xC3\x9F"
               "e \xE2\x82\xAC"}};
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
  RunProcess(spec);
  EXPECT_EQ(d.read("journal"), kMark +
                                   "OWN=Gr\xC3\xBC\xC3\x9F"
                                   "e \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97" +
                                   '\0' +
                                   "FROM_HOST=Gr\xC3\xBC\xC3\x9F"
                                   "e \xE2\x82\xAC" +
                                   '\0');
}

TEST(MasterEnvFaults, ARecordCutByAFileSizeLimitLeavesNothingOfItself) {
  TempDir d;
  std::string exe = CompileProgram(
      d, "SETTER",
      {"SETENV \"LONGERNAME\" \"a value of some length\"", "WRITELIN \"after\"", "HALT 3"});
  ASSERT_FALSE(exe.empty());
  // One block of 512 bytes may be written: the journal already holds 506.
  std::string before = kMark + "Q=" + std::string(503 - kMark.size(), 'Y') + std::string(1, '\0');
  ASSERT_EQ(before.size(), 506u);
  d.write("master", before, 0600);
  ProcessResult r =
      Shell("ulimit -f 1; VARNEL_MASTER_ENV=" + Quote(d.file("master")) + " exec " + Quote(exe),
            d.path());
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "Cannot record the change of LONGERNAME")) << r.out;
  EXPECT_EQ(d.read("master"), before) << "a partial record would be applied to the shell";
}

TEST(MasterEnvFaults, TwoProgramsChangingItAtOnceLoseNothing) {
  TempDir d;
  const int kEach = 120;  // 240 names: within what one journal holds
  for (const char* prefix : {"A", "B"}) {
    std::vector<std::string> lines;
    for (int i = 1; i <= kEach; i++)
      lines.push_back(std::string("SETENV \"") + prefix + std::to_string(i) + "\" \"v" +
                      std::to_string(i) + "\"");
    lines.push_back("HALT 0");
    ASSERT_FALSE(CompileProgram(d, prefix, lines).empty());
  }
  std::string master = d.file("master");
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    unlink(master.c_str());
    ProcessResult r = Shell("export VARNEL_MASTER_ENV=" + Quote(master) +
                                "; ./A.EXE > a.out & ./B.EXE > b.out & wait; cat a.out b.out",
                            d.path());
    EXPECT_EQ(r.out, "");
    std::vector<std::string> records = Records(d.read("master"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0] + '\0', kMark);
    records.erase(records.begin());
    std::set<std::string> seen(records.begin(), records.end());
    EXPECT_EQ(records.size(), 2u * kEach);
    for (const char* prefix : {"A", "B"})
      for (int i = 1; i <= kEach; i++) {
        std::string rec = std::string(prefix) + std::to_string(i) + "=v" + std::to_string(i);
        EXPECT_EQ(seen.count(rec), 1u) << rec;
      }
    struct stat st;
    ASSERT_EQ(stat(master.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// A start-up or option variable of a common tool is never recorded: the
// program says so, and the journal holds only the plain names.
TEST(MasterEnvFaults, StartupVariablesOfCommonToolsAreNotRecorded) {
  TempDir d;
  std::vector<std::string> lines;
  for (const char* name : kStartupNames)
    lines.push_back(std::string("SETENV \"") + name + "\" \"x\"");
  for (const char* name : kPlainNames)
    lines.push_back(std::string("SETENV \"") + name + "\" \"x\"");
  lines.push_back("SETENV \"NOT A NAME\" \"x\"");
  lines.push_back("HALT 0");
  const std::string exe = CompileProgram(d, "STARTUP", lines);
  ASSERT_FALSE(exe.empty());
  const ProcessResult r = RunWithMaster(exe, d.path(), d.file("master"));
  for (const char* name : kStartupNames) {
    EXPECT_TRUE(Has(r.out, std::string("Cannot record the change of ") + name + " for"))
        << name << "\n"
        << r.out;
  }
  EXPECT_TRUE(Has(r.out, "Cannot record the change of NOT A NAME for")) << r.out;
  std::vector<std::string> expected = {"VARNEL_JOURNAL=1"};
  for (const char* name : kPlainNames) expected.push_back(std::string(name) + "=x");
  EXPECT_EQ(Records(d.read("master")), expected);
}

// A journal that another process keeps locked is waited for a second, then
// the change is reported as not recorded and the program goes on; SIGINT
// ends the wait and the program at once.
TEST(MasterEnvFaults, ALockHeldByAnotherIsWaitedForBriefly) {
  TempDir d;
  const std::string once =
      CompileProgram(d, "ONCE", {"SETENV \"VT_ONE\" \"1\"", "WRITELIN \"after\"", "HALT 4"});
  std::vector<std::string> many;
  for (int i = 0; i < 60; ++i) many.push_back("SETENV \"VT_" + std::to_string(i) + "\" \"1\"");
  many.push_back("HALT 0");
  const std::string loop = CompileProgram(d, "MANY", many);
  ASSERT_FALSE(once.empty());
  ASSERT_FALSE(loop.empty());
  d.write("master", kMark, 0600);
  const int held = open(d.file("master").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // Without a bound the first run would wait until the run's time-out.
  ProcessResult r = RunWithMaster(once, d.path(), d.file("master"));
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "Cannot record the change of VT_ONE for the master environment")) << r.out;
  EXPECT_TRUE(Has(r.out, "after")) << r.out;
  // Sixty waits of a second each, ended by SIGINT: exit code 255 long before.
  r = Shell("export VARNEL_MASTER_ENV=" + Quote(d.file("master")) +
                "; env --default-signal=INT ./MANY.EXE > many.out & p=$!; sleep 1; kill -INT $p; "
                "wait $p; echo \"rc=$?\"",
            d.path(), {}, "", 20);
  EXPECT_EQ(r.out, "rc=255\n") << r.err;
  close(held);
  EXPECT_EQ(d.read("master"), kMark);
}

// A program changing variables in a loop leaves one record of each name;
// past the most names a journal holds, the change is reported as not
// recorded.
TEST(MasterEnvFaults, TheJournalKeepsTheLastRecordOfEachNameAndStaysSmall) {
  TempDir d;
  std::vector<std::string> lines;
  for (int i = 1; i <= 3000; ++i)
    lines.push_back("SETENV \"VT_LOOP\" \"value number " + std::to_string(i) + "\"");
  for (int i = 1; i <= 300; ++i) lines.push_back("SETENV \"VT_N" + std::to_string(i) + "\" \"x\"");
  lines.push_back("SETENV \"VT_LOOP\" \"last\"");
  lines.push_back("HALT 0");
  const std::string exe = CompileProgram(d, "LOOP", lines);
  ASSERT_FALSE(exe.empty());
  const ProcessResult r = RunWithMaster(exe, d.path(), d.file("master"));
  const std::string bytes = d.read("master");
  EXPECT_LE(bytes.size(), 64u * 1024);
  const std::vector<std::string> records = Records(bytes);
  ASSERT_EQ(records.size(), 257u);
  EXPECT_EQ(records.front(), "VARNEL_JOURNAL=1");
  EXPECT_EQ(records.back(), "VT_LOOP=last");
  for (int i = 1; i <= 255; ++i)
    EXPECT_EQ(records[static_cast<size_t>(i)], "VT_N" + std::to_string(i) + "=x");
  EXPECT_FALSE(Has(r.out, "VT_N255 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "Cannot record the change of VT_N256 for")) << r.out;
  EXPECT_TRUE(Has(r.out, "Cannot record the change of VT_N300 for")) << r.out;
  EXPECT_FALSE(Has(r.out, "VT_LOOP")) << r.out;
}

}  // namespace
