// The cursor query at start when the terminal answers late: a pseudo
// terminal driven by the test stands in for a terminal that is slow (as a
// terminal on a loaded machine is). An answer that comes after the program
// stopped waiting for it must not be read as keys; keys shaped like an
// answer must still be read when no answer is awaited.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty.h"

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const char kQuery[] = "\x1b[6n\x1b[c";

// The "<code>" of every key read, in order, without the drawing around them.
std::string KeysRead(const std::string& out) {
  std::string keys;
  std::smatch m;
  for (auto it = out.cbegin(); std::regex_search(it, out.cend(), m, std::regex("<[0-9]+>"));
       it = m[0].second)
    keys += m[0].str();
  return keys;
}

TEST(LateCursorAnswer, IsNotReadAsKeys) {
  struct Step {
    std::string bytes;
    int pauseMs;
  };
  struct Case {
    const char* name;
    bool late;                // answer only once the program went on without it
    std::vector<Step> input;  // what the terminal sends after the query
    std::string position;     // where the program thinks its cursor is
    std::string keys;         // the codes of the keys the program reads
  };
  const Case cases[] = {
      // A position answer on row 1 is shaped like F3 (ESC [ 1 ; 1 R).
      {"late answer, then a key", true, {{"\x1b[1;1R\x1b[?1;2c", 0}, {"x", 0}}, "@25,1", "<120>"},
      {"late answer in pieces, keys before and after it",
       true,
       {{"a", 50}, {"\x1b[1;", 150}, {"2R\x1b[?", 150}, {"1;2c", 50}, {"b", 0}},
       "@25,1",
       "<97><98>"},
      {"late answer, then a key with the same shape (Shift-F3)",
       true,
       {{"\x1b[3;9R\x1b[?62c", 100}, {"\x1b[1;2R", 0}},
       "@25,1",
       "<0><86>"},
      {"answer in time, then Shift-F3 and a key",
       false,
       {{"\x1b[5;7R\x1b[?1;2c", 200}, {"\x1b[1;2Rx", 0}},
       "@5,7",
       "<0><86><120>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int keyCount = 0;
    for (size_t i = 0; (i = c.keys.find('<', i)) != std::string::npos; i++) keyCount++;
    FakeTerminal t({SCREEN_PROBE, "pos", "key:" + std::to_string(keyCount), "exit:7"});
    ASSERT_TRUE(t.Ok());
    ASSERT_TRUE(t.WaitFor(kQuery)) << t.Output();
    // The program gives up waiting and goes on from the bottom row; only
    // then does the slow terminal answer.
    if (c.late) {
      ASSERT_TRUE(t.WaitFor("@25,1")) << t.Output();
    }
    for (const Step& s : c.input) {
      t.Type(s.bytes);
      Pause(s.pauseMs);
    }
    EXPECT_EQ(t.Finish(), 7) << t.Output();
    std::string out = t.Output();
    EXPECT_NE(out.find(c.position), std::string::npos) << out;
    EXPECT_EQ(KeysRead(out), c.keys) << out;
  }
}

// Start-up on terminals that do not answer as a terminal emulator does.
TEST(StartUpQuery, TerminalsThatDoNotAnswer) {
  using Clock = std::chrono::steady_clock;
  {
    SCOPED_TRACE("nobody answers (a pseudo-terminal with no emulator behind it)");
    FakeTerminal t({SCREEN_PROBE, "pos", "w:one\\r\\n", "exit:7"});
    ASSERT_TRUE(t.Ok());
    ASSERT_TRUE(t.WaitFor(kQuery)) << t.Output();
    Clock::time_point asked = Clock::now();
    ASSERT_TRUE(t.WaitFor("@25,1")) << t.Output();
    // The old wait was a whole second; a sanitizer build on a loaded
    // machine still answers well within half of it.
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_EQ(t.Finish(), 7);
    // The terminal's cursor is put where the program now takes it to be.
    std::string out = t.Output();
    EXPECT_NE(out.find("\x1b[25;1H", out.find(kQuery)), std::string::npos) << out;
  }
  {
    SCOPED_TRACE("TERM=dumb gets plain text");
    FakeTerminal::Options o;
    o.env["TERM"] = "dumb";
    FakeTerminal t(
        {SCREEN_PROBE, "a:1E", "w:plain\\r\\n", "d:5,5,unseen", "g:3,3", "w:text", "exit:3"}, o);
    ASSERT_TRUE(t.Ok());
    EXPECT_EQ(t.Finish(), 3);
    EXPECT_EQ(t.Output(), "plain\r\ntext") << t.Output();
  }
}

TEST(StartUpQuery, AProgramThatNeverDrawsDoesNotAsk) {
  // The screen is placed in the terminal at the first screen operation; a
  // program that has none neither asks for the cursor nor waits.
  FakeTerminal t({SCREEN_PROBE, "breakoff", "exit:4"});
  ASSERT_TRUE(t.Ok());
  EXPECT_EQ(t.Finish(), 4) << t.Output();
  EXPECT_EQ(t.Output().find(kQuery), std::string::npos) << t.Output();
}

TEST(StartUpQuery, PipedInputAsksTheControllingTerminal) {
  // echo x | PROG: the keys come from the pipe, the cursor from the
  // terminal the program draws on.
  FakeTerminal::Options o;
  o.pipedInput = true;
  FakeTerminal t({SCREEN_PROBE, "pos", "key:1", "exit:5"}, o);
  ASSERT_TRUE(t.Ok());
  ASSERT_TRUE(t.WaitFor(kQuery)) << t.Output();
  t.Answer("\x1b[7;3R\x1b[?1;2c");
  ASSERT_TRUE(t.WaitFor("@7,3")) << t.Output();
  t.Type("x");  // into the pipe
  EXPECT_EQ(t.Finish(), 5) << t.Output();
  EXPECT_EQ(KeysRead(t.Output()), "<120>") << t.Output();
}

TEST(StartUpQuery, ABackgroundJobDoesNotAskAndIsNotStopped) {
  // Changing the terminal's settings from the background would stop the
  // program; with its input a pipe it has no need to.
  FakeTerminal::Options o;
  o.pipedInput = true;
  o.background = true;
  FakeTerminal t({SCREEN_PROBE, "w:in the background", "exit:6"}, o);
  ASSERT_TRUE(t.Ok());
  EXPECT_EQ(t.Finish(), 6) << t.Output();
  EXPECT_EQ(t.Output().find("\x1b[6n"), std::string::npos) << t.Output();
}

}  // namespace
