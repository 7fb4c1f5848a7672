// The examples run in stream mode with scripted keys, a fixed clock and
// the screen dumped.
#include <gtest/gtest.h>

#include <string>

#include "tests/examples/example_support.h"

namespace {

// A scratch folder mapped as drive X:, holding copies of the given
// compiled examples.
struct Scratch {
  explicit Scratch(std::initializer_list<const char*> programs) {
    for (const char* p : programs) CopyFile(ExampleProgram(p), dir.file(p));
  }
  RunResult Run(const char* program, const std::string& keys, std::map<std::string, std::string> env = {},
                const std::vector<std::string>& args = {}) const {
    env["VARNEL_DRIVE_X"] = dir.path();
    return RunScripted(dir.file(program), dir.path(), keys, env, args);
  }
  TempDir dir;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Words, DescribesWordsAndNumbersUntilAnEmptyLine) {
  Scratch s({"WORDS.EXE"});
  const RunResult r = s.Run("WORDS.EXE", "Hello\n250\n100\n7\nmiddle\nzebra\n\n");
  EXPECT_EQ(r.process.exitCode, 0);
  const std::string expected =
      "Varnel words: type a word or a number; Enter alone ends.\n"
      "\nWord: Hello\nIt has 5 characters.\nIn capitals: HELLO\nIn small letters: hello\n"
      "It begins with H, and then comes ello\nIn capitals it sorts before MIDDLE.\n"
      "\nWord: 250\nIt has 3 characters.\nIn capitals: 250\nIn small letters: 250\n"
      "It begins with 2, and then comes 50\nThat number is greater than 100.\n"
      "\nWord: 100\nIt has 3 characters.\nIn capitals: 100\nIn small letters: 100\n"
      "It begins with 1, and then comes 00\nThat is exactly 100.\n"
      "\nWord: 7\nIt has 1 characters.\nIn capitals: 7\nIn small letters: 7\n"
      "It begins with 7, and then comes \nThat number is less than 100.\n"
      "\nWord: middle\nIt has 6 characters.\nIn capitals: MIDDLE\nIn small letters: middle\n"
      "It begins with m, and then comes iddle\nThat is the word MIDDLE itself.\n"
      "\nWord: zebra\nIt has 5 characters.\nIn capitals: ZEBRA\nIn small letters: zebra\n"
      "It begins with z, and then comes ebra\nIn capitals it sorts after MIDDLE.\n"
      "\nWord: \nGoodbye.\n";
  EXPECT_EQ(r.process.out, expected);
}

// A word longer than its variable is cut to 40 characters as it is typed.
TEST(Words, LongInputIsCutToTheVariable) {
  Scratch s({"WORDS.EXE"});
  const RunResult r = s.Run("WORDS.EXE", std::string(60, 'a') + "\n\n");
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_TRUE(Contains(r.process.out, "It has 40 characters.")) << r.process.out;
}

TEST(Clock, ShowsTheDateTimeAndColoursInItsFrame) {
  Scratch s({"CLOCK.EXE"});
  // No keys: the program ends at its first key read, with the frame shown.
  const RunResult r = s.Run("CLOCK.EXE", "");
  EXPECT_EQ(r.process.exitCode, 255);
  EXPECT_EQ(ScreenText(r, 3, 16, 1), "┌");
  EXPECT_EQ(ScreenText(r, 20, 64, 1), "┘");
  EXPECT_EQ(ScreenText(r, 4, 33, 16), "The Varnel clock");
  EXPECT_EQ(ScreenText(r, 6, 28, 18), "Monday, 1990-03-05");
  EXPECT_EQ(ScreenText(r, 7, 28, 11), "01:07:00 pm");
  EXPECT_EQ(ScreenText(r, 11, 20, 15), " black on cyan ");
  EXPECT_EQ(ScreenAttr(r, 11, 20), "30");
  EXPECT_EQ(ScreenAttr(r, 12, 20), "4F");
  EXPECT_EQ(ScreenAttr(r, 6, 28), "1F");
  // Normal, reversed (foreground and background swapped) and blinking.
  EXPECT_EQ(ScreenAttr(r, 15, 20), "1F");
  EXPECT_EQ(ScreenAttr(r, 15, 28), "F1");
  EXPECT_EQ(ScreenAttr(r, 15, 38), "9F");
}

TEST(Clock, EnterReadsTheClockAgainAndQQuitsInTheStartingColours) {
  Scratch s({"CLOCK.EXE"});
  const RunResult r = s.Run("CLOCK.EXE", "\nq");
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_TRUE(Contains(r.process.out, "Today is Monday, 1990-03-05\nThe time is 01:07:00 pm\n")) << r.process.out;
  EXPECT_EQ(ScreenText(r, 1, 1, 9), "Today is ");
  EXPECT_EQ(ScreenAttr(r, 1, 1), "07");
}

TEST(Menu, DrawsItsBoxedMenu) {
  Scratch s({"MENU.EXE"});
  const RunResult r = s.Run("MENU.EXE", "");
  EXPECT_EQ(r.process.exitCode, 255);
  EXPECT_EQ(ScreenText(r, 3, 18, 1), "╔");
  EXPECT_EQ(ScreenText(r, 19, 62, 1), "╝");
  EXPECT_EQ(ScreenText(r, 4, 32, 19), "Varnel example menu");
  EXPECT_EQ(ScreenText(r, 7, 22, 37), "1   The clock: colours, date and time");
  EXPECT_EQ(ScreenText(r, 12, 22, 8), "Q   Quit");
  EXPECT_EQ(ScreenAttr(r, 3, 18), "1E");
  EXPECT_EQ(ScreenAttr(r, 7, 22), "1F");
}

TEST(Menu, WrongKeyBeepsAndWhereAmIShowsTheDrive) {
  Scratch s({"MENU.EXE"});
  const RunResult r = s.Run("MENU.EXE", "z4");
  EXPECT_EQ(r.process.exitCode, 255);  // the keys ran out in "Where am I"
  EXPECT_EQ(ScreenText(r, 4, 36, 10), "Where am I");
  EXPECT_EQ(ScreenText(r, 7, 22, 7), "Drive X");
  EXPECT_EQ(ScreenText(r, 9, 22, 2), "\\ ");
  EXPECT_EQ(ScreenText(r, 11, 22, 6), "Size: ");
}

// The menu runs the chosen example, shows its exit code and comes back.
TEST(Menu, RunsAnExampleAndReturns) {
  Scratch s({"MENU.EXE", "WORDS.EXE"});
  const RunResult r = s.Run("MENU.EXE", "2Hi\n\nkq");
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_TRUE(Contains(r.process.out, "Word: Hi\nIt has 2 characters.")) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "The program ended with exit code 0")) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "Goodbye from the Varnel menu.\n")) << r.process.out;
}

// An example that is not compiled yet is compiled with DRAVOK first.
TEST(Menu, CompilesAMissingExampleBeforeRunningIt) {
  Scratch s({"MENU.EXE"});
  CopyFile(std::string(VARNEL_SOURCE_DIR) + "/examples/CLOCK.VRL", s.dir.file("CLOCK.VRL"));
  std::map<std::string, std::string> env;
  env["PATH"] = std::string(VARNEL_BIN_DIR) + ":/usr/bin:/bin";
  const RunResult r = s.Run("MENU.EXE", "1Qkq", env);
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_TRUE(s.dir.exists("CLOCK.EXE"));
  EXPECT_TRUE(Contains(r.process.out, "Building CLOCK.EXE from CLOCK.VRL")) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "Today is Monday, 1990-03-05")) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "Goodbye from the Varnel menu.")) << r.process.out;
}

// PATHS records its changes in the master environment, which outlasts it.
TEST(Paths, PutsTheDirectoryFirstInThePathAndSetsThePrompt) {
  Scratch s({"PATHS.EXE"});
  std::map<std::string, std::string> env;
  env["PATH"] = "/usr/bin:/bin";
  env["VARNEL_MASTER_ENV"] = s.dir.file("master.env");
  const RunResult r = s.Run("PATHS.EXE", "", env, {"/opt/varnel"});
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_EQ(r.process.out,
            "VARNEL is now /opt/varnel\nIt now comes first in the search path.\n"
            "PROMPT is now $P$G for DOS; a Linux shell keeps its own prompt.\n");
  const std::string master = s.dir.read("master.env");
  EXPECT_TRUE(Contains(master, std::string("VARNEL=/opt/varnel\0", 19))) << master;
  // In the search path the name is a DOS name on drive X:, so it stands for
  // the folder below the drive's root.
  EXPECT_TRUE(Contains(master, "PATH=" + s.dir.path() + "/opt/varnel:/usr/bin:/bin" + std::string(1, '\0')))
      << master;
  EXPECT_TRUE(Contains(master, std::string("PROMPT=$P$G\0", 12))) << master;
}

TEST(Paths, WithoutAParameterUsesTheCurrentDirectoryAndKnowsAPathThatHasIt) {
  Scratch s({"PATHS.EXE"});
  std::map<std::string, std::string> env;
  env["PATH"] = s.dir.path() + ":/bin";
  const RunResult r = s.Run("PATHS.EXE", "", env);
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_EQ(r.process.out,
            "VARNEL is now X:\\\nIt is in the search path already.\n"
            "PROMPT is now $P$G for DOS; a Linux shell keeps its own prompt.\n");
}

// PATHS compares the directory with each element of the search path, whole
// and case-blind, wherever the element stands; a search path that cannot
// take the directory is left as it was, and the user is told the line that
// would do it. The scratch folder is drive X:, so /opt/varnel there is the
// host folder <scratch>/opt/varnel.
TEST(Paths, SeesTheDirectoryAnywhereInThePathAndNeverRecordsACutPath) {
  const struct {
    const char* what;
    const char* arg;
    std::string path;  // after <scratch>
    const char* says;
    bool recorded;
  } cases[] = {
      {"past the 79th character", "/opt/varnel", "/" + std::string(90, 'a') + ":<s>/opt/varnel:/bin",
       "It is in the search path already.", false},
      {"other case, final slash", "/OPT/Varnel/", "/usr/bin:<s>/opt/varnel", "It is in the search path already.",
       false},
      {"only a longer name holds it", "/opt/varnel", "<s>/opt/varnel2:/bin", "It now comes first in the search path.",
       true},
      {"only its cut end", "/opt/varnel", "/bin:/" + std::string(231, 'p') + ":<s>/opt/varnelzz",
       "The search path is too long to take it as well;", false},
      {"too long to take it", "/opt/varnel", "/bin:/" + std::string(250, 'p'),
       "The search path is too long to take it as well;\n"
       "it is left as it was. To put it first yourself, type:\n  export PATH=/opt/varnel:$PATH\n",
       false},
  };
  for (const auto& c : cases) {
    Scratch s({"PATHS.EXE"});
    std::string path = c.path;
    for (size_t at; (at = path.find("<s>")) != std::string::npos;) path.replace(at, 3, s.dir.path());
    std::map<std::string, std::string> env;
    env["PATH"] = path;
    env["VARNEL_MASTER_ENV"] = s.dir.file("master.env");
    const RunResult r = s.Run("PATHS.EXE", "", env, {c.arg});
    EXPECT_EQ(r.process.exitCode, 0) << c.what;
    EXPECT_TRUE(Contains(r.process.out, c.says)) << c.what << r.process.out;
    const std::string master = s.dir.read("master.env");
    EXPECT_EQ(Contains(master, std::string("\0PATH=", 6)), c.recorded) << c.what << master;
    if (c.recorded) {
      EXPECT_TRUE(Contains(master, ":" + path + std::string(1, '\0'))) << c.what << master;
    }
  }
}
