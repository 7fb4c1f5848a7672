// Every way out of a compiled program gives the terminal back as it was:
// the same `stty -g` settings, the terminal's own colours, no scrolling
// region and a visible cursor. Run in a real terminal (a tmux pane).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/hardening/hardening_support.h"
#include "tests/support/tmux.h"

namespace {

bool WaitForFile(const TempDir& d, const std::string& name) {
  for (int i = 0; i < 150; i++) {
    if (d.exists(name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Whether the cell at `pos` of a capture with escape sequences has the
// default colours and no other attribute: the SGR sequences of its line
// are followed up to it.
bool PlainAt(const std::string& screen, size_t pos) {
  size_t start = screen.rfind('\n', pos);
  start = start == std::string::npos ? 0 : start + 1;
  bool fg = false, bg = false, other = false;
  for (size_t i = start; i < pos; i++) {
    if (screen.compare(i, 2, "\033[") != 0) continue;
    size_t end = screen.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
    if (end == std::string::npos || end > pos) break;
    if (screen[end] == 'm') {
      std::string params = screen.substr(i + 2, end - i - 2);
      size_t p = 0;
      do {
        size_t semi = params.find(';', p);
        int v = std::atoi(params.substr(p, semi - p).c_str());
        if (v == 0) fg = bg = other = false;
        else if (v == 39) fg = false;
        else if (v == 49) bg = false;
        else if ((v >= 30 && v <= 38) || (v >= 90 && v <= 97)) fg = true;
        else if ((v >= 40 && v <= 48) || (v >= 100 && v <= 107)) bg = true;
        else if (v >= 21 && v <= 29) other = false;
        else other = true;
        if (v == 38 || v == 48) break;  // extended colour: the rest are its arguments
        p = semi == std::string::npos ? std::string::npos : semi + 1;
      } while (p != std::string::npos);
    }
    i = end;
  }
  return !fg && !bg && !other;
}

struct WayOut {
  const char* name;
  std::vector<std::string> source;
  std::string args;    // command-line words of the program
  std::string action;  // what the test does once the program waits: "" none,
                       // "keys:<tmux key>" or "signal:<name>"
  int exitCode;        // as the shell sees it
};

TEST(TerminalRestore, EveryWayOutGivesTheTerminalBack) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "no tmux";
  // Colours, a window with a scrolling region for the compiler-like
  // programs, and a wait for a key where the test acts.
  const std::vector<std::string> waiting = {"VARIABLE K 1", "COLOR 14 1", "CLEAR 14 1",
                                            "WRITELIN \"waiting\"", "READKEY K", "HALT 0"};
  const std::string many = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17";
  const WayOut cases[] = {
      {"HALT", {"COLOR 14 1", "CLEAR 14 1", "BLINK", "WRITELIN \"bye\"", "HALT 3"}, "", "", 3},
      {"run-time error", {"COLOR 14 1", "WRITELIN \"bye\"", "HALT 0"}, many, "", 254},
      {"Ctrl-Break", waiting, "", "keys:C-c", 255},
      {"BOOT", {"COLOR 12 2", "CLEAR 12 2", "WRITELIN \"bye\"", "BOOT"}, "", "", 0},
      {"SIGTERM", waiting, "", "signal:TERM", 128 + 15},
      {"SIGHUP", waiting, "", "signal:HUP", 128 + 1},
      {"SIGALRM", waiting, "", "signal:ALRM", 128 + 14},
      {"SIGUSR1", waiting, "", "signal:USR1", 128 + 10},
      {"fatal signal", waiting, "", "signal:SEGV", 128 + 11},
      {"a child in a mode of its own",
       {"COLOR 14 1", "WRITELIN \"before\"", "rudechld", "WRITELIN \"after\"", "HALT 2"}, "", "", 2},
  };
  for (const WayOut& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxTerminal tmux;
    TempDir d;
    std::string exe = CompileProgram(d, "PROG", c.source);
    ASSERT_FALSE(exe.empty());
    // The child: raw mode without echo, a hidden cursor, a scrolling
    // region and a red background, all left behind.
    d.write("rudechld.com",
            "#!/bin/sh\nstty raw -echo\nprintf '\\033[?25l\\033[5;10r\\033[41mrude'\n", 0755);
    std::string script =
        "cd " + Quote(d.path()) + " || exit 1\n"
        "stty -g > before\n"
        "PATH=" + Quote(d.path()) + ":/usr/bin:/bin; export PATH\n"
        // A sanitizer build leaves the fatal signals to the sanitizer's own
        // report unless told not to handle them.
        "ASAN_OPTIONS=handle_segv=0:${ASAN_OPTIONS:-}; export ASAN_OPTIONS\n"
        "sh -c 'echo $$ > pid.tmp; mv pid.tmp pid; exec ./PROG.EXE " + c.args + "'\n"
        "echo \"exit=$?\" > status\n"
        "stty -g > after\n"
        "printf 'MARK'\n"
        "touch finished\n"
        "sleep 60\n";
    d.write("run.sh", script, 0755);
    ASSERT_TRUE(tmux.Start(std::vector<std::string>{"/bin/sh", d.file("run.sh")}));
    ASSERT_TRUE(WaitForFile(d, "pid"));
    if (!c.action.empty()) {
      tmux.WaitFor("waiting");  // the program waits for its key
      std::string pid = Trim(d.read("pid"));
      if (c.action.rfind("keys:", 0) == 0) {
        tmux.Key(c.action.substr(5));
      } else {
        Shell("kill -" + c.action.substr(7) + " " + pid, d.path());
      }
    }
    ASSERT_TRUE(WaitForFile(d, "finished")) << tmux.Screen(true, true);
    EXPECT_EQ(Trim(d.read("status")), "exit=" + std::to_string(c.exitCode));
    EXPECT_EQ(d.read("after"), d.read("before"));
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
    EXPECT_EQ(tmux.Format("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
    // MARK was written after the program, so it must stand in the
    // terminal's own colours and no other attribute.
    std::string screen = tmux.Screen(true, true);
    size_t mark = screen.find("MARK");
    ASSERT_NE(mark, std::string::npos) << screen;
    EXPECT_TRUE(PlainAt(screen, mark)) << screen;
  }
}

}  // namespace
