// DRAVOK.EXE run as a program in stream mode (standard output is a pipe),
// in a temporary directory that holds a stand-in model as ZORVIK.MDL.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/compiler/compiler_fixture.h"

namespace {

const std::string kExample =
    "VARIABLE NAME 10 \"abc\"\r\n"
    "LABEL TOP\r\n"
    "WRITELIN NAME\r\n"
    "GOTO TOP\r\n";

const std::string kNotice =
    "Varnel Ver 1.4b: batch programs compiled into stand-alone executables.\n"
    "Every compiled program carries its own runtime and needs no other file.\n";

// Starts the Unix face in `folder` with its output and errors thrown away,
// for runs that must overlap; WaitForCode gives its exit code (-1: none).
pid_t StartQuietDravok(const std::string& folder, std::vector<const char*> args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(99);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string dravok = std::string(VARNEL_BIN_DIR) + "/dravok";
    args.insert(args.begin(), "dravok");
    args.push_back(nullptr);
    execv(dravok.c_str(), const_cast<char* const*>(args.data()));
    _exit(98);
  }
  return pid;
}

int WaitForCode(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DravokRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("ZORVIK.MDL", StandInModel());
    dir.write("prog.vrl", kExample);
  }
  bool Exists(const std::string& name) const { return dir.exists(name); }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      if (n.find(".EXE") != std::string::npos || n.find(".~V") != std::string::npos) names.push_back(n);
    }
    return names;
  }
  TempDir dir;
};

TEST_F(DravokRun, WorkedExampleBuildsModelPlusProgramWithListingAndSummary) {
  ProcessResult r = RunDravok(dir, {"prog"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Varnel Ver 1.4b\n"
            "Building PROG.EXE from PROG.VRL\n"
            "\n"
            "4 batch source statements read and being compiled.\n"
            "3 variables, 30 bytes\n"
            "4 commands, 24 bytes\n"
            "\n" + kNotice);
  EXPECT_EQ(dir.read("QELVIN.ERR"),
            "Varnel Ver 1.4b\n"
            "\n"
            "4 batch source statements read and being compiled.\n"
            "3 variables, 30 bytes\n"
            "4 commands, 24 bytes\n"
            "\n" + kNotice);
  std::string exe = dir.read("PROG.EXE");
  std::string model = StandInModel();
  ASSERT_EQ(exe.size(), model.size() + 104u);
  EXPECT_EQ(exe.substr(0, model.size()), model);
  EXPECT_EQ(Hex(exe.substr(model.size(), 7)), "06 30 36 32 39 33 39");
  EXPECT_EQ(Hex(exe.substr(exe.size() - 4)), "2C 01 00 00");  // 300, the model's size
  struct stat st {};
  ASSERT_EQ(stat(dir.file("PROG.EXE").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"PROG.EXE"});
}

TEST_F(DravokRun, EmptySourceGivesTheSmallestProgram) {
  dir.write("empty.vrl", "");
  ProcessResult r = RunDravok(dir, {"empty"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.read("EMPTY.EXE").size(), StandInModel().size() + 81u);
  EXPECT_NE(r.out.find("0 batch source statements read"), std::string::npos);
  EXPECT_NE(r.out.find("2 variables, 16 bytes\n1 commands, 8 bytes\n"), std::string::npos);
}

TEST_F(DravokRun, ListingOfNoticesWarningsErrorsAndMapInItsOrder) {
  dir.write("bad.vrl",
            "DIR A:\r\n"
            "SET X=1\r\n"
            "WRITE 'open\r\n"
            "GOTO NOWHERE\r\n"
            "LABEL TOP\r\n"
            "VARIABLE N 4 'ab'\r\n");
  ProcessResult r = RunDravok(dir, {"bad", "+m"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string unterminated = "3  WRITE 'open\n[] Quoted literal not terminated\n\n";
  EXPECT_EQ(dir.read("QELVIN.ERR"),
            "Varnel Ver 1.4b\n"
            "External command > 1 DIR\n"
            "External command > 2 SET\n"
            "WARNING !! Changes to the environment using SET are not permanent\n"
            "           See Varnel commands SetPath and SetEnv\n"
            "\n" + unterminated +
            "3  WRITE 'open\n[] Missing variable\n\n"
            "[A:] Variable not defined\n\n"
            "[X=1] Variable not defined\n\n" + unterminated +
            "4  GOTO NOWHERE\n[NOWHERE] Label not defined\n\n"
            "\n"
            "                    Varnel Map of BAD.EXE\n"
            " Variable Name  MaxLen                      Value\n"
            "---------------  --- ------------------------------------------->\n"
            "Literal (No Name)  3 DIR\n"
            "Literal (No Name)  3 SET\n"
            "\n"
            "ERRORLEVEL         3 000\n"
            "DOSERROR           5 00000\n"
            "A:                 0 \n"
            "X=1                0 \n"
            "N                  4 ab\n"
            "\n"
            "    Labels\n"
            "--------------\n"
            "\n"
            "TOP\n");
  EXPECT_NE(r.out.find("\nFatal errors in compile...Varnel EXE file will not be created\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("External command > 1 DIR\n"), std::string::npos);
  EXPECT_TRUE(Leftovers().empty());
}

// A literal command line that a program would refuse to run is warned of on
// the screen and in the listing; variables count as empty, since their
// values are known only when the program runs.
TEST_F(DravokRun, WarnsOfLiteralCommandLinesThatCannotFit) {
  const std::string a124(124, 'a'), a125(125, 'a'), n79(79, 'n'), n80(80, 'n');
  dir.write("long.vrl", "VARIABLE V 200\r\n"
                        "SHOW '" + a124 + "'\r\n"           // tail of 126: fits
                        "SHOW '" + a125 + "'\r\n"           // 127
                        "EXECUTE '" + n79 + "'\r\n"         // fits
                        "EXECUTE '" + n80 + "'\r\n"
                        "SHOW '" + std::string(122, 'a') + "' V V\r\n"  // fits while V is empty
                        "SHOW '" + std::string(60, 'b') + "' '" + std::string(64, 'c') + "'\r\n");
  ProcessResult r = RunDravok(dir, {"long"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const char* const warnings[] = {
      "WARNING !! Line 3: command line over 126 characters, never run\n",
      "WARNING !! Line 5: program name over 79 characters, never run\n",
      "WARNING !! Line 7: command line over 126 characters, never run\n",
  };
  std::string listing = dir.read("QELVIN.ERR");
  size_t from = 0;
  for (const char* w : warnings) {
    size_t at = listing.find(w, from);
    EXPECT_NE(at, std::string::npos) << w << listing;
    if (at != std::string::npos) from = at;
    EXPECT_NE(r.out.find(w), std::string::npos) << w;
  }
  EXPECT_EQ(listing.find("WARNING !! Line 2"), std::string::npos);
  EXPECT_EQ(listing.find("WARNING !! Line 4"), std::string::npos);
  EXPECT_EQ(listing.find("WARNING !! Line 6"), std::string::npos);
}

TEST_F(DravokRun, ScreenNoticeShowsTheWholeWordAndTheListingEightCharacters) {
  dir.write("ext.vrl", "someprogram 'x'\r\n");
  ProcessResult r = RunDravok(dir, {"ext"});
  EXPECT_NE(r.out.find("External command > 1 SOMEPROGRAM\n"), std::string::npos);
  EXPECT_NE(dir.read("QELVIN.ERR").find("External command > 1 SOMEPROG\n"), std::string::npos);
  EXPECT_TRUE(Exists("EXT.EXE"));
}

struct LineCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::vector<std::string> created;  // executables present afterwards
  std::string mapOf;                 // "" when no map is in the listing
  std::string shown;                 // a piece of standard output
};

TEST_F(DravokRun, CommandLineFormsAndPrompts) {
  const LineCase cases[] = {
      {"source only", {"prog"}, "", {"PROG.EXE"}, "", "Building PROG.EXE from PROG.VRL\n"},
      {"own extension", {"prog.txt"}, "", {"PROG.EXE"}, "", "from PROG.TXT\n"},
      {"output and map", {"prog", "out", "+m"}, "", {"OUT.EXE"}, "OUT.EXE", "Building OUT.EXE"},
      {"map in place of output", {"prog", "+MAP"}, "", {"PROG.EXE"}, "PROG.EXE", ""},
      {"output with dots", {"prog", "a.b.c"}, "", {"A.EXE"}, "", "Building A.EXE"},
      {"no parameters", {}, "prog\n", {"PROG.EXE"}, "",
       "\nSyntax is Dravok SourceFileName [OutputFileName] [+M]\nEnter source file name : "},
      {"missing source asks", {"nothere"}, "nothere\nprog\n", {"PROG.EXE"}, "",
       "NOTHERE.VRL does not exist !\n"},
      {"question mark, default", {"?"}, "prog\n\n", {"PROG.EXE"}, "",
       "Enter Esc to exit, output file name or <Enter> for PROG.EXE : \n"},
      {"question mark, named", {"?"}, "prog\nnew\n", {"NEW.EXE"}, "", "Building NEW.EXE"},
      {"question mark, Esc", {"?"}, "prog\n\x1b", {}, "", ""},
  };
  for (const LineCase& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("prog.vrl", kExample);
    d.write("prog.txt", kExample);
    ProcessResult r = RunDravok(d, c.args, c.input);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    for (const std::string& name : c.created) EXPECT_TRUE(d.exists(name)) << c.name << " " << name;
    int exes = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      exes += e.path().extension() == ".EXE";
    EXPECT_EQ(exes, static_cast<int>(c.created.size())) << c.name;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.name << "\n" << r.out;
    if (c.created.empty()) continue;
    std::string listing = d.read("QELVIN.ERR");
    EXPECT_EQ(listing.find("Varnel Map of " + c.mapOf) != std::string::npos, !c.mapOf.empty())
        << c.name;
  }
}

// The exit code of every way a run ends, and the questions left by Ctrl-C
// (a key in a terminal, or SIGINT), Ctrl-\\ and Ctrl-Z: at once, with
// nothing created and nothing deleted.
TEST(DravokExit, ExitCodesAndLeavingAtEachQuestion) {
  std::string big, ids;
  for (int i = 0; i < 300; i++) big += "VARIABLE V" + std::to_string(i) + " 255\r\n";
  for (int i = 0; i < 33000; i++) ids += "WRITE " + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    bool oldExecutable;  // PROG.EXE exists before the run
    int exitCode;
    bool listing;        // QELVIN.ERR afterwards
  } cases[] = {
      {"built", {"prog"}, "", false, 0, true},
      {"errors in the source", {"bad"}, "", false, 1, true},
      {"unknown parameter", {"prog", "out", "x"}, "", false, 2, false},
      {"areas over their limit", {"big"}, "", false, 2, true},
      {"no VarId left", {"ids"}, "", false, 2, true},
      {"Esc at the output question", {"?"}, "prog\n\x1b", false, 0, false},
      {"Ctrl-C at the source question", {}, "pro\x03", false, 255, false},
      {"Ctrl-\\ at the source question", {}, "\x1c", false, 255, false},
      {"Ctrl-Z at the source question", {"?"}, "\x1a", false, 255, false},
      {"end of input at the source question", {}, "", false, 255, false},
      {"Ctrl-C at the output question", {"?"}, "prog\nou\x03", false, 255, false},
      {"Ctrl-Z at the output question", {"?"}, "prog\n\x1a", false, 255, false},
      {"Ctrl-C at the overwrite question", {"prog"}, "\x03y", true, 255, false},
      {"Ctrl-\\ at the overwrite question", {"prog"}, "\x1c", true, 255, false},
      {"end of input at the overwrite question", {"prog"}, "", true, 255, false},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("prog.vrl", kExample);
    d.write("bad.vrl", "GOTO NOWHERE\r\n");
    d.write("big.vrl", big);
    d.write("ids.vrl", ids);
    if (c.oldExecutable) d.write("PROG.EXE", "old");
    ProcessResult r = RunDravok(d, c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out;
    EXPECT_EQ(d.exists("QELVIN.ERR"), c.listing) << c.name;
    if (c.oldExecutable) {
      EXPECT_EQ(d.read("PROG.EXE"), "old") << c.name;
    }
    if (c.exitCode == 255) {
      EXPECT_NE(r.out.find("^"), std::string::npos) << c.name;
    }
    int others = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      others += e.path().extension() == ".EXE" && e.path().filename() != "PROG.EXE";
    EXPECT_EQ(others, 0) << c.name;
    bool built = c.exitCode == 0 && c.args == std::vector<std::string>{"prog"};
    EXPECT_EQ(d.exists("PROG.EXE"), c.oldExecutable || built) << c.name;
  }
}

// Temporaries left by runs that were killed outright never block a compile.
TEST_F(DravokRun, LeftoverTemporariesDoNotBlockACompile) {
  for (char digit = '0'; digit <= '9'; digit++) dir.write(std::string("PROG.~V") + digit, "stale");
  ProcessResult r = RunDravok(dir, {"prog"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(dir.read("PROG.EXE").substr(0, StandInModel().size()), StandInModel());
}

// A model that is a FIFO (or any other file that is no regular file) is
// refused at once instead of blocking the compiler.
TEST_F(DravokRun, ModelThatIsNoRegularFileIsRefused) {
  std::filesystem::remove(dir.file("ZORVIK.MDL"));
  ASSERT_EQ(mkfifo(dir.file("ZORVIK.MDL").c_str(), 0644), 0);
  ProcessResult r = RunDravok(dir, {"prog"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Cannot use ZORVIK.MDL (not a regular file)."), std::string::npos) << r.out;
  EXPECT_TRUE(Leftovers().empty());
}

// So is a source that is a FIFO: its open would wait for a writer, and a
// source is read twice.
TEST_F(DravokRun, SourceThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(mkfifo(dir.file("PIPE.VRL").c_str(), 0644), 0);
  ProcessResult r = RunDravok(dir, {"pipe"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Cannot compile PIPE.VRL (not a regular file); nothing compiled."),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(Exists("QELVIN.ERR"));
  EXPECT_TRUE(Leftovers().empty());
}

// The listing replaces whatever stands at its name: a symbolic link or a
// second name of another file is never written through (in a shared folder
// it could lead to any file of the user), nor does a FIFO take it.
TEST_F(DravokRun, ListingNeverWritesThroughALinkOrIntoAFifo) {
  const struct {
    const char* name;
    int (*make)(const char* target, const char* listing);
  } cases[] = {
      {"symbolic link", [](const char* t, const char* l) { return symlink(t, l); }},
      {"hard link", [](const char* t, const char* l) { return link(t, l); }},
      {"FIFO", [](const char*, const char* l) { return mkfifo(l, 0644); }},
  };
  for (const auto& c : cases) {
    TempDir other;
    other.write("notes.rc", "the user's notes\n");
    std::filesystem::remove(dir.file("QELVIN.ERR"));
    ASSERT_EQ(c.make(other.file("notes.rc").c_str(), dir.file("QELVIN.ERR").c_str()), 0) << c.name;
    ProcessResult r = RunDravok(dir, {"prog"});
    EXPECT_EQ(r.exitCode, 0) << c.name << r.out;
    EXPECT_EQ(other.read("notes.rc"), "the user's notes\n") << c.name;
    struct stat st;
    ASSERT_EQ(lstat(dir.file("QELVIN.ERR").c_str(), &st), 0) << c.name;
    ASSERT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_nlink, 1u) << c.name;
    EXPECT_EQ(dir.read("QELVIN.ERR").rfind("Varnel Ver 1.4b\n", 0), 0u) << c.name;
    std::filesystem::remove(dir.file("PROG.EXE"));
  }
}

TEST_F(DravokRun, UnknownThirdParameterIsRefusedBeforeAnythingIsCreated) {
  ProcessResult r = RunDravok(dir, {"prog", "out", "x"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Unknown parameter [X]\n"), std::string::npos);
  EXPECT_FALSE(Exists("QELVIN.ERR"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DravokRun, OverwriteCheck) {
  struct Case {
    const char* name;
    std::string keys;
    bool oldKept;
    std::string other;  // another executable that must exist
  } cases[] = {
      {"yes replaces", "y", false, ""},
      {"any key replaces", "x", false, ""},
      {"no asks for a name", "nother\n", true, "OTHER.EXE"},
      {"no and Esc ends", "n\x1b", true, ""},
  };
  for (const Case& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("prog.vrl", kExample);
    d.write("PROG.EXE", "old");
    ProcessResult r = RunDravok(d, {"prog"}, c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_NE(r.out.find("PROG.EXE exists...Overwrite ? [Y/N] "), std::string::npos) << c.name;
    EXPECT_EQ(d.read("PROG.EXE") == "old", c.oldKept) << c.name;
    EXPECT_TRUE(d.exists("PROG.EXE")) << c.name;
    if (!c.other.empty()) {
      EXPECT_TRUE(d.exists(c.other)) << c.name;
    }
  }
}

// The source is never replaced, by the executable or by the listing,
// however the name that leads to it is spelled.
TEST_F(DravokRun, OverwritingTheSourceItselfIsRefused) {
  const struct {
    const char* name;
    std::string source;  // the file written with the program
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"same name", "self.exe", {"self.exe"}, "is the source file itself"},
      {"through a linked folder", "self.exe", {"self.exe", "sub/self"}, "is the source file itself"},
      {"through /proc/self/cwd", "self.exe", {"self.exe", "/proc/self/cwd/self"},
       "is the source file itself"},
      {"the listing's own name", "QELVIN.ERR", {"QELVIN.ERR", "out"}, "is the error listing itself"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write(c.source, kExample);
    ASSERT_EQ(symlink(".", d.file("sub").c_str()), 0);
    ProcessResult r = RunDravok(d, c.args, "y");
    EXPECT_EQ(r.exitCode, 2) << c.name << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << r.out;
    EXPECT_EQ(d.read(c.source), kExample) << c.name;
  }
}

// Compiles to one output at once: each writes a temporary of its own, so
// every one succeeds, and the output is always one whole executable.
TEST_F(DravokRun, CompilesToOneOutputAtOnceAllSucceed) {
  dir.write("b.vrl", "WRITELIN 'the other one'\r\n");
  constexpr int kRuns = 16;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; i++) {
    pid_t pid = StartQuietDravok(dir.path(), {"-q", "-o", "SAME", i % 2 == 0 ? "prog.vrl" : "b.vrl"});
    ASSERT_GE(pid, 0);
    pids.push_back(pid);
  }
  int failed = 0;
  for (pid_t pid : pids) failed += WaitForCode(pid) != 0;
  EXPECT_EQ(failed, 0);
  std::string whole = dir.read("SAME");
  ASSERT_GT(whole.size(), StandInModel().size());
  EXPECT_EQ(whole.substr(0, StandInModel().size()), StandInModel());
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".~V"), std::string::npos) << e.path();
}

// A listing is written beside its name and renamed over it, so compiles in
// one folder at once leave one whole listing, the last one's. Written into
// one file, a long listing and a short one that began meanwhile left the
// short one, zero bytes and the long one's tail.
TEST_F(DravokRun, CompilesInOneFolderAtOnceLeaveOneWholeListing) {
  std::string longSource;
  for (int i = 0; i < 20000; i++) longSource += "SETVAR\r\n";  // an error on every line
  dir.write("long.vrl", longSource);
  dir.write("short.vrl", "WRITELIN 'the other one'\r\n");
  auto start = [&](const char* source) { return StartQuietDravok(dir.path(), {"-q", "-m", source}); };
  std::string listings[2];
  auto began = std::chrono::steady_clock::now();
  const int longCode = WaitForCode(start("long.vrl"));
  auto longTime = std::chrono::steady_clock::now() - began;
  listings[0] = dir.read("QELVIN.ERR");
  ASSERT_EQ(WaitForCode(start("short.vrl")), 0);
  listings[1] = dir.read("QELVIN.ERR");
  ASSERT_GT(listings[0].size(), 200000u);
  // Short runs one after another in the first third of the long one, while
  // it writes its listing, so that the long one ends last.
  began = std::chrono::steady_clock::now();
  pid_t longRun = start("long.vrl");
  ASSERT_GT(longRun, 0);
  while (std::chrono::steady_clock::now() - began < longTime / 3) {
    pid_t shortRun = start("short.vrl");
    ASSERT_GT(shortRun, 0);
    EXPECT_EQ(WaitForCode(shortRun), 0);
  }
  EXPECT_EQ(WaitForCode(longRun), longCode);
  std::string listing = dir.read("QELVIN.ERR");
  EXPECT_TRUE(listing == listings[0] || listing == listings[1]) << listing.size();
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().extension().string().rfind(".~", 0), std::string::npos) << e.path();
}

// A write-protected listing is refused as creating it over the old one
// was, before anything is compiled, and stays as it was.
TEST_F(DravokRun, WriteProtectedListingIsRefusedAndKept) {
  dir.write("QELVIN.ERR", "an earlier listing\n");
  ASSERT_EQ(chmod(dir.file("QELVIN.ERR").c_str(), 0444), 0);
  ProcessResult r = RunDravok(dir, {"prog"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Cannot create QELVIN.ERR (DOS error 5"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("QELVIN.ERR"), "an earlier listing\n");
  EXPECT_FALSE(Exists("PROG.EXE"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DravokRun, BinarySourceEndsCleanly) {
  std::string bytes;
  for (int round = 0; round < 8; round++)
    for (int b = 0; b < 256; b++)
      if (b != 26) bytes.push_back(static_cast<char>((b * 37 + round) & 0xFF));
  dir.write("bin.vrl", bytes);
  ProcessResult r = RunDravok(dir, {"bin"});
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
  EXPECT_TRUE(r.out.find("Fatal errors in compile") != std::string::npos ||
              r.out.find(" commands, ") != std::string::npos)
      << r.out;
  EXPECT_TRUE(Exists("QELVIN.ERR"));
}

TEST_F(DravokRun, OutputThatCannotBeCreatedLeavesNoFile) {
  const struct {
    const char* output;
    const char* shown;
  } cases[] = {
      {"/nonexistent/dir/out", "Cannot create /NONEXISTENT/DIR/OUT.EXE (path not found"},
      {"/proc/out", "Cannot create /PROC/OUT.EXE ("},
  };
  for (const auto& c : cases) {
    ProcessResult r = RunDravok(dir, {"prog", c.output});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Varnel EXE file was not created"), std::string::npos);
    EXPECT_NE(dir.read("QELVIN.ERR").find(c.shown), std::string::npos);
  }
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DravokRun, EmptyModelIsRefusedWithoutAPartialExecutable) {
  dir.write("ZORVIK.MDL", "");
  ProcessResult r = RunDravok(dir, {"prog"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Cannot read ZORVIK.MDL (empty file)."), std::string::npos) << r.out;
  EXPECT_TRUE(Leftovers().empty());
}

// Killed by SIGTERM, SIGHUP or SIGQUIT at any moment of a compile, DRAVOK
// leaves no temporary, no partial executable and no unfinished listing: a
// file there afterwards is one the run finished.
TEST_F(DravokRun, KilledAtAnyMomentLeavesNothingUnfinished) {
  std::string source;
  for (int i = 0; i < 1000; i++) source += "WRITELIN 'line " + std::to_string(i) + "'\r\n";
  for (int i = 0; i < 200000; i++) source += "; a comment line, read in both passes\r\n";
  dir.write("prog.vrl", source);
  std::string model = StandInModel();
  model.resize(16 << 20, 'm');
  dir.write("ZORVIK.MDL", model);
  const char* delays[] = {"0.02", "0.05", "0.1", "0.15", "0.2", "0.3"};
  for (const char* sig : {"TERM", "HUP", "QUIT"})
    for (const char* delay : delays) {
      ProcessSpec spec;
      spec.program = "/usr/bin/timeout";
      spec.args = {"-s", sig, delay, DravokPath(), "prog"};
      spec.cwd = dir.path();
      ProcessResult r = RunProcess(spec);
      std::string how = std::string(sig) + " after " + delay + " s";
      ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 124) << how << " " << r.exitCode;
      // 124: timeout sent the signal, perhaps after a file was done. What is
      // there is whole: the executable once renamed into place, the listing
      // once closed (after the executable).
      for (const std::string& name : Leftovers()) EXPECT_EQ(name, "PROG.EXE") << how;
      if (Exists("PROG.EXE")) {
        std::string exe = dir.read("PROG.EXE");
        ASSERT_GT(exe.size(), model.size() + 4) << how;
        EXPECT_EQ(Hex(exe.substr(exe.size() - 4)), "00 00 00 01") << how;  // the model's size
      }
      if (Exists("QELVIN.ERR")) {
        EXPECT_NE(dir.read("QELVIN.ERR").find(kNotice), std::string::npos) << how;
        EXPECT_TRUE(Exists("PROG.EXE")) << how;
      }
      if (r.exitCode == 0) {
        EXPECT_TRUE(Exists("PROG.EXE") && Exists("QELVIN.ERR")) << how;
      }
      std::filesystem::remove(dir.file("PROG.EXE"));
      std::filesystem::remove(dir.file("QELVIN.ERR"));
    }
}

// Out of memory while the tables grow: the message, exit code 2, and the
// unfinished listing removed. (A sanitizer's shadow memory does not fit
// under an address-space limit.)
TEST_F(DravokRun, OutOfMemoryLeavesNothingUnfinished) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not work with the address sanitizer";
#endif
  std::string source;
  for (int i = 0; i < 30000; i++) source += "WRITE '" + std::string(240, 'x') + std::to_string(i) + "'\r\n";
  dir.write("mem.vrl", source);
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "ulimit -v 16000; exec " + DravokPath() + " mem"};
  spec.cwd = dir.path();
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.out.find("Unable to allocate Variable heap space."), std::string::npos) << r.out;
  EXPECT_FALSE(Exists("QELVIN.ERR"));
  EXPECT_TRUE(Leftovers().empty());
}

// A copy of the compiler in a directory of its own, so that its own
// directory holds no model and the pathname prompt is reached.
class ModelSearch : public DravokRun {
 protected:
  void SetUp() override {
    DravokRun::SetUp();
    std::filesystem::create_directory(dir.file("tools"));
    std::filesystem::copy_file(DravokPath(), dir.file("tools/DRAVOK.EXE"));
    std::filesystem::permissions(dir.file("tools/DRAVOK.EXE"), std::filesystem::perms::owner_all);
    std::filesystem::remove(dir.file("ZORVIK.MDL"));
    std::filesystem::create_directory(dir.file("models"));
    dir.write("models/m.mdl", StandInModel());
  }
  ProcessResult Run(const std::string& input) {
    ProcessSpec spec;
    spec.program = dir.file("tools/DRAVOK.EXE");
    spec.args = {"prog"};
    spec.cwd = dir.path();
    spec.input = input;
    spec.env = {{"PATH", "/usr/bin:/bin"}};
    return RunProcess(spec);
  }
};

TEST_F(ModelSearch, PathnamePromptRepeatsUntilTheModelIsFound) {
  ProcessResult r = Run("wrong.mdl\nmodels/m.mdl\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Cannot find ZORVIK.MDL. Enter complete pathname.\n"), std::string::npos);
  EXPECT_NE(r.out.find("Cannot find wrong.mdl. Enter complete pathname.\n"), std::string::npos);
  EXPECT_EQ(dir.read("PROG.EXE").substr(0, StandInModel().size()), StandInModel());
}

// Leaving at the question, by Ctrl-C, Ctrl-\\, Ctrl-Z or the end of the
// input, or being ended there by a signal, leaves neither an executable nor
// the unfinished listing.
TEST_F(ModelSearch, EndingAtThePromptLeavesNothingUnfinished) {
  const struct {
    const char* name;
    std::string input;
    int exitCode;
  } leaving[] = {
      {"end of input", "", 255},
      {"Ctrl-C", "models/m\x03", 255},
      {"Ctrl-Backslash", "\x1c", 255},
      {"Ctrl-Z", "\x1a", 255},
  };
  for (const auto& c : leaving) {
    ProcessResult r = Run(c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_NE(r.out.find("Cannot find ZORVIK.MDL. Enter complete pathname.\n"), std::string::npos)
        << c.name;
    EXPECT_TRUE(Leftovers().empty()) << c.name;
    EXPECT_FALSE(Exists("QELVIN.ERR")) << c.name;
  }
  for (const char* sig : {"TERM", "HUP", "QUIT", "INT"}) {
    ProcessSpec spec;
    spec.program = "/bin/sh";
    // Standard input stays open (a writer that sleeps) while DRAVOK asks.
    spec.args = {"-c", "mkfifo in; sleep 5 > in & timeout -s " + std::string(sig) +
                           " 0.7 tools/DRAVOK.EXE prog < in; rc=$?; kill $!; rm in; exit $rc"};
    spec.cwd = dir.path();
    spec.env = {{"PATH", "/usr/bin:/bin"}};
    ProcessResult r = RunProcess(spec);
    EXPECT_NE(r.exitCode, 0) << sig;
    EXPECT_TRUE(Leftovers().empty()) << sig;
    EXPECT_FALSE(Exists("QELVIN.ERR")) << sig;
  }
}

TEST_F(ModelSearch, ModelThatIsADirectoryIsNotTakenForTheModel) {
  std::filesystem::create_directory(dir.file("ZORVIK.MDL"));
  ProcessResult r = Run("models/m.mdl\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Cannot find ZORVIK.MDL."), std::string::npos);
  EXPECT_TRUE(Exists("PROG.EXE"));
}

}  // namespace
