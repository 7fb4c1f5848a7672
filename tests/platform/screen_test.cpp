// The screen model, the stream-mode output, the screen dump, the sound log
// and the fixed clock, seen through a small program on the platform layer
// (screen_probe).
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/probe_run.h"
#include "tests/platform/screen_edge_cases.h"

namespace {

std::string Attr(const Dump& d, int row, int col) {
  return d.attrs[row - 1].substr((col - 1) * 2, 2);
}

TEST(ConsoleWrite, ControlCodesWrapAndScroll) {
  for (const ScreenConsoleCase& c : ScreenConsoleCases()) {
    std::vector<std::string> actions = c.actions;
    actions.push_back("pos");
    ProbeRun r = Probe(actions);
    ASSERT_TRUE(r.dump.ok) << c.name;
    EXPECT_EQ(CursorOf(r), c.cursor) << c.name;
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(r.dump.rows[row - 1], text) << c.name << ", row " << row;
  }
}

TEST(ConsoleWrite, ScrolledInRowIsBlankInTheWriteAttribute) {
  ProbeRun r = Probe({"a:1E", "win:1,20,80,25", "w:one\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\ntwo"});
  ASSERT_TRUE(r.dump.ok);
  EXPECT_EQ(r.dump.rows[24], "two");
  EXPECT_EQ(Attr(r.dump, 25, 1), "1E");
  EXPECT_EQ(Attr(r.dump, 25, 80), "1E");  // the whole new row
  EXPECT_EQ(Attr(r.dump, 19, 1), "07");   // above the window: untouched
}

TEST(ConsoleWrite, ClearScreenAndClearToEndOfLine) {
  ProbeRun r = Probe({"w:keep", "a:4F", "cls", "w:abcdef", "g:3,1", "a:20", "eol", "pos"});
  ASSERT_TRUE(r.dump.ok);
  EXPECT_EQ(r.dump.rows[0], "ab");
  EXPECT_EQ(Attr(r.dump, 1, 2), "4F");
  EXPECT_EQ(Attr(r.dump, 1, 3), "20");
  EXPECT_EQ(Attr(r.dump, 1, 80), "20");
  EXPECT_EQ(Attr(r.dump, 2, 1), "4F");
  EXPECT_EQ(CursorOf(r), "@1,3");
}

TEST(DirectWrite, RunsOnAtTheNextRowAndLeavesTheCursor) {
  for (const ScreenEdgeCase& c : ScreenEdgeCases()) {
    std::vector<std::string> actions = {"g:5,9"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    ProbeRun r = Probe(actions);
    ASSERT_TRUE(r.dump.ok) << c.name;
    for (const auto& [row, text] : c.rows) {
      EXPECT_EQ(r.dump.rows[row - 1], text) << c.name << ", row " << row;
    }
  }
  // The cursor is where it was before the write.
  ProbeRun r = Probe({"g:5,9", "d:1,79,hello", "pos"});
  EXPECT_EQ(CursorOf(r), "@9,5");
  EXPECT_EQ(r.dump.rows[1], "llo");
}

TEST(DirectWrite, PlacementOffTheScreenLeavesTheCursor) {
  for (const char* place : {"g:0,5", "g:81,5", "g:5,0", "g:5,26", "g:-1,3"}) {
    ProbeRun r = Probe({"g:7,4", place, "pos"});
    EXPECT_EQ(CursorOf(r), "@4,7") << place;
  }
}

TEST(StreamOutput, ConsoleWritesAreUtf8TextWithCrLfAsNewline) {
  ProbeRun r = Probe(
      {"w:a\\r\\nb\\r", "w:\\nc\\rd\\n\\xC9\\xCD\\x01\\x00\\b\\a", "d:5,5,unseen", "cls", "w:e\\r"});
  // Code 0 stays a NUL byte, as in a DOS program's redirected output.
  EXPECT_EQ(r.result.out, std::string("a\nb\nc\rd\n╔═☺") + '\0' + "\b\ae\r");
  EXPECT_EQ(r.result.exitCode, 0);
}

TEST(ScreenDump, RowsWithoutTrailingBlanksThenAttributes) {
  ProbeRun r = Probe({"a:1E", "w:Hi  ", "a:07", "d:2,80,Z", "exit:3"});
  EXPECT_EQ(r.result.exitCode, 3);
  ASSERT_TRUE(r.dump.ok);
  EXPECT_EQ(r.dump.rows[0], "Hi");
  EXPECT_EQ(r.dump.rows[1], std::string(79, ' ') + "Z");
  std::string attrs = "1E1E1E1E";
  for (int i = 0; i < 76; i++) attrs += "07";
  EXPECT_EQ(r.dump.attrs[0], attrs);
  for (const std::string& a : r.dump.attrs) EXPECT_EQ(a.size(), 160u);
}

TEST(ScreenSize, IsEightyByTwentyFiveUnlessVarnelScreenGivesAnother) {
  struct Case {
    const char* value;  // VARNEL_SCREEN, nullptr: not set
    size_t rows, cols;
  };
  const Case cases[] = {
      {nullptr, 25, 80}, {"40x10", 10, 40},  {"255x255", 255, 255},
      {"1x1", 1, 1},     {"auto", 25, 80},  // no terminal: the usual size
      {"0x10", 25, 80},  {"256x10", 25, 80}, {"80x", 25, 80},
      {"x25", 25, 80},   {"80x25 ", 25, 80}, {"big", 25, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "not set");
    TempDir dir;
    ProcessSpec spec;
    spec.program = SCREEN_PROBE;
    // A fill far wider than any screen shows the width in the dump.
    spec.args = {"f:1,1,300,#"};
    spec.env["VARNEL_SCREEN_DUMP"] = dir.file("screen");
    if (c.value != nullptr) spec.env["VARNEL_SCREEN"] = c.value;
    if (c.value == nullptr) spec.unsetEnv = {"VARNEL_SCREEN"};
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string dump = dir.read("screen");
    size_t lines = static_cast<size_t>(std::count(dump.begin(), dump.end(), '\n'));
    EXPECT_EQ(lines, 2 * c.rows + 1);
    EXPECT_EQ(dump.substr(0, dump.find('\n')), std::string(c.cols, '#'));
  }
}

// The model is set up at its first use, whichever kind that is: each sees
// the size VARNEL_SCREEN gives, and so does the dump of a screen that
// nothing used.
TEST(ScreenSize, EveryKindOfFirstUseSeesTheSizeGiven) {
  struct Case {
    std::vector<std::string> first;  // the program's first actions
    std::string input;
    std::string blankBefore;  // what the cell inquiry finds, as "=char,attribute"
  };
  const Case cases[] = {
      {{"size"}, "", "=20,07"},
      {{"cell:10,40"}, "", "=20,07"},
      {{"pos"}, "", "=20,07"},
      {{"w:x"}, "", "=20,07"},
      {{"d:10,40,ab"}, "", "=61,07"},  // the b lies off the screen
      {{"a:1E", "f:10,39,5,#"}, "", "=23,1E"},
      {{"a:1E", "cls"}, "", "=20,1E"},
      {{"a:1E", "eol"}, "", "=20,07"},
      {{"win:1,1,40,10"}, "", "=20,07"},
      {{"g:40,10"}, "", "=20,07"},
      {{"tone:800"}, "", "=20,07"},
      {{"key:1"}, "k", "=20,07"},
      {{"line:5"}, "ab\n", "=20,07"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.first) name += a + " ";
    SCOPED_TRACE(name);
    TempDir dir;
    ProcessSpec spec;
    spec.program = SCREEN_PROBE;
    spec.args = c.first;
    // The cell at the size's bottom right corner, then the size.
    spec.args.insert(spec.args.end(), {"cell:10,40", "cell:10,41", "size"});
    spec.input = c.input;
    spec.env["VARNEL_SCREEN"] = "40x10";
    spec.env["VARNEL_SCREEN_DUMP"] = dir.file("screen");
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(c.blankBefore + "\n=00,00\n40x10\n"), std::string::npos) << r.err;
    std::string dump = dir.read("screen");
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 21) << dump;
    // Ten rows of forty attributes each.
    size_t attrs = dump.find("--\n");
    ASSERT_NE(attrs, std::string::npos) << dump;
    EXPECT_EQ(dump.size() - attrs - 3, 10u * 81) << dump;
  }
  // Nothing used: the dump of an untouched screen of that size.
  TempDir dir;
  ProcessSpec spec;
  spec.program = SCREEN_PROBE;
  spec.env["VARNEL_SCREEN"] = "40x10";
  spec.env["VARNEL_SCREEN_DUMP"] = dir.file("screen");
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string row;
  for (int i = 0; i < 40; i++) row += "07";
  std::string expected = std::string(10, '\n') + "--\n";
  for (int i = 0; i < 10; i++) expected += row + "\n";
  EXPECT_EQ(dir.read("screen"), expected);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScreenDump, IsWrittenWholeOrNotAtAllAndNeverThroughALink) {
  struct Case {
    const char* name;
    bool link;       // "screen" is a symbolic link to "target"
    bool fifo;       // "screen" is a FIFO
    bool fileLimit;  // the program may write only 512 bytes to a file (as on a full disk)
    bool written;    // a whole dump replaces "screen"
  };
  const Case cases[] = {
      {"an old dump is replaced", false, false, false, true},
      {"a link is not followed", true, false, false, false},
      {"a FIFO does not block", false, true, false, false},
      {"a full disk leaves the old dump", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("target", "keep");
    if (c.link) {
      ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("screen").c_str()), 0);
    } else if (c.fifo) {
      ASSERT_EQ(mkfifo(dir.file("screen").c_str(), 0644), 0);
    } else {
      dir.write("screen", "old");
    }
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.args = {"-c", std::string(c.fileLimit ? "ulimit -f 1; " : "") + "exec \"$0\" \"$@\"",
                 SCREEN_PROBE, "w:dumped", "exit:4"};
    spec.env["VARNEL_SCREEN_DUMP"] = dir.file("screen");
    spec.timeoutSeconds = 10;
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(dir.read("target"), "keep");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"screen", "target"}))
        << "nothing left beside them";
    struct stat st;
    ASSERT_EQ(lstat(dir.file("screen").c_str(), &st), 0);
    if (c.written) {
      EXPECT_TRUE(ParseDump(dir.read("screen")).ok);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find("Cannot write the screen dump " + dir.file("screen") + ": "),
                std::string::npos)
          << r.err;
      if (c.link) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
      }
      if (c.fifo) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
      }
      if (c.fileLimit) {
        EXPECT_EQ(dir.read("screen"), "old");
      }
    }
  }
}


// Stream mode holds output back, but never while the program waits: what
// was written before a key read or a pause is there to see meanwhile.
TEST(StreamOutput, IsOutBeforeTheProgramWaits) {
  const std::vector<std::vector<std::string>> cases = {
      {"w:ask? ", "key:1"},
      {"w:waiting", "pause:20000"},
  };
  for (const std::vector<std::string>& actions : cases) {
    SCOPED_TRACE(actions[1]);
    int in = -1, out = -1;
    pid_t pid = StartOnPipes(actions, &in, &out);
    ASSERT_GT(pid, 0);
    // The program is still waiting (its input stays open, the pause is
    // long) while its text is read.
    std::string got;
    const std::string want = actions[0].substr(2);
    for (int i = 0; i < 100 && got.find(want) == std::string::npos; i++) {
      struct pollfd p = {out, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = read(out, buf, sizeof(buf));
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, want);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(in);
    close(out);
  }
}

TEST(SoundAndTime, SoundLogAndFixedClock) {
  TempDir dir;
  ProbeRun r =
      Probe({"tone:440", "pause:60000", "silence", "tone:10", "pause:0", "now"}, "",
            {{"VARNEL_SOUND_LOG", dir.file("sound")}, {"VARNEL_CLOCK", "2024-02-29 13:05:09"}});
  EXPECT_EQ(dir.read("sound"), "tone 440\npause 60000\nsilence\ntone 10\npause 0\n");
  EXPECT_EQ(r.result.out, "2024-02-29 4 13:05:09\n");  // a Thursday
  for (const char* bad :
       {"2023-02-29 10:00:00", "2024-13-01 10:00:00", "2024-01-01 24:00:00", "soon"}) {
    ProbeRun h = Probe({"now"}, "", {{"VARNEL_CLOCK", bad}});
    EXPECT_NE(h.result.out.substr(0, 10), std::string(bad).substr(0, 10)) << bad;
  }
}

}  // namespace
