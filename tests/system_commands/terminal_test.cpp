// Runs in a real terminal (a tmux pane): a child that writes and reads a
// key between two of our own writes, the terminal taken back after a child,
// and Ctrl-C that ends a child but not the program.
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/tmux.h"
#include "tests/system_commands/system_command_fixture.h"

namespace {

// How long a step may take; the screens are searched with their scrollback.
constexpr std::chrono::seconds kWait(10);

// The rows of a screen with trailing blank rows removed.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows = ScreenRows(screen);
  while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
  return rows;
}

// A fixture whose terminal tests run a program from a script: the terminal
// cleared, the program run with the folder's bin first on PATH, its exit
// code shown as "exit=N", then the pane kept.
class TerminalSystemTest : public SystemCommandTest {
 protected:
  std::string ClearedShellRunning(const std::string& exe) {
    return Script("", "run.sh",
                  "cd '" + dir.path() +
                      "' || exit 1\n"
                      "clear\n"
                      "PATH='" +
                      dir.file("bin") + ":/usr/bin:/bin' '" + exe +
                      "'\n"
                      "echo \"exit=$?\"\n"
                      "sleep 30");
  }
};

TEST_F(TerminalSystemTest, AChildHasTheTerminalBetweenTwoOfOurWrites) {
  TmuxTerminal tmux;
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "no tmux";
  Script("bin", "askkey.com", "printf 'child asks: '; read line; echo \"child got $line\"");
  std::string exe = Compile("T", {"VARIABLE K 1", "WRITELIN 'first'", "ASKKEY", "WRITELIN 'second'",
                                  "READKEY K", "WRITELIN K"});
  ASSERT_TRUE(tmux.Start(ClearedShellRunning(exe)));
  tmux.WaitFor("child asks:", kWait, true);
  tmux.Keys("x");
  tmux.Key("Enter");
  tmux.WaitFor("second", kWait, true);
  tmux.Keys("k");  // one key, no Enter: the runtime has its raw mode back (echo, then WRITELIN)
  std::vector<std::string> rows = Rows(tmux.WaitFor("exit=", kWait, true));
  std::vector<std::string> want = {"first", "child asks: x", "child got x", "second",
                                   "kk",    "exit=0"};
  ASSERT_GE(rows.size(), want.size());
  std::vector<std::string> last(rows.end() - static_cast<long>(want.size()), rows.end());
  for (std::string& r : last) r.erase(r.find_last_not_of(' ') + 1);
  EXPECT_EQ(last, want);
}

TEST_F(TerminalSystemTest, TheTerminalIsTakenBackWholeAfterAChild) {
  TmuxTerminal tmux;
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "no tmux";
  // The child hides the cursor, sets a scrolling region, insert mode,
  // application cursor keys and keypad, and ends.
  Script("bin", "modes.com", "printf '\\033[?25l\\033[4h\\033[?1h\\033=\\033[5;10r'");
  std::string exe = Compile("T", {"VARIABLE K 1", "WRITEAT 1 1 'xxxxxxxx'", "MODES",
                                  "WRITEAT 1 1 'abc'", "GOTOXY 1 3", "WRITE 'ready'", "READKEY K"});
  ASSERT_TRUE(tmux.Start(ClearedShellRunning(exe)));
  const std::string kModes =
      "#{cursor_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} "
      "#{scroll_region_upper} #{scroll_region_lower}";
  std::string s = tmux.WaitFor("ready", kWait);
  // Written over, not pushed right by insert mode.
  EXPECT_EQ(Rows(s)[0], "abcxxxxx") << s;
  EXPECT_EQ(tmux.Format(kModes), "1 0 0 0 0 24") << "while the program goes on";
  tmux.Keys("k");
  tmux.WaitFor("exit=0", kWait);
  EXPECT_EQ(tmux.Format(kModes), "1 0 0 0 0 24") << "for the shell afterwards";
}

TEST_F(SystemCommandTest, CtrlCEndsTheChildButNotTheProgram) {
  TmuxTerminal tmux;
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "no tmux";
  Script("bin", "sleeper.com", "echo ready; exec sleep 30");
  std::string exe = Compile("T", {"SLEEPER", "WRITELIN ERRORLEVEL", "WRITELIN 'after'", "HALT 7"});
  // The program is the pane's only process, so Ctrl-C reaches just it and
  // its child; the pane stays when it has ended.
  std::string wrapper = Script("", "run.sh",
                               "cd '" + dir.path() +
                                   "' || exit 1\n"
                                   "PATH='" +
                                   dir.file("bin") + ":/usr/bin:/bin' exec '" + exe + "'");
  ASSERT_TRUE(tmux.Start(wrapper));
  tmux.WaitFor("ready", kWait, true);
  tmux.Key("C-c");
  std::string s = tmux.WaitFor("after", kWait, true);
  EXPECT_NE(s.find("ready\n^C256\nafter"), std::string::npos) << s;
  EXPECT_EQ(tmux.ExitCode(), 7) << "the program went on to its HALT";
}

}  // namespace
