// The DOS commands and batch files of the case table, carried out by the
// program itself on Linux: on drive D: mapped onto a temporary folder, with
// the default COMSPEC. Beside the table: DIR's layout, DATE and TIME, what
// still goes to the host's shell, and a COMSPEC of the user's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tests/shell/dos_command_cases.h"
#include "tests/support/compile.h"
#include "tests/support/process.h"

namespace {

void Lay(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, bytes] : files) {
    if (!name.empty() && name.back() == '/') {
      mkdir(dir.file(name).c_str(), 0755);
    } else {
      dir.write(name, bytes);
    }
  }
}

ProcessResult RunOnD(const TempDir& dir, const std::string& exe, const std::string& input = "",
                     std::map<std::string, std::string> env = {}) {
  ProcessSpec spec;
  spec.program = exe;
  spec.cwd = dir.path();
  spec.input = input;
  spec.env = std::move(env);
  spec.env["VARNEL_DRIVE_D"] = dir.path();
  if (spec.env.count("PATH") == 0) spec.env["PATH"] = "/usr/bin:/bin";
  if (spec.env.count("COMSPEC") == 0) spec.unsetEnv.push_back("COMSPEC");
  spec.unsetEnv.push_back("VARNEL_MASTER_ENV");
  spec.unsetEnv.push_back("VARNEL_SCREEN_DUMP");
  spec.unsetEnv.push_back("TEMP");
  spec.unsetEnv.push_back("TMP");
  return RunProcess(spec);
}

class DosCommands : public ::testing::TestWithParam<DosCommandCase> {};

TEST_P(DosCommands, GiveDosOutputAndFiles) {
  const DosCommandCase& c = GetParam();
  TempDir dir;
  Lay(dir, c.files);
  for (const auto& [name, lines] : c.programs)
    ASSERT_FALSE(CompileProgram(dir, name, lines).empty());
  std::string exe = CompileProgram(dir, "CASE", c.lines);
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe, c.input);
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(r.err, "");
  for (const auto& [name, bytes] : c.after) {
    if (bytes == kGone) {
      EXPECT_FALSE(dir.exists(name)) << name;
    } else {
      ASSERT_TRUE(dir.exists(name)) << name;
      EXPECT_EQ(dir.read(name), bytes) << name;
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<DosCommandCase>& info) {
  std::string group;
  for (const char* g = info.param.group; *g != '\0'; ++g)
    if (isalnum(static_cast<unsigned char>(*g))) group += *g;
  return group + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DosCommands, ::testing::ValuesIn(DosCommandCases()), CaseName);

void Stamp(const TempDir& dir, const std::string& name, int year, int month, int day, int hour,
           int minute) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  time_t when = mktime(&t);
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(dir.file(name).c_str(), times), 0);
}

// DOS 5's layout; the serial number and the free bytes are the host's.
TEST(DosCommandsDir, ListsInDos5Layout) {
  TempDir dir;
  Lay(dir, {{"W/", ""},
            {"W/SUB/", ""},
            {"W/README.TXT", std::string(1234, 'x')},
            {"W/a-long-name.text", "y"},
            {"W/SUB/INNER.DAT", "zz"},
            {"W/.hidden", "h"},
            {"W/D.EXE", "ab"}});
  std::string exe = CompileProgram(dir, "D",
                                   {"CD 'W'", "DIR", "DIR '/W' '/O'", "DIR '/S' '/B'",
                                    "DIR '/A:H' '/B'", "DIR '/O-S' '/B'", "DIR '/Q'"});
  ASSERT_FALSE(exe.empty());
  Stamp(dir, "W/README.TXT", 1991, 4, 9, 5, 0);
  Stamp(dir, "W/a-long-name.text", 2026, 12, 19, 17, 45);
  Stamp(dir, "W/SUB", 1992, 10, 1, 0, 30);
  Stamp(dir, "W/D.EXE", 2026, 12, 19, 12, 5);
  Stamp(dir, "W", 2026, 1, 2, 12, 0);
  Stamp(dir, ".", 2026, 1, 2, 13, 0);
  ProcessResult r = RunOnD(dir, exe);
  std::string out = std::regex_replace(r.out, std::regex("Number is [0-9A-F]{4}-[0-9A-F]{4}"),
                                       "Number is XXXX-XXXX");
  out = std::regex_replace(out, std::regex(" +[0-9]+ bytes free"), " N bytes free");
  EXPECT_EQ(out,
            "\n"
            " Volume in drive D has no label\n"
            " Volume Serial Number is XXXX-XXXX\n"
            " Directory of D:\\W\n"
            "\n"
            ".            <DIR>     01-02-26  12:00p\n"
            "..           <DIR>     01-02-26   1:00p\n"
            "D        EXE         2 12-19-26  12:05p\n"
            "README   TXT      1234 04-09-91   5:00a\n"
            "SUB          <DIR>     10-01-92  12:30a\n"
            "a-long-name.text          1 12-19-26   5:45p\n"
            "        6 file(s)       1237 bytes\n"
            " N bytes free\n"
            "\n"
            " Volume in drive D has no label\n"
            " Volume Serial Number is XXXX-XXXX\n"
            " Directory of D:\\W\n"
            "\n"
            "[.]             [..]            [SUB]           D.EXE           README.TXT\n"
            "a-long-name.text\n"
            "        6 file(s)       1237 bytes\n"
            " N bytes free\n"
            "D:\\W\\D.EXE\nD:\\W\\README.TXT\nD:\\W\\SUB\nD:\\W\\a-long-name.text\n"
            "D:\\W\\SUB\\INNER.DAT\n"
            ".hidden\n"
            "README.TXT\nD.EXE\na-long-name.text\nSUB\n"
            "Invalid switch - /Q\n");
}

// DATE and TIME show the host's clock and read a new value, which they do
// not set.
TEST(DosCommandsClock, DateAndTimeShowTheHostsClockAndKeepIt) {
  TempDir dir;
  std::string exe = CompileProgram(dir, "C", {"DATE", "TIME", "DATE '1-1-99'"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe, "\n12:00\n");
  EXPECT_TRUE(std::regex_match(
      r.out,
      std::regex("Current date is (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [01][0-9]-[0-3][0-9]-[0-9]{4}\n"
                 "Enter new date \\(mm-dd-yy\\): \n"
                 "Current time is [ 1][0-9]:[0-5][0-9]:[0-5][0-9]\\.00[ap]\n"
                 "Enter new time: 12:00\n"
                 "The host's time is kept: it was not changed\n"
                 "The host's date is kept: it was not changed\n")))
      << r.out;
}

// A first word in small letters still reaches the host's shell; a COMSPEC
// of the user's own gets every line; the interpreter's own names are never
// the host's programs of that name.
TEST(DosCommandsRouting, SmallLettersAndOtherInterpretersGoToTheHost) {
  TempDir dir;
  mkdir(dir.file("bin").c_str(), 0755);
  dir.write("bin/cmd", "#!/bin/sh\necho \"[$*]\"\n", 0755);
  dir.write("bin/dir", "#!/bin/sh\necho host dir\n", 0755);
  std::string exe = CompileProgram(
      dir, "R", {"EXECUTE 'echo' 'from the shell' '>' 'SH.TXT'", "DIR 'NOSUCH' '/B'"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe, "", {{"PATH", dir.file("bin") + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.out, "File not found\n");
  EXPECT_EQ(dir.read("SH.TXT"), "from the shell\n");
  r = RunOnD(dir, exe, "", {{"COMSPEC", dir.file("bin/cmd")}});
  EXPECT_EQ(r.out, "[/C echo from the shell > SH.TXT]\n[/C DIR NOSUCH /B]\n");
}

// Item 21 of the CALL recipe: OTHER finds the program "other".
TEST(DosCommandsRouting, ABareNameFindsTheFileOfThatName) {
  TempDir dir;
  dir.write("other", "#!/bin/sh\necho other ran\nexit 4\n", 0755);
  dir.write("plain", "not a program\n", 0644);
  std::string exe = CompileProgram(dir, "M", {"OTHER", "WRITELIN ERRORLEVEL", "PLAIN"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe);
  EXPECT_EQ(r.out, "other ran\n4\nBad command or file name\n");
}

// Pipes carry one part's output to the next, through a file as on DOS.
TEST(DosCommandsPipe, OutputOfOnePartIsTheInputOfTheNext) {
  TempDir dir;
  dir.write("W.TXT", "pear\r\napple\r\n");
  mkdir(dir.file("OLD").c_str(), 0755);
  dir.write("OLD/A.TXT", "a");
  // The second pipe answers DEL's question from ECHO's output.
  std::string exe = CompileProgram(dir, "P", {"TYPE 'W.TXT' '|' 'SORT' '|' 'TR' 'a-z' 'A-Z'",
                                              "ECHO 'y' '|' 'DEL' 'OLD' '>' 'NUL'"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe);
  EXPECT_EQ(r.out, "APPLE\r\nPEAR\r\n");
  EXPECT_FALSE(dir.exists("OLD/A.TXT"));
  EXPECT_FALSE(dir.exists("%PIPE1.$$$"));
  EXPECT_FALSE(dir.exists("%PIPE2.$$$"));
}

}  // namespace

namespace {

// A line too long for COMMAND.COM's command tail is not carried out here
// either: the same program does the same on both systems.
TEST(DosCommandsRouting, ALineTooLongForDosIsNeverCarriedOut) {
  TempDir dir;
  std::string exe = CompileProgram(dir, "L",
                                   {"VARIABLE V 200", "SETVAR V '" + std::string(130, 'x') + "'",
                                    "ECHO V '>' 'OUT.TXT'", "WRITELIN ERRORLEVEL"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe);
  EXPECT_EQ(r.out, "Command line over 126 characters, not run: ECHO\n255\n");
  EXPECT_FALSE(dir.exists("OUT.TXT"));
}

}  // namespace

namespace {

// A batch file that loops for ever ends on Ctrl-C (SIGINT) as the
// program's own loops do: "^C" and exit code 255.
TEST(DosCommandsBreak, CtrlCEndsABatchFileThatLoopsForEver) {
  TempDir dir;
  // The batch file says it runs by a file: the program's output waits in
  // its buffer while nothing reads keys or starts a child.
  dir.write("SPIN.BAT", "@ECHO OFF\r\nECHO ready\r\nECHO x> READY.TXT\r\n:L\r\nGOTO L\r\n");
  std::string exe = CompileProgram(dir, "S", {"SPIN", "WRITELIN 'after'"});
  ASSERT_FALSE(exe.empty());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    dup2(out[1], 1);
    close(out[0]);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    unsetenv("COMSPEC");
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  for (int tries = 0; tries < 2000 && !dir.exists("READY.TXT"); ++tries) usleep(10000);
  EXPECT_TRUE(dir.exists("READY.TXT"));
  kill(pid, SIGINT);
  std::string seen;
  char buf[256];
  ssize_t n = 0;
  while ((n = read(out[0], buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(seen, "ready\n^C\n");
}

}  // namespace

namespace {

// On the host a copy of a program runs as its source does; a copy of a
// text file is no program.
TEST(DosCommandsCopy, ACopyOfAProgramRunsAsItsSourceDoes) {
  TempDir dir;
  dir.write("TOOL", "#!/bin/sh\necho tool ran\n", 0755);
  dir.write("NOTE.TXT", "text\r\n", 0644);
  std::string exe = CompileProgram(dir, "C", {"COPY 'TOOL' 'TOOL2' '>' 'NUL'",
                                              "COPY 'NOTE.TXT' 'NOTE2.TXT' '>' 'NUL'", "TOOL2"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe);
  EXPECT_EQ(r.out, "tool ran\n");
  struct stat st;
  ASSERT_EQ(stat(dir.file("NOTE2.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

// A file reached by two names (a linked folder, a hard link, the folder of
// a mapped drive under C:) is still one file: a copy onto it would empty
// it before it is read, so it is refused as a copy onto itself, and a join
// that starts with it appends to it.
TEST(DosCommandsCopy, AFileUnderAnotherNameIsNotCopiedOntoItself) {
  TempDir dir;
  mkdir(dir.file("W").c_str(), 0755);
  dir.write("W/A.TXT", "keep me\r\n");
  dir.write("W/B.TXT", "b\r\n");
  ASSERT_EQ(symlink("W", dir.file("L").c_str()), 0);
  ASSERT_EQ(link(dir.file("W/A.TXT").c_str(), dir.file("H.TXT").c_str()), 0);
  std::string onC = "C:" + dir.file("W/A.TXT");
  for (char& c : onC)
    if (c == '/') c = '\\';
  std::string exe = CompileProgram(
      dir, "C",
      {"COPY 'W\\A.TXT' 'L'", "COPY 'L\\*.TXT' 'W'", "COPY 'H.TXT' 'W\\A.TXT'",
       "COPY 'W\\A.TXT' '" + onC + "'", "COPY 'L\\B.TXT+H.TXT' 'W\\B.TXT' '>' 'NUL'"});
  ASSERT_FALSE(exe.empty());
  ProcessResult r = RunOnD(dir, exe);
  const std::string refused = "File cannot be copied onto itself\n        0 file(s) copied\n";
  EXPECT_EQ(r.out, refused + "L\\A.TXT\nFile cannot be copied onto itself\nL\\B.TXT\n"
                   "File cannot be copied onto itself\n        0 file(s) copied\n" +
                       refused + refused);
  EXPECT_EQ(dir.read("W/A.TXT"), "keep me\r\n");
  EXPECT_EQ(dir.read("W/B.TXT"), "b\r\nkeep me\r\n\x1A");
}

}  // namespace
