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

namespace {

bool HaveTmux() { return system("command -v tmux >/dev/null 2>&1") == 0; }

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    server_ = "varnel-screen-" + std::to_string(getpid());
  }
  void TearDown() override {
    if (!server_.empty()) Tmux("kill-server");
  }

  std::string Tmux(const std::string& args) {
    std::string cmd = "tmux -L " + server_ + " " + args + " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  // Starts a shell script in a fresh 80x25 terminal.
  void Start(const std::string& script) {
    dir_.write("run.sh", script, 0755);
    Tmux("-f /dev/null new-session -d -x 80 -y 25 -s t " + dir_.file("run.sh"));
    Tmux("set-option -t t remain-on-exit on");
  }

  // Waits up to ten seconds for a file the script writes.
  bool WaitFor(const std::string& name) {
    for (int i = 0; i < 200; i++) {
      if (dir_.exists(name)) {
        usleep(50 * 1000);
        return true;
      }
      usleep(50 * 1000);
    }
    return false;
  }

  std::string Probe() const { return SCREEN_PROBE; }

  TempDir dir_;
  std::string server_;
};

TEST_F(TerminalTest, NormalEndRestoresSettingsAndDrawsColours) {
  std::string d = dir_.path();
  Start("#!/bin/sh\nstty -g > " + d + "/before\nprintf 'one\\ntwo\\nthree\\n'\n" + Probe() +
        " pos a:1E 'w:blue' a:07 'w: plain' 'a:9F' 'w:!' a:07 'w:\\r\\n\\x01\\xC9' win:1,7,80,25 key:2 2>" + d +
        "/err\necho $? > " + d + "/rc.tmp\nstty -g > " + d + "/after\nmv " + d + "/rc.tmp " + d +
        "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitFor("err"));
  usleep(300 * 1000);
  Tmux("send-keys -t t F1");
  ASSERT_TRUE(WaitFor("rc"));
  EXPECT_EQ(dir_.read("rc"), "0\n");
  EXPECT_EQ(dir_.read("before"), dir_.read("after"));
  // The cursor was read from the terminal at start: below the three lines.
  EXPECT_EQ(dir_.read("err"), "@4,1\n");
  std::string screen = Tmux("capture-pane -p -e -t t");
  // 1Eh: bright yellow (PC brown + intensity) on blue; 9Fh blinks.
  EXPECT_NE(screen.find("\x1b[93m\x1b[44mblue"), std::string::npos) << screen;
  // 07h, the starting attribute, is the terminal's own colours.
  EXPECT_NE(screen.find("\x1b[39m\x1b[49m plain"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\x1b[5m"), std::string::npos) << screen;
  EXPECT_NE(screen.find("☺╔"), std::string::npos) << screen;
  EXPECT_NE(screen.find("<0>"), std::string::npos);
  EXPECT_NE(screen.find("<59>"), std::string::npos);
  EXPECT_EQ(Tmux("display-message -p -t t '#{cursor_flag} #{scroll_region_upper} #{scroll_region_lower}'"),
            "1 0 24\n");
}

TEST_F(TerminalTest, TerminationSignalRestoresTheTerminal) {
  std::string d = dir_.path();
  Start("#!/bin/sh\nstty -g > " + d + "/before\nsh -c 'echo $$ > " + d + "/pid.tmp; mv " + d + "/pid.tmp " + d +
        "/pid; exec " + Probe() + " a:4E win:1,3,80,20 w:waiting key:1'\necho $? > " + d + "/rc.tmp\nstty -g > " +
        d + "/after\nmv " + d + "/rc.tmp " + d + "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitFor("pid"));
  usleep(400 * 1000);
  pid_t pid = static_cast<pid_t>(atoi(dir_.read("pid").c_str()));
  ASSERT_GT(pid, 1);
  kill(pid, SIGTERM);
  ASSERT_TRUE(WaitFor("rc"));
  EXPECT_EQ(dir_.read("rc"), "143\n");  // died of SIGTERM
  EXPECT_EQ(dir_.read("before"), dir_.read("after"));
  EXPECT_EQ(Tmux("display-message -p -t t '#{cursor_flag} #{scroll_region_upper} #{scroll_region_lower}'"),
            "1 0 24\n");
}

TEST_F(TerminalTest, StopLeavesRawModeAndContinueTakesItBack) {
  // The script's shell runs the program as a job, so that a stop really
  // stops it and "fg" goes on with it.
  std::string d = dir_.path();
  Start("#!/bin/bash\nset -m\nstty -g > " + d + "/before\nsh -c 'echo $$ > " + d + "/pid.tmp; mv " + d +
        "/pid.tmp " + d + "/pid; exec " + Probe() + " w:waiting key:1'\necho $? > " + d +
        "/stopped\nstty -g > " + d + "/during\nfg\necho $? > " + d + "/rc.tmp\nstty -g > " + d +
        "/after\nmv " + d + "/rc.tmp " + d + "/rc\nsleep 30\n");
  if (system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  ASSERT_TRUE(WaitFor("pid"));
  usleep(400 * 1000);
  pid_t pid = static_cast<pid_t>(atoi(dir_.read("pid").c_str()));
  ASSERT_GT(pid, 1);
  kill(pid, SIGTSTP);
  ASSERT_TRUE(WaitFor("during"));
  EXPECT_EQ(dir_.read("stopped"), "148\n");  // stopped by SIGTSTP
  std::string before = dir_.read("before");
  EXPECT_EQ(dir_.read("during"), before);  // the terminal was given back
  usleep(500 * 1000);                       // "fg": going on, raw again
  Tmux("send-keys -t t x");
  ASSERT_TRUE(WaitFor("rc"));
  EXPECT_EQ(dir_.read("rc"), "0\n");
  EXPECT_EQ(dir_.read("after"), before);
  EXPECT_NE(Tmux("capture-pane -p -t t").find("<120>"), std::string::npos);
}

TEST_F(TerminalTest, NoColorSendsNoColours) {
  std::string d = dir_.path();
  Start("#!/bin/sh\nNO_COLOR=1 " + Probe() + " a:1E w:blue 'a:9F' 'w:!'\necho $? > " + d + "/rc\nsleep 30\n");
  ASSERT_TRUE(WaitFor("rc"));
  std::string screen = Tmux("capture-pane -p -e -t t");
  EXPECT_NE(screen.find("blue!"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\x1b["), std::string::npos) << screen;
}

TEST_F(TerminalTest, EscAloneAndCtrlCInRawMode) {
  std::string d = dir_.path();
  Start("#!/bin/sh\n" + Probe() + " w:go key:2 2>" + d + "/err\necho $? > " + d + "/rc\nsleep 30\n");
  usleep(500 * 1000);
  Tmux("send-keys -t t Escape");
  usleep(300 * 1000);
  Tmux("send-keys -t t C-c");
  ASSERT_TRUE(WaitFor("rc"));
  EXPECT_EQ(dir_.read("rc"), "255\n");
  std::string screen = Tmux("capture-pane -p -t t");
  EXPECT_NE(screen.find("go<27>\n^C"), std::string::npos) << screen;
}

}  // namespace
