// Key and line reads from scripted input, and Ctrl-Break at a key read,
// seen through the screen probe on the platform layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/probe_run.h"

namespace {

TEST(KeyRead, KeysWithoutCharacterComeInTwoReads) {
  using namespace std::string_literals;
  // The s suffix keeps the leading NUL in the input. A key without a character reads as 0 and then
  // its scan code, here 59 from the ';', while the two UTF-8 bytes of é make one key, 130 in code
  // page 437. So five bytes answer four reads.
  ProbeRun r = Probe({"key:4"}, "\0;a\xc3\xa9"s);
  EXPECT_EQ(r.result.out, "<0>\n<59>\n<97>\n<130>\n");
  EXPECT_EQ(r.result.exitCode, 0);
}

TEST(KeyRead, BreakAndEndOfInput) {
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    std::string input;
    std::string out;
    int exitCode;
  };
  // Checking decides only what Ctrl-C does; running out of input ends the program either way, with
  // ^C and exit code 255. The z after \x03 in the first case is never read.
  const Case cases[] = {
      {"Ctrl-C with checking on ends the program", {"key:2"}, "a\x03z", "<97>\n^C\n", 255},
      {"Ctrl-C with checking off is a key", {"breakoff", "key:2"}, "\x03z", "<3>\n<122>\n", 0},
      {"the end of the input ends as by Ctrl-Break", {"key:3"}, "a", "<97>\n^C\n", 255},
      {"even with checking off", {"breakoff", "key:1"}, "", "^C\n", 255},
      {"in a line read too", {"line:10"}, "abc", "abc^C\n", 255},
      {"Ctrl-C in a line read", {"line:10"}, "ab\x03", "ab^C\n", 255},
      {"ignored in a line read with checking off",
       {"breakoff", "line:10"},
       "a\x03z\n",
       "az\n[az]\n",
       0},
  };
  for (const Case& c : cases) {
    ProbeRun r = Probe(c.actions, c.input);
    EXPECT_EQ(r.result.out, c.out) << c.name;
    EXPECT_EQ(r.result.exitCode, c.exitCode) << c.name;
  }
}

TEST(LineRead, EditingKeys) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    std::string input;
    std::string lines;  // the "[...]" results, one a line
  };
  const std::string many(130, 'a');
  // Recall works by position: after "hello", typing ab and then Ctrl-F copies from the third
  // character on, giving "abllo". Cases that recall a line therefore need two line reads. A limit
  // of 0 allows the full 126 characters. Literals are split after some \x escapes because a
  // following b, d or e would be taken as another hex digit.
  const Case cases[] = {
      {"the limit cuts the line", {"line:5"}, "abcdefg\n", "[abcde]"},
      {"backspace", {"line:0"}, "abc\bd\n", "[abd]"},
      {"Ctrl-S is backspace", {"line:0"}, "abc\x13\x13\n", "[a]"},
      {"backspace on an empty line", {"line:0"}, "\b\bx\n", "[x]"},
      {"Esc removes all",
       {"line:0"},
       "abc\x1b"
       "de\n",
       "[de]"},
      {"Ctrl-A removes all",
       {"line:0"},
       "abc\x01"
       "d\n",
       "[d]"},
      {"DEL removes all",
       {"line:0"},
       "abc\x7f"
       "d\n",
       "[d]"},
      {"Ctrl-F brings back the previous line",
       {"line:0", "line:0"},
       "hello\n\x06\n",
       "[hello]\n[hello]"},
      {"Ctrl-F from the same position",
       {"line:0", "line:0"},
       "hello\nab\x06\n",
       "[hello]\n[abllo]"},
      {"Ctrl-F within the limit", {"line:0", "line:3"}, "hello\n\x06\n", "[hello]\n[hel]"},
      {"Ctrl-D one character", {"line:0", "line:0"}, "hello\n\x04\x04\n", "[hello]\n[he]"},
      {"Ctrl-D past the previous line", {"line:0", "line:0"}, "ab\nxyz\x04\n", "[ab]\n[xyz]"},
      {"nothing to recall at first", {"line:0"}, "\x06\x04x\n", "[x]"},
      {"other keys are ignored",
       {"line:0"},
       "\0;a\x1a\t\x02"
       "b\r\n"s,
       "[ab]"},
      {"at most 126 characters", {"line:0"}, many + "\n", "[" + std::string(126, 'a') + "]"},
      {"a limit over 126 is 126", {"line:200"}, many + "\n", "[" + std::string(126, 'a') + "]"},
      {"CR alone ends a line", {"line:0", "line:0"}, "a\rb\r", "[a]\n[b]"},
  };
  for (const Case& c : cases) {
    ProbeRun r = Probe(c.actions, c.input);
    std::string got;
    size_t pos = 0;
    // The output also holds the echo of the typing, so only the bracketed results are collected:
    // "hello\n[hello]\n" yields "[hello]". Stepping 2 past end skips the "]\n" already used.
    while ((pos = r.result.out.find('[', pos)) != std::string::npos) {
      size_t end = r.result.out.find("]\n", pos);
      if (end == std::string::npos) break;
      if (!got.empty()) got += "\n";
      got += r.result.out.substr(pos, end - pos + 1);
      pos = end + 2;
    }
    EXPECT_EQ(got, c.lines) << c.name;
    EXPECT_EQ(r.result.exitCode, 0) << c.name;
  }
}

TEST(LineRead, EchoesEditsAndEndsWithCrLf) {
  // Each erased character is echoed as "\b \b": once for the backspace, then twice for Esc, which
  // removes a and c. The line ends on row 1 and "[z]" on row 2, which leaves the cursor at row 3,
  // column 1.
  ProbeRun r = Probe({"w:>", "line:0", "pos"}, "ab\bc\x1bz\n");
  EXPECT_EQ(r.result.out, ">ab\b \bc\b \b\b \bz\n[z]\n");
  EXPECT_EQ(CursorOf(r), "@3,1");
  // The scan code of a key without a character read before is dropped.
  r = Probe({"key:1", "line:0", "key:1"}, std::string("\0;x\nq", 5));
  EXPECT_EQ(r.result.out, "<0>\nx\n[x]\n<113>\n");
}

// SIGINT ends a program at its key read while break checking is on and is
// ignored while it is off.
TEST(Break, InterruptSignalDuringKeyRead) {
  for (bool checking : {true, false}) {
    int in = -1, out = -1;
    pid_t pid = StartOnPipes({checking ? "breakon" : "breakoff", "w:ready", "key:1"}, &in, &out);
    ASSERT_GT(pid, 0);
    char buf[64];
    ssize_t got = read(out, buf, 5);  // "ready": the program waits for a key now
    ASSERT_EQ(got, 5);
    // The text comes out before the key read begins, so the probe gets time to reach it.
    usleep(100 * 1000);
    kill(pid, SIGINT);
    usleep(100 * 1000);
    // With checking off the read goes on waiting and needs a key to finish. With checking on the
    // probe should be gone, and writing to its closed pipe would raise SIGPIPE in the test.
    if (!checking) {
      ASSERT_EQ(write(in, "k", 1), 1);
    }
    std::string rest;
    while ((got = read(out, buf, sizeof(buf))) > 0) rest.append(buf, static_cast<size_t>(got));
    int status = 0;
    waitpid(pid, &status, 0);
    close(in);
    close(out);
    // The break must end the program through its own exit; death by the signal itself would fail
    // here.
    ASSERT_TRUE(WIFEXITED(status)) << checking;
    if (checking) {
      EXPECT_EQ(rest, "^C\n");
      EXPECT_EQ(WEXITSTATUS(status), 255);
    } else {
      EXPECT_EQ(rest, "<107>\n");
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
