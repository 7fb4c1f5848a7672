// Test support: a real terminal for a program, given by a private tmux
// server. Each TmuxTerminal runs its own server on a socket of its own
// (-L), with no configuration file and TMUX and NO_COLOR taken out of its
// environment; the server is killed by the destructor. The server holds one
// window with one pane, and the program started in it is the pane's only
// process.
//
// When the program ends the pane stays, dead, with the program's screen:
// once tmux has the exit status it scrolls that screen up one row and
// writes a status line of its own on the last row. Screen() undoes this
// and gives the rows as the program left them; Format() shows tmux's own
// view (cursor, scroll region), which that status line changes, so it is
// only meaningful while the program runs.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process.h"

// The rows of a screen as Screen() gives it, one string a row.
std::vector<std::string> ScreenRows(const std::string& screen);

class TmuxTerminal {
 public:
  TmuxTerminal();
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Whether tmux is installed.
  static bool Available();

  // Starts the program (argv[0], found on PATH, with its arguments, passed
  // as they are: no shell) in a pane of cols x rows, in cwd if not empty.
  // Adds a test failure and returns false when tmux could not start it.
  bool Start(const std::vector<std::string>& argv, int cols = 80, int rows = 25,
             const std::string& cwd = "");
  bool Start(const std::string& program, int cols = 80, int rows = 25,
             const std::string& cwd = "") {
    return Start(std::vector<std::string>{program}, cols, rows, cwd);
  }

  // Types the text as it is, character by character.
  void Keys(const std::string& text);
  // Presses one key by its tmux name: "Enter", "BSpace", "Escape", "C-c", "F1", ...
  void Key(const std::string& name);

  // The screen, one line per row, as the program left it. withEscapes: with
  // the escape sequences of colours and attributes; withScrollback: with the
  // rows scrolled off the top before the screen's own.
  std::string Screen(bool withEscapes = false, bool withScrollback = false);

  // Waits until the screen (withScrollback: with the rows scrolled off it)
  // shows the text; that screen then. If the text does not come in time,
  // adds a test failure that shows the screen. The default time is long
  // enough for a sanitizer build on a loaded machine; a passing wait
  // returns as soon as the text is there.
  std::string WaitFor(const std::string& text,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30),
                      bool withScrollback = false);

  // Whether the program has ended.
  bool Ended();
  // Waits for the program to end; its exit status, or -1 when it was ended
  // by a signal or did not end in time. (Linux: when tmux misses the end,
  // the status is read from /proc.)
  int ExitCode(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // A tmux format of the pane ("#{cursor_flag}", "#{pane_tty}", ...),
  // expanded, without the line end.
  std::string Format(const std::string& format);

  // Runs one tmux command on this server.
  ProcessResult Call(const std::vector<std::string>& args);

 private:
  bool StatusLineShown();

  std::string socket_;
  bool started_ = false;
  int rows_ = 25;
};
