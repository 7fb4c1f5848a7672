// Compiled programs in a real terminal (tmux): colours, a box, CENTER,
// WRITEAT, READSTR editing, a function key read as two keys, and Ctrl-C
// with break checking on and off.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/runtime/runtime_harness.h"
#include "tests/support/tmux.h"

namespace {

std::string Line(const std::string& screen, int row) {
  size_t start = 0;
  for (int r = 1; r < row; r++) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return "";
    start++;
  }
  return screen.substr(start, screen.find('\n', start) - start);
}

TEST(Terminal, ScreenAndKeys) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string listing;
  std::string exe = CompileSource(dir,
                                  "VARIABLE S 20\n"
                                  "VARIABLE K1 1\n"
                                  "VARIABLE K2 1\n"
                                  "VARIABLE K3 1\n"
                                  "CLEAR\n"
                                  "COLOR 14 1\n"
                                  "WRITEAT 1 1 'yellow'\n"
                                  "NORMAL\n"
                                  "BOX2 10 5 30 10 7 1\n"
                                  "CENTER 'middle' 12\n"
                                  "WRITEAT 5 14 'at'\n"
                                  "GOTOXY 1 16\n"
                                  "WRITE 'name? '\n"
                                  "READSTR S\n"
                                  "WRITEAT 1 18 S\n"
                                  "GOTOXY 1 19\n"
                                  "WRITE 'key? '\n"
                                  "READKEY K1\n"
                                  "READKEY K2\n"
                                  "READKEY K3\n"
                                  "WRITEAT 1 20 K3\n"
                                  "WAIT 5\n"
                                  "HALT K2\n",
                                  &listing);
  ASSERT_FALSE(exe.empty()) << listing;
  TmuxTerminal t;
  ASSERT_TRUE(t.Start(exe, 80, 25, dir.path()));
  ASSERT_NE(t.WaitFor("name?").find("name?"), std::string::npos);
  t.Keys("abcd");
  t.Key("BSpace");
  t.Keys("X");
  t.Key("Enter");
  ASSERT_NE(t.WaitFor("key?").find("key?"), std::string::npos);
  t.Key("F1");
  t.Keys("z");
  EXPECT_EQ(t.ExitCode(), 59);  // F1's scan code, read as the second key
  std::string screen = t.Screen();
  EXPECT_EQ(Line(screen, 1).substr(0, 6), "yellow");
  EXPECT_EQ(Line(screen, 5), "         \u2554" + [] { std::string s; for (int i = 0; i < 19; i++) s += "\u2550"; return s; }() + "\u2557");
  EXPECT_EQ(Line(screen, 7).substr(0, 13), "         \u2551 ");
  EXPECT_EQ(Line(screen, 12), std::string(37, ' ') + "middle");
  EXPECT_EQ(Line(screen, 14), "    at");
  EXPECT_EQ(Line(screen, 18), "abcX");
  EXPECT_EQ(Line(screen, 20), "z");
  // PC yellow on blue: bright ANSI yellow (93) on blue (44).
  std::string coloured = Line(t.Screen(true), 1);
  EXPECT_TRUE(std::regex_search(coloured, std::regex("\x1b\\[[0-9;]*93[;m].*yellow"))) << coloured;
  EXPECT_TRUE(std::regex_search(coloured, std::regex("\x1b\\[[0-9;]*44[;m].*yellow"))) << coloured;
}

TEST(Terminal, CtrlCWithBreakCheckingOnAndOff) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    const char* source;
    int exitCode;
    const char* shown;
  };
  const Case cases[] = {
      {"on", "VARIABLE K 1\nWRITE 'ready'\nREADKEY K\nWRITE 'after'\n", 255, "ready^C"},
      {"off", "VARIABLE K 1\nBREAKOFF\nWRITE 'ready'\nREADKEY K\nHALT K\n", 3, "ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string listing;
    std::string exe = CompileSource(dir, c.source, &listing);
    ASSERT_FALSE(exe.empty()) << listing;
    TmuxTerminal t;
    ASSERT_TRUE(t.Start(exe, 80, 25, dir.path()));
    ASSERT_NE(t.WaitFor("ready").find("ready"), std::string::npos);
    t.Key("C-c");
    EXPECT_EQ(t.ExitCode(), c.exitCode);
    std::string screen = t.Screen();
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    EXPECT_EQ(screen.find("after"), std::string::npos) << screen;
  }
}

}  // namespace
