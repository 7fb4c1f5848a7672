// Compiled programs in a real terminal (tmux): colours, a box, CENTER,
// WRITEAT, READSTR editing, a function key read as two keys, Ctrl-C with
// break checking on and off and in loops that never read, the 80 x 25
// screen in terminals of other sizes; and on a pseudo-terminal that goes
// away.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "tests/runtime/runtime_harness.h"
#include "tests/support/pty.h"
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
  EXPECT_EQ(
      Line(screen, 5), "         \u2554" + [] {
        std::string s;
        for (int i = 0; i < 19; i++) s += "\u2550";
        return s;
      }() + "\u2557");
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

TEST(Terminal, CtrlCEndsLoopsThatNeverRead) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    const char* source;
    bool signal;  // SIGINT to the program instead of a typed Ctrl-C
    int exitCode;
  };
  // Each loop goes on until the file "go" exists; the program then reads a
  // key and ends with its code.
  const char* kTail = "LABEL OUT\nREADKEY K\nHALT K\n";
  const Case cases[] = {
      // The dots go on one place, so that "ready" never scrolls away.
      {"writing", "WRITE 'ready'\nLABEL L\nGOTOXY 1 3\nWRITE '.'\n?FILEEXI 'go' OUT\nGOTO L\n",
       false, 255},
      {"waiting", "WRITE 'ready'\nLABEL L\nWAIT 1\n?FILEEXI 'go' OUT\nGOTO L\n", false, 255},
      {"beeping", "WRITE 'ready'\nLABEL L\nBEEP 440 1\n?FILEEXI 'go' OUT\nGOTO L\n", false, 255},
      {"only jumping", "WRITE 'ready'\nLABEL L\nGOTO L\n", false, 255},
      {"only jumping, SIGINT", "WRITE 'ready'\nLABEL L\nGOTO L\n", true, 255},
      // With break checking off the typed Ctrl-C is a key like any other.
      {"break checking off", "BREAKOFF\nWRITE 'ready'\nLABEL L\n?FILEEXI 'go' OUT\nGOTO L\n", false,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string listing;
    std::string exe =
        CompileSource(dir, std::string("VARIABLE K 1\n") + c.source + kTail, &listing);
    ASSERT_FALSE(exe.empty()) << listing;
    TmuxTerminal t;
    ASSERT_TRUE(t.Start(exe, 80, 25, dir.path()));
    ASSERT_NE(t.WaitFor("ready").find("ready"), std::string::npos);
    if (c.signal) {
      kill(static_cast<pid_t>(atoi(t.Format("#{pane_pid}").c_str())), SIGINT);
    } else {
      t.Key("C-c");
    }
    if (c.exitCode != 255) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      dir.write("go", "");
    }
    EXPECT_EQ(t.ExitCode(), c.exitCode);
    if (c.exitCode == 255) {
      std::string screen = t.Screen();
      EXPECT_NE(screen.find("^C"), std::string::npos) << screen;
    }
  }
}

// A break that comes during a pause ends the program at the next console
// write, once that write is on the screen.
TEST(Terminal, BreakDuringAWaitEndsAfterTheNextWrite) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  for (bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGINT" : "typed Ctrl-C");
    TempDir dir;
    std::string listing;
    std::string exe = CompileSource(
        dir, "CLEAR\nWRITE 'a'\nWAIT 15\nWRITE 'b'\nWRITE 'c'\n", &listing);
    ASSERT_FALSE(exe.empty()) << listing;
    TmuxTerminal t;
    ASSERT_TRUE(t.Start(exe, 80, 25, dir.path()));
    ASSERT_NE(t.WaitFor("a").find("a"), std::string::npos);
    if (signal) {
      kill(static_cast<pid_t>(atoi(t.Format("#{pane_pid}").c_str())), SIGINT);
    } else {
      t.Key("C-c");
    }
    EXPECT_EQ(t.ExitCode(), 255);
    std::vector<std::string> rows = ScreenRows(t.Screen());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "ab^C");
  }
}

TEST(Terminal, KeysTypedDuringAWriteLoopStayForTheKeyRead) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string listing;
  std::string exe = CompileSource(dir,
                                  "VARIABLE K 1\nWRITE 'ready'\nLABEL L\nGOTOXY 1 3\nWRITE '.'\n"
                                  "?FILEEXI 'go' OUT\nGOTO L\nLABEL OUT\nREADKEY K\nHALT K\n",
                                  &listing);
  ASSERT_FALSE(exe.empty()) << listing;
  TmuxTerminal t;
  ASSERT_TRUE(t.Start(exe, 80, 25, dir.path()));
  t.WaitFor("ready");
  t.Keys("a");
  std::this_thread::sleep_for(
      std::chrono::milliseconds(300));  // the loop looks at the keys meanwhile
  dir.write("go", "");
  EXPECT_EQ(t.ExitCode(), 'a');
}

TEST(Terminal, AProgramWhoseTerminalIsGoneEnds) {
  // SIGHUP blocked, as for a program that ignores it: the loop must find
  // out by itself that its terminal has gone.
  TempDir dir;
  std::string listing;
  std::string exe = CompileSource(dir, "WRITE 'ready'\nLABEL L\nGOTO L\n", &listing);
  ASSERT_FALSE(exe.empty()) << listing;
  FakeTerminal::Options o;
  o.blockHangUp = true;
  FakeTerminal t({exe}, o);
  ASSERT_TRUE(t.Ok());
  ASSERT_TRUE(t.WaitFor("ready")) << t.Output();
  t.Close();
  EXPECT_EQ(t.Finish(), 129);
}

TEST(Terminal, TheScreenIs80By25InTerminalsOfOtherSizes) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  // A frame over the whole 80 x 25 screen, text centred in it, and the
  // shell's lines above the program.
  const char* source =
      "CLEAR\n"
      "BOX1 1 1 80 25 7\n"
      "CENTER 'middle' 13\n"
      "WRITEAT 75 2 '0123456789'\n"
      "GOTOXY 2 3\n"
      "WRITE 'done'\n"
      "WAIT 1\n";
  struct Case {
    const char* name;
    int cols, rows;
    const char* screenVar;  // VARNEL_SCREEN, or nullptr
    int screenTop;          // the terminal row of the screen's first row
    int topWidth;           // frame characters shown on its top row
    int frameBottom;        // the terminal row of the frame's bottom, 0: not shown
    const char* cutText;    // what shows of the text at column 75 of row 2
    const char* row3Start;  // what row 3 shows in column 1
  };
  const Case cases[] = {
      // The shell's two lines stay above the screen where there is room.
      // On an 80-column screen the text goes on at the start of row 3; on
      // a 50-column one the frame's 80 columns run on into the next row,
      // and its inside blanks the left side of row 3.
      {"taller and wider", 120, 40, nullptr, 3, 80, 27, "012345", "6"},
      {"smaller", 60, 18, nullptr, 1, 60, 0, "", "6"},
      {"auto", 100, 30, "auto", 1, 80, 25, "0123456789", "\u2502"},
      {"given size", 100, 40, "50x10", 3, 50, 0, "", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string listing;
    std::string exe = CompileSource(dir, source, &listing);
    ASSERT_FALSE(exe.empty()) << listing;
    std::string script = "#!/bin/sh\nprintf 'above one\\nabove two\\n'\n";
    if (c.screenVar != nullptr) script += std::string("VARNEL_SCREEN=") + c.screenVar + " ";
    script += "'" + exe + "'\nsleep 30\n";
    dir.write("run.sh", script, 0755);
    TmuxTerminal t;
    ASSERT_TRUE(t.Start(dir.file("run.sh"), c.cols, c.rows, dir.path()));
    t.WaitFor("done");
    std::vector<std::string> rows = ScreenRows(t.Screen());
    ASSERT_GE(static_cast<int>(rows.size()), c.rows);
    if (c.screenTop == 3) {
      EXPECT_EQ(rows[0], "above one");
      EXPECT_EQ(rows[1], "above two");
    }
    const std::string& top = rows[static_cast<size_t>(c.screenTop - 1)];
    std::string frameTop = "\u250C";
    for (int i = 2; i < c.topWidth; i++) frameTop += "\u2500";
    frameTop += c.topWidth == 80 ? "\u2510" : "\u2500";
    EXPECT_EQ(top, frameTop);
    // The cursor at 2, 3 wrote "done" after what column 1 shows.
    const std::string third = std::string(c.row3Start) + "done";
    EXPECT_EQ(rows[static_cast<size_t>(c.screenTop + 1)].substr(0, third.size()), third);
    // The text at column 75 of row 2 shows up to the screen's or the
    // terminal's right edge, whichever comes first; what passes the
    // screen's edge goes on at the start of row 3.
    std::string second = rows[static_cast<size_t>(c.screenTop)];
    second.erase(second.find_last_not_of(' ') + 1);
    std::string cut = c.cutText;
    EXPECT_EQ(second, cut.empty() ? "\u2502" : "\u2502" + std::string(73, ' ') + cut);
    if (c.frameBottom != 0) {
      EXPECT_EQ(rows[static_cast<size_t>(c.frameBottom - 1)].substr(0, 3), "\u2514");
    } else {
      for (const std::string& r : rows) EXPECT_EQ(r.find("\u2514"), std::string::npos) << r;
    }
  }
}

TEST(Terminal, LinesFollowOneAnotherBelowTheShellsOutput) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    int rows;
    int lines;        // lines the program writes
    bool pipedInput;  // echo x | PROG
  };
  const Case cases[] = {
      {"a few lines", 25, 3, false},
      {"standard input a pipe", 25, 3, true},
      {"more lines than the screen in a taller terminal", 40, 60, false},
      {"more lines than the terminal in a smaller one", 18, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string source =
        "VARIABLE N 3\nVARIABLE L 200\nLABEL L\nCONCAT L 'x'\nLENGTH N L\n"
        "WRITELIN N\nCOMPARE N " +
        std::to_string(c.lines) + " E L E\nLABEL E\n";
    std::string listing;
    std::string exe = CompileSource(dir, source, &listing);
    ASSERT_FALSE(exe.empty()) << listing;
    dir.write("run.sh",
              std::string("#!/bin/sh\nprintf 'above one\\nabove two\\n'\n") +
                  (c.pipedInput ? "echo x | " : "") + "'" + exe + "'\necho end\nsleep 30\n",
              0755);
    TmuxTerminal t;
    ASSERT_TRUE(t.Start(dir.file("run.sh"), 80, c.rows, dir.path()));
    std::vector<std::string> rows = ScreenRows(t.WaitFor("end", std::chrono::seconds(30), true));
    std::vector<std::string> want = {"above one", "above two"};
    for (int i = 1; i <= c.lines; i++) want.push_back(std::to_string(i));
    want.push_back("end");
    for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    ASSERT_GE(rows.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(rows.end() - static_cast<long>(want.size()), rows.end()),
              want);
  }
}

TEST(Terminal, MenuLooksRightInLargeAndSmallTerminals) {
  if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    int cols, rows;
  };
  for (const Case& c : {Case{120, 40}, Case{60, 18}}) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    TempDir dir;
    std::string listing;
    std::string exe = CompileSource(
        dir, ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/examples/MENU.VRL"), &listing);
    ASSERT_FALSE(exe.empty()) << listing;
    TmuxTerminal t;
    ASSERT_TRUE(t.Start(exe, c.cols, c.rows, dir.path()));
    std::vector<std::string> rows = ScreenRows(t.WaitFor("Press a key"));
    ASSERT_GE(rows.size(), 17u);
    // The title sits inside the frame's top rows, centred on 80 columns:
    // "Varnel example menu" (19 characters) from column 32.
    EXPECT_EQ(rows[3].find("Varnel example menu"), rows[3].find("\u2551") + 3 + 13) << rows[3];
    EXPECT_EQ(rows[2].find("\u2554"), 17u) << rows[2];
    t.Keys("q");
    EXPECT_EQ(t.ExitCode(), 0);
  }
}

}  // namespace
