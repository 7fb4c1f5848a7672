// EXECUTE from compiled programs: the search for .COM, .EXE and .BAT, the
// three ways of running, the messages for programs that cannot be started,
// DOSERROR and ERRORLEVEL.
#include <signal.h>
#include <sys/inotify.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/system_commands/system_command_fixture.h"

namespace {

const char* kShowArgs = "for a; do printf '[%s]' \"$a\"; done; echo";

TEST_F(SystemCommandTest, FindsComBeforeExeAnywhereOnTheSearchList) {
  // prog.exe in the current directory and in the first PATH folder, prog.com
  // only in the last one: .com is searched for first through the whole list.
  Script(".", "prog.exe", "echo EXE");
  Script("first", "PROG.EXE", "echo EXE");
  Script("second", "prog.com", "echo COM \"$@\"");
  path = dir.file("first") + ":" + dir.file("second") + ":/usr/bin:/bin";
  std::string exe = Compile("T", {"PROG 'one' 'two'", "WRITELIN DOSERROR", "WRITELIN ERRORLEVEL",
                                  "EXECUTE 'prog.exe'"});
  ProcessResult r = Run(exe);
  EXPECT_EQ(r.out, "COM one two\n0\n0\nEXE\n");
  EXPECT_EQ(r.exitCode, 0);
}

// A program name is looked for as .com, .exe and .bat (and the bare name)
// through the whole search list, but each folder of it is read once for
// all of them, whether the name is found at the end of the list or nowhere.
// The folders' openings are counted by inotify.
TEST_F(SystemCommandTest, ReadsEveryPathFolderOnceInASearch) {
  std::string cmd = Script("interp", "cmd", "exit 0");
  std::vector<std::string> folders;
  path.clear();
  for (int i = 0; i < 6; i++) {  // PATH holds 255 characters
    folders.push_back("p" + std::to_string(i));
    MakeDir(folders.back());
    path += dir.file(folders.back()) + ":";
  }
  path += "/usr/bin:/bin";
  Script("p5", "lastone.com", "exit 0");
  // With the default COMSPEC a name found nowhere goes to the program's own
  // DOS command interpreter, which does not look for it again; a line of a
  // batch file is looked for by that interpreter alone.
  dir.write("ONE.BAT", "NOSUCH\r\n");
  const struct {
    const char* line;
    bool ownInterpreter;  // an interpreter of its own, which searches nothing
  } cases[] = {{"NOSUCH", true},
               {"LASTONE", true},
               {"NOSUCH", false},
               {"EXECUTE 'ONE.BAT'", false}};
  int program = 0;
  for (const auto& c : cases) {
    std::string exe = Compile("T" + std::to_string(program++), {c.line, "WRITELIN DOSERROR"});
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::map<int, int> opened;  // watch -> openings
    for (const std::string& f : folders) {
      int wd = inotify_add_watch(fd, dir.file(f).c_str(), IN_OPEN);
      ASSERT_GE(wd, 0);
      opened[wd] = 0;
    }
    ProcessSpec spec;
    if (c.ownInterpreter) spec.env["COMSPEC"] = Dos(cmd);
    ProcessResult r = Run(exe, spec);
    EXPECT_NE(r.out.find("0\n"), std::string::npos) << c.line << ": " << r.out;
    alignas(inotify_event) char events[16384];
    ssize_t got = 0;
    while ((got = read(fd, events, sizeof events)) > 0)
      for (char* p = events; p < events + got;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if ((e->mask & IN_OPEN) && e->len == 0) opened[e->wd]++;  // the folder itself
        p += sizeof(inotify_event) + e->len;
      }
    close(fd);
    for (const auto& [wd, count] : opened) EXPECT_EQ(count, 1) << c.line << ", folder " << wd;
  }
}

TEST_F(SystemCommandTest, RunsAProgramWhosePathIsLongerThanDosAllows) {
  // Beside it a folder whose name differs only in case holds another one.
  std::string deep = "a-folder-with-a-rather-long-name/and-another-one-below-it/and-a-third/Bin";
  std::string other = "a-folder-with-a-rather-long-name/and-another-one-below-it/and-a-third/BIN";
  Script(deep, "deep.com", "echo deep \"$@\"");
  Script(other, "deep.com", "echo wrong");
  ASSERT_GT(dir.file(deep).size(), 79u);
  path = dir.file(deep) + ":/usr/bin:/bin";
  ProcessResult r = Run(Compile("T", {"DEEP 'x'", "WRITELIN DOSERROR"}));
  EXPECT_EQ(r.out, "deep x\n0\n");
}

TEST_F(SystemCommandTest, RecordsExitCodesAndSignalsInErrorLevel) {
  Script("bin", "ret0.com", "exit 0");
  Script("bin", "ret5.com", "exit 5");
  Script("bin", "ret255.com", "exit 255");
  Script("bin", "intr.com", "kill -INT $$");
  Script("bin", "term.com", "kill -TERM $$");
  path = dir.file("bin") + ":/usr/bin:/bin";
  std::vector<std::string> lines;
  for (const char* p : {"RET0", "RET5", "RET255", "INTR", "TERM"}) {
    lines.push_back(p);
    lines.push_back("WRITE ERRORLEVEL");
    lines.push_back("WRITELIN DOSERROR");
  }
  lines.push_back("WRITELIN 'still running'");
  ProcessResult r = Run(Compile("T", lines));
  EXPECT_EQ(r.out, "00\n50\n2550\n2560\n5120\nstill running\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(SystemCommandTest, ReportsProgramsThatCannotBeStarted) {
  Script("bin", "noexec.com", "echo never", 0644);
  dir.write("bin/junk.com", "not a program at all\n", 0755);
  Script("bin", "ret5.com", "exit 5");
  path = dir.file("bin") + ":/usr/bin:/bin";
  ProcessResult r = Run(Compile("T", {"NOEXEC", "WRITELIN DOSERROR", "RET5", "JUNK",
                                      "WRITELIN DOSERROR", "WRITELIN ERRORLEVEL"}));
  EXPECT_EQ(r.out,
            "DOS error 5 while running NOEXEC\n5\n"
            "DOS error 11 while running JUNK\n11\n0\n");
}

TEST_F(SystemCommandTest, ReportsAnInterpreterThatCannotBeStarted) {
  std::string exe = Compile("T", {"DIR '/W'", "WRITELIN DOSERROR"});
  struct {
    std::string comspec;
    std::string out;
  } cases[] = {
      {Dos(dir.file("nosuch")), "Program not found DIR\n2\n"},
      {Dos(dir.file("nodir/cmd")), "DOS error 3 while running DIR\n3\n"},
      {"Q:\\SH", "Invalid drive specified DIR\n15\n"},
  };
  for (const auto& c : cases) {
    ProcessSpec spec;
    spec.env["COMSPEC"] = c.comspec;
    ProcessResult r = Run(exe, spec);
    EXPECT_EQ(r.out, c.out) << c.comspec;
  }
}

TEST_F(SystemCommandTest, HandsInternalCommandsBatchFilesAndUnknownNamesToTheInterpreter) {
  // An interpreter of our own that shows what it was given.
  std::string cmd = Script("interp", "cmd", kShowArgs);
  Script("bin", "nightly.bat", "echo batch ran directly");
  Script("bin", "renamexy.com", "echo searched");
  path = dir.file("bin") + ":/usr/bin:/bin";
  ProcessSpec spec;
  spec.env["COMSPEC"] = Dos(cmd);
  ProcessResult r = Run(Compile("T", {"DIR '/W'", "RENAMEXY 'a'", "NIGHTLY 'x' 'y'", "NOSUCHPROG",
                                      "WRITELIN DOSERROR"}),
                        spec);
  EXPECT_EQ(r.out,
            "[/C][DIR][/W]\n"
            "[/C][RENAMEXY][a]\n"
            "[/C][NIGHTLY][x][y]\n"
            "[/C][NOSUCHPROG]\n"
            "0\n");
}

// An internal command goes to COMSPEC as it stood when the program
// started, whatever SETENV made of it since; other lines go to COMSPEC as
// it stands.
TEST_F(SystemCommandTest, InternalCommandsKeepTheStartingInterpreter) {
  std::string cmd = Script("interp", "cmd", kShowArgs);
  ProcessSpec spec;
  spec.env["COMSPEC"] = Dos(cmd);
  ProcessResult r = Run(Compile("T", {"SETENV 'COMSPEC' 'Q:\\NONE'", "DIR '/W'", "WRITELIN DOSERROR",
                                      "NOSUCHPROG", "WRITELIN DOSERROR"}),
                        spec);
  EXPECT_EQ(r.out, "[/C][DIR][/W]\n0\nInvalid drive specified NOSUCHPROG\n15\n");
}

TEST_F(SystemCommandTest, RedirectsOnlyThroughTheInterpreter) {
  Script("bin", "showargs.com", kShowArgs);
  path = dir.file("bin") + ":/usr/bin:/bin";
  ProcessResult r = Run(Compile("T", {"EXECUTE 'echo' 'via shell' '>shell.txt'",
                                      "SHOWARGS 'x' '>direct.txt'", "WRITELIN 'done'"}));
  EXPECT_EQ(r.out, "[x][>direct.txt]\ndone\n");
  EXPECT_EQ(dir.read("shell.txt"), "via shell\n");
  EXPECT_FALSE(dir.exists("direct.txt"));
}

// A variable's value is data on every way to a child: split into words at
// blanks (double quotes grouping) as any tail is, and each word handed to
// the shell quoted, so that nothing in it runs. The words are shown once
// through the shell (a name with no .COM, .EXE or .BAT goes there) and once
// by a program started directly.
TEST_F(SystemCommandTest, ValuesFromDataNeverBecomeShellCode) {
  Script("bin", "showargs.com", kShowArgs);
  Script("bin", "viashell", kShowArgs);
  path = dir.file("bin") + ":/usr/bin:/bin";
  std::string exe =
      Compile("T", {"VARIABLE V 60", "?ENVSTR 'VALUE' V", "EXECUTE 'viashell' V", "SHOWARGS V"});
  const struct {
    const char* value;
    const char* words;
  } cases[] = {
      {"x$(touch PWNED)", "[x$(touch][PWNED)]"},
      {"`touch PWNED`", "[`touch][PWNED`]"},
      {"a;touch PWNED", "[a;touch][PWNED]"},
      {"a|touch PWNED&", "[a|touch][PWNED&]"},
      {"a >PWNED", "[a][>PWNED]"},
      {"*", "[*]"},
      {"$HOME", "[$HOME]"},
      {"it's", "[it's]"},
      {"two  words ", "[two][words]"},
      {"\"one word\" x", "[one word][x]"},
  };
  dir.write("x", "a file the pattern would find");
  for (const auto& c : cases) {
    ProcessSpec spec;
    spec.env["VALUE"] = c.value;
    ProcessResult r = Run(exe, spec);
    EXPECT_EQ(r.out, std::string(c.words) + "\n" + c.words + "\n") << c.value;
    EXPECT_FALSE(dir.exists("PWNED")) << c.value;
    remove(dir.file("PWNED").c_str());
  }
}

// A parameter handed on unchanged reaches the child as the one argument it
// was, as its own bytes (one that is no UTF-8 included), directly and
// through the shell: `rm` deletes the file the user named and no other.
TEST_F(SystemCommandTest, ParametersHandedOnReachTheChildAsTheyCame) {
  Script("bin", "showargs.com", kShowArgs);
  Script("bin", "viashell", kShowArgs);
  path = dir.file("bin") + ":/usr/bin:/bin";
  dir.write("caf\xE9", "named in Latin-1");
  dir.write("caf\xCE\x98", "the UTF-8 name of the same code page 437 text");
  ProcessSpec spec;
  spec.args = {"my dir", "caf\xE9"};
  ProcessResult r = Run(Compile("T", {"VARIABLE CLP%1 20", "VARIABLE CLP%2 20",
                                      "SHOWARGS CLP%1 CLP%2", "EXECUTE 'viashell' CLP%1 CLP%2",
                                      "EXECUTE 'rm' CLP%2"}),
                        spec);
  EXPECT_EQ(r.out, "[my dir][caf\xE9]\n[my dir][caf\xE9]\n");
  EXPECT_FALSE(dir.exists("caf\xE9"));
  EXPECT_TRUE(dir.exists("caf\xCE\x98"));
}

TEST_F(SystemCommandTest, KeepsTheOrderOfOurOutputAndTheChilds) {
  Script("bin", "hello.com", "echo child");
  path = dir.file("bin") + ":/usr/bin:/bin";
  ProcessResult r = Run(Compile("T", {"WRITE 'one '", "WRITELIN 'two'", "HELLO", "WRITELIN 'three'"}));
  EXPECT_EQ(r.out, "one two\nchild\nthree\n");
}

TEST_F(SystemCommandTest, KeepsTheTailWholeBehindALongProgramPath) {
  // A path of about 200 characters once left 55 for the tail.
  std::string deep(60, 'd');
  deep += "/" + std::string(60, 'e') + "/" + std::string(60, 'f');
  Script(deep, "showargs.com", kShowArgs);
  ASSERT_GT(dir.file(deep).size(), 190u);
  path = dir.file(deep) + ":/usr/bin:/bin";
  std::string arg120(120, 'a');
  ProcessResult r = Run(Compile("T", {"SHOWARGS '" + arg120 + "'"}));
  EXPECT_EQ(r.out, "[" + arg120 + "]\n");
}

// A line longer than its limits (the name 79 characters, the tail 126) is
// never run cut: the program says so and DOSERROR and ERRORLEVEL say that
// nothing ran. Each way of running has its own tail: " ARGS " for a
// program, " /C NAME ARGS " for an internal command, "/C NAME ARGS " for
// the interpreter.
TEST_F(SystemCommandTest, NeverRunsACommandLineThatDoesNotFit) {
  Script("bin", "showargs.com", kShowArgs);
  std::string cmd = Script("interp", "cmd", kShowArgs);
  path = dir.file("bin") + ":/usr/bin:/bin";
  const std::string tooLong = "Command line over 126 characters, not run: ";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string out;
    bool defaultInterpreter = false;  // COMSPEC unset: DOS commands are carried out here
  } cases[] = {
      {"program, tail of 126", {"SHOWARGS '" + std::string(124, 'a') + "'"},
       "[" + std::string(124, 'a') + "]\n"},
      {"program, tail of 127", {"SHOWARGS '" + std::string(125, 'a') + "'"},
       tooLong + "SHOWARGS\n"},
      {"program, arguments from variables",
       {"VARIABLE V 100", "SETVAR V '" + std::string(70, 'v') + "'", "SHOWARGS V V"},
       tooLong + "SHOWARGS\n"},
      {"internal command, tail of 126", {"DIR '" + std::string(117, 'd') + "'"},
       "[/C][DIR][" + std::string(117, 'd') + "]\n"},
      {"internal command, tail of 127", {"DIR '" + std::string(118, 'd') + "'"},
       tooLong + "DIR\n"},
      {"interpreter, tail of 126", {"NOSUCH '" + std::string(115, 'x') + "'"},
       "[/C][NOSUCH][" + std::string(115, 'x') + "]\n"},
      {"interpreter, tail of 127", {"NOSUCH '" + std::string(116, 'x') + "'"},
       tooLong + "NOSUCH\n"},
      {"arguments over 255", {"VARIABLE V 200", "SETVAR V '" + std::string(200, 'v') + "'",
                              "SHOWARGS V V"},
       tooLong + "SHOWARGS\n"},
      {"name of 79", {"EXECUTE '" + std::string(79, 'n') + "'"},
       "[/C][" + std::string(79, 'n') + "]\n"},
      {"name of 80", {"EXECUTE '" + std::string(80, 'n') + "'"},
       "Program name over 79 characters, not run: " + std::string(79, 'n') + "\n"},
      {"a DOS command carried out by the program, tail of 126",
       {"ECHO '" + std::string(116, 'e') + "'"}, std::string(116, 'e') + " \n", true},
      {"a DOS command carried out by the program, tail of 127",
       {"VARIABLE V 200", "SETVAR V '" + std::string(180, 'e') + "'", "ECHO V V"},
       tooLong + "ECHO\n", true},
  };
  int number = 0;
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.lines;
    lines.insert(lines.end(), {"WRITE DOSERROR", "WRITE ' '", "WRITELIN ERRORLEVEL"});
    ProcessSpec spec;
    if (!c.defaultInterpreter) spec.env["COMSPEC"] = Dos(cmd);
    ProcessResult r = Run(Compile("T" + std::to_string(++number), lines), spec);
    bool ran = c.out.find("not run") == std::string::npos;
    EXPECT_EQ(r.out, c.out + (ran ? "0 0\n" : "24 255\n")) << c.name;
    EXPECT_EQ(r.exitCode, 0) << c.name;
  }
}

TEST_F(SystemCommandTest, RunsACommandInterpreterInHostFormFromAMappedDrive) {
  std::string cmd = Script("interp", "cmd", kShowArgs);
  MakeDir("data");
  ProcessSpec spec;
  spec.env["COMSPEC"] = cmd;  // "/..." : a host path on every drive
  spec.env["VARNEL_DRIVE_D"] = dir.file("data");
  spec.cwd = dir.file("data");
  ProcessResult r = Run(Compile("T", {"DIR '/W'", "WRITELIN DOSERROR"}), spec);
  EXPECT_EQ(r.out, "[/C][DIR][/W]\n0\n");
}

// The signals a child starts with ignored, from its /proc status.
uint64_t IgnoredMask(const std::string& out) {
  size_t at = out.find("SigIgn:");
  return at == std::string::npos ? ~0ull : strtoull(out.c_str() + at + 7, nullptr, 16);
}

uint64_t Bit(int sig) { return 1ull << (sig - 1); }

TEST_F(SystemCommandTest, ChildrenStartWithEverySignalAtItsDefault) {
  Script("bin", "sigs.com", "grep SigIgn /proc/self/status");
  path = dir.file("bin") + ":/usr/bin:/bin";
  std::string exe = Compile("T", {"SIGS"});
  ProcessResult r = Run(exe);
  uint64_t ignored = IgnoredMask(r.out);
  // SIGINT and SIGQUIT are ignored by the program while it waits, SIGXFSZ
  // all along, 32 and 33 by the C library's own spawn unless asked.
  for (int sig : {SIGINT, SIGQUIT, SIGXFSZ, SIGHUP, 32, 33})
    EXPECT_EQ(ignored & Bit(sig), 0u) << "signal " << sig << " in " << r.out;

  // A signal ignored when the program started (as under nohup) stays
  // ignored for its children too.
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "trap '' HUP; exec \"$0\"", exe};
  spec.cwd = dir.path();
  spec.env["PATH"] = path;
  r = RunProcess(spec);
  ignored = IgnoredMask(r.out);
  EXPECT_NE(ignored & Bit(SIGHUP), 0u) << r.out;
  EXPECT_EQ(ignored & Bit(SIGINT), 0u) << r.out;
}

TEST_F(SystemCommandTest, PassesATerminationSignalOnToTheChildAndWaitsForIt) {
  // Every signal whose default ends a process is one. The child sends the signal to the program waiting for it, then takes
  // its time to end; left behind, it would write "orphan" after 3 s.
  struct {
    const char* name;
    int sig;
  } cases[] = {{"TERM", SIGTERM},     {"HUP", SIGHUP},   {"ALRM", SIGALRM},
               {"USR1", SIGUSR1},     {"USR2", SIGUSR2}, {"VTALRM", SIGVTALRM},
               {"PROF", SIGPROF},     {"XCPU", SIGXCPU}};
  for (const auto& c : cases) {
    std::string sig = c.name;
    Script("bin", "victim.com",
           "trap 'sleep 0.3; echo got " + sig + " > got.txt; exit 7' " + sig + "\n" +
               "kill -" + sig + " $PPID\n"
               "i=0; while [ $i -lt 30 ]; do sleep 0.1; i=$((i+1)); done; echo orphan > got.txt");
    path = dir.file("bin") + ":/usr/bin:/bin";
    ProcessResult r = Run(Compile("T", {"VICTIM", "WRITELIN 'went on'"}));
    EXPECT_EQ(r.signal, c.sig) << c.name << ": " << r.out;
    EXPECT_EQ(r.out.find("went on"), std::string::npos) << c.name;
    ASSERT_TRUE(dir.exists("got.txt")) << c.name << ": the program ended before its child";
    EXPECT_EQ(dir.read("got.txt"), "got " + sig + "\n");
    remove(dir.file("got.txt").c_str());
  }
}

TEST_F(SystemCommandTest, PassesATerminationSignalOnToWhatTheChildStarted) {
  // The child is a shell whose own child writes "orphan" after 1.5 s: the
  // signal reaches both, so nothing is left running once the program ended.
  struct {
    const char* name;
    int sig;
  } cases[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"ALRM", SIGALRM}};
  for (const auto& c : cases) {
    Script("bin", "tree.com",
           std::string("(sleep 1.5; echo orphan > orphan.txt) &\nsleep 0.2; kill -") + c.name +
               " $PPID\nwait\n");
    path = dir.file("bin") + ":/usr/bin:/bin";
    ProcessResult r = Run(Compile("T", {"TREE", "WRITELIN 'went on'"}));
    EXPECT_EQ(r.signal, c.sig) << c.name << ": " << r.out;
    usleep(2000000);
    EXPECT_FALSE(dir.exists("orphan.txt")) << c.name << ": the child's own child went on";
    remove(dir.file("orphan.txt").c_str());
  }
}

}  // namespace
