// One compiler run in a real terminal (a tmux pane of 80 x 25): the banner
// stands on row 1, the progress line on row 2, and everything else scrolls
// in the window below.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/compiler/compiler_fixture.h"
#include "tests/support/tmux.h"

namespace {

std::vector<std::string> Rows(const std::string& pane) {
  std::vector<std::string> rows;
  std::istringstream in(pane);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

TEST(TerminalRun, BannerProgressLineAndScrollingWindow) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("ZORVIK.MDL", StandInModel());
  std::string source;
  for (int i = 0; i < 30; i++) source += "PROG" + std::to_string(i) + "\r\n";  // 30 notices scroll
  dir.write("prog.vrl", source);
  TmuxTerminal tmux;
  ASSERT_TRUE(tmux.Start({DravokPath(), "prog"}, 80, 25, dir.path()));
  std::string pane = tmux.WaitFor("needs no other file");
  ASSERT_NE(pane.find("needs no other file"), std::string::npos) << pane;
  std::vector<std::string> rows = Rows(pane);
  ASSERT_GE(rows.size(), 25u) << pane;
  EXPECT_EQ(rows[0], "Varnel Ver 1.4b");
  EXPECT_EQ(rows[1], "  30 source records read Pass 2...");
  // The window scrolled: the first notices are gone, the summary is there.
  EXPECT_EQ(pane.find("Building PROG.EXE"), std::string::npos) << pane;
  EXPECT_NE(pane.find("External command > 30 PROG29"), std::string::npos) << pane;
  EXPECT_NE(pane.find("31 commands, 188 bytes"), std::string::npos) << pane;
  EXPECT_TRUE(dir.exists("PROG.EXE"));
}

// In a terminal in raw mode Ctrl-C, Ctrl-\\ and Ctrl-Z arrive as keys; each
// leaves every question at once with exit code 255, and the old executable
// stays.
TEST(TerminalRun, ControlKeysLeaveEveryQuestion) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    std::vector<std::string> args;
    std::string question;
    std::string typed;  // before the key
    const char* key;
  } cases[] = {
      {{}, "Enter source file name :", "pro", "C-c"},
      {{}, "Enter source file name :", "", "C-\\"},
      {{}, "Enter source file name :", "", "C-z"},
      {{"?"}, "Enter source file name :", "", "C-c"},
      {{"prog"}, "Overwrite ? [Y/N]", "", "C-c"},
      {{"prog"}, "Overwrite ? [Y/N]", "", "C-z"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZORVIK.MDL", StandInModel());
    dir.write("prog.vrl", "WRITELIN 'x'\r\n");
    dir.write("PROG.EXE", "old");
    std::vector<std::string> argv = {DravokPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TmuxTerminal tmux;
    ASSERT_TRUE(tmux.Start(argv, 80, 25, dir.path()));
    tmux.WaitFor(c.question);
    if (!c.typed.empty()) tmux.Keys(c.typed);
    tmux.Key(c.key);
    EXPECT_EQ(tmux.ExitCode(), 255) << c.key << " at " << c.question << "\n" << tmux.Screen();
    EXPECT_EQ(dir.read("PROG.EXE"), "old") << c.key;
    EXPECT_FALSE(dir.exists("QELVIN.ERR")) << c.key;
  }
}

}  // namespace
