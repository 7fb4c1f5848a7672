// Terminal mode in a real terminal (a private tmux server): the terminal's
// settings come back unchanged on a normal end and after SIGTERM, colours
// and the cursor are drawn, the cursor position is read at start, and
// keys arrive decoded.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/tmux.h"

namespace {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Starts a shell script in a fresh 80x25 terminal.
  void Start(const std::string& script) {
    dir_.write("run.sh", script, 0755);
    ASSERT_TRUE(tmux_.Start(dir_.file("run.sh")));
  }

  // Waits up to ten seconds for a file the script writes.
  bool WaitForFile(const std::string& name) {
    for (int i = 0; i < 200; i++) {
      if (dir_.exists(name)) {
        usleep(50 * 1000);
        return true;
      }
      usleep(50 * 1000);
    }
    return false;
  }

  // Waits up to ten seconds for the terminal's settings to differ from
  // `settings` (as "stty -g" writes them): the program has taken it again.
  bool WaitForSettingsOtherThan(const std::string& settings) {
    ProcessSpec stty;
    stty.program = "/bin/stty";
    stty.args = {"-g", "-F", tmux_.Format("#{pane_tty}")};
    for (int i = 0; i < 200; i++) {
      ProcessResult r = RunProcess(stty);
      if (r.exitCode == 0 && r.out != settings) return true;
      usleep(50 * 1000);
    }
    return false;
  }

  std::string Probe() const { return SCREEN_PROBE; }

  TempDir dir_;
  TmuxTerminal tmux_;
};

TEST_F(TerminalTest, NormalEndRestoresSettingsAndDrawsColours) {
  std::string d = dir_.path();
  Start("#!/bin/sh\nstty -g > " + d + "/before\nprintf 'one\\ntwo\\nthree\\n'\n" + Probe() +
        " pos a:1E 'w:blue' a:07 'w: plain' 'a:9F' 'w:!' a:07 'w:\\r\\n\\x01\\xC9' win:1,7,80,25 "
        "key:2 2>" +
        d + "/err\necho $? > " + d + "/rc.tmp\nstty -g > " + d + "/after\nmv " + d + "/rc.tmp " +
        d + "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitForFile("err"));
  tmux_.WaitFor("\u263a\u2554");  // the last write before the key reads
  tmux_.Key("F1");
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(dir_.read("rc"), "0\n");
  EXPECT_EQ(dir_.read("before"), dir_.read("after"));
  // The cursor was read from the terminal at start: below the three lines.
  EXPECT_EQ(dir_.read("err"), "@4,1\n");
  std::string screen = tmux_.Screen(true);
  // 1Eh: bright yellow (PC brown + intensity) on blue; 9Fh blinks.
  EXPECT_NE(screen.find("\x1b[93m\x1b[44mblue"), std::string::npos) << screen;
  // 07h, the starting attribute, is the terminal's own colours.
  EXPECT_NE(screen.find("\x1b[39m\x1b[49m plain"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\x1b[5m"), std::string::npos) << screen;
  EXPECT_NE(screen.find("☺╔"), std::string::npos) << screen;
  EXPECT_NE(screen.find("<0>"), std::string::npos);
  EXPECT_NE(screen.find("<59>"), std::string::npos);
  EXPECT_EQ(tmux_.Format("#{cursor_flag} #{scroll_region_upper} #{scroll_region_lower}"), "1 0 24");
}

TEST_F(TerminalTest, TerminationSignalRestoresTheTerminal) {
  std::string d = dir_.path();
  Start("#!/bin/sh\nstty -g > " + d + "/before\nsh -c 'echo $$ > " + d + "/pid.tmp; mv " + d +
        "/pid.tmp " + d + "/pid; exec " + Probe() +
        " a:4E win:1,3,80,20 w:waiting key:1'\necho $? > " + d + "/rc.tmp\nstty -g > " + d +
        "/after\nmv " + d + "/rc.tmp " + d + "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitForFile("pid"));
  tmux_.WaitFor("waiting");
  pid_t pid = static_cast<pid_t>(atoi(dir_.read("pid").c_str()));
  ASSERT_GT(pid, 1);
  kill(pid, SIGTERM);
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(dir_.read("rc"), "143\n");  // died of SIGTERM
  EXPECT_EQ(dir_.read("before"), dir_.read("after"));
  EXPECT_EQ(tmux_.Format("#{cursor_flag} #{scroll_region_upper} #{scroll_region_lower}"), "1 0 24");
}

TEST_F(TerminalTest, StopLeavesRawModeAndContinueTakesItBack) {
  // The script's shell runs the program as a job, so that a stop really
  // stops it and "fg" goes on with it.
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
  std::string d = dir_.path();
  Start("#!/bin/bash\nset -m\nstty -g > " + d + "/before\nsh -c 'echo $$ > " + d + "/pid.tmp; mv " +
        d + "/pid.tmp " + d + "/pid; exec " + Probe() + " w:waiting key:1'\necho $? > " + d +
        "/stopped\nstty -g > " + d + "/during\nfg\necho $? > " + d + "/rc.tmp\nstty -g > " + d +
        "/after\nmv " + d + "/rc.tmp " + d + "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitForFile("pid"));
  tmux_.WaitFor("waiting");
  pid_t pid = static_cast<pid_t>(atoi(dir_.read("pid").c_str()));
  ASSERT_GT(pid, 1);
  kill(pid, SIGTSTP);
  ASSERT_TRUE(WaitForFile("during"));
  EXPECT_EQ(dir_.read("stopped"), "148\n");  // stopped by SIGTSTP
  std::string before = dir_.read("before");
  EXPECT_EQ(dir_.read("during"), before);         // the terminal was given back
  ASSERT_TRUE(WaitForSettingsOtherThan(before));  // "fg": going on, raw again
  tmux_.Keys("x");
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(dir_.read("rc"), "0\n");
  EXPECT_EQ(dir_.read("after"), before);
  EXPECT_NE(tmux_.Screen().find("<120>"), std::string::npos);
}

TEST_F(TerminalTest, NoColorSendsNoColours) {
  std::string d = dir_.path();
  Start("#!/bin/sh\nNO_COLOR=1 " + Probe() + " a:1E w:blue 'a:9F' 'w:!'\necho $? > " + d +
        "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitForFile("rc"));
  std::string screen = tmux_.Screen(true);
  EXPECT_NE(screen.find("blue!"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\x1b["), std::string::npos) << screen;
}

TEST_F(TerminalTest, EscAloneAndCtrlCInRawMode) {
  std::string d = dir_.path();
  Start("#!/bin/sh\n" + Probe() + " w:go key:2 2>" + d + "/err\necho $? > " + d +
        "/rc\nsleep 30\n");
  tmux_.WaitFor("go");
  tmux_.Key("Escape");
  tmux_.WaitFor("<27>");  // Escape alone, decoded before the next key comes
  tmux_.Key("C-c");
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(dir_.read("rc"), "255\n");
  std::string screen = tmux_.Screen();
  EXPECT_NE(screen.find("go<27>\n^C"), std::string::npos) << screen;
}

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(TerminalReset, IsSentOnceOnEveryWayOut) {
  // Seen on a pseudo-terminal, which shows every byte the program sends:
  // the reset (its cursor-shown part stands for it) comes once at the end.
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    std::string typed;  // sent once the program is ready
    int exitCode;
  };
  const Case cases[] = {
      {"normal end", {"w:ready", "exit:0"}, "", 0},
      {"Ctrl-C at a key read", {"w:ready", "key:1"}, "\x03", 255},
      {"SIGTERM", {"w:ready", "key:1"}, "", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {SCREEN_PROBE};
    argv.insert(argv.end(), c.actions.begin(), c.actions.end());
    FakeTerminal t(argv);
    ASSERT_TRUE(t.Ok());
    ASSERT_TRUE(t.WaitFor("\x1b[6n\x1b[c"));
    t.Answer("\x1b[3;1R\x1b[?1;2c");
    ASSERT_TRUE(t.WaitFor("ready")) << t.Output();
    if (!c.typed.empty()) t.Type(c.typed);
    if (c.exitCode == 128 + SIGTERM) kill(t.Pid(), SIGTERM);
    EXPECT_EQ(t.Finish(), c.exitCode);
    std::string out = t.Output();
    EXPECT_EQ(Count(out, "\x1b[?25h"), 1) << out;
    // And it is the last thing sent.
    EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("ready")) << out;
  }
}

}  // namespace
