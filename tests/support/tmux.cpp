#include "tests/support/tmux.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

constexpr const char* kSession = "main";
constexpr std::chrono::milliseconds kPoll(50);

// The tmux program on PATH, or "" when there is none.
const std::string& TmuxPath() {
  static const std::string path = [] {
    const char* env = getenv("PATH");
    std::string dirs = env != nullptr ? env : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t colon = dirs.find(':', start);
      if (colon == std::string::npos) colon = dirs.size();
      std::string dir = dirs.substr(start, colon - start);
      std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = colon + 1;
    }
    return std::string();
  }();
  return path;
}

// tmux ends a command at an argument that ends in ';'; a backslash before
// that ';' makes it part of the argument.
std::string Escaped(const std::string& arg) {
  if (arg.empty() || arg.back() != ';') return arg;
  return arg.substr(0, arg.size() - 1) + "\\;";
}

std::vector<std::string> Fields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

// The wait status of a process that has ended but has not been collected
// by its parent, or -1 when the process is not such a one. tmux 3.3 now and
// then misses the end of a pane's program: the pane is dead, the program
// stays a zombie and tmux never learns its exit status.
int ZombieStatus(const std::string& pid) {
  std::string stat = ReadFileBytes("/proc/" + pid + "/stat");
  size_t paren = stat.rfind(')');  // the command name may hold spaces
  if (paren == std::string::npos || paren + 2 > stat.size()) return -1;
  std::vector<std::string> f = Fields(stat.substr(paren + 2), ' ');
  // f[0] is the state (field 3); the exit code is field 52.
  if (f.size() < 50 || f[0] != "Z") return -1;
  return atoi(f[49].c_str());
}

}  // namespace

std::vector<std::string> ScreenRows(const std::string& screen) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < screen.size()) {
    size_t nl = screen.find('\n', start);
    if (nl == std::string::npos) nl = screen.size();
    rows.push_back(screen.substr(start, nl - start));
    start = nl + 1;
  }
  return rows;
}

TmuxTerminal::TmuxTerminal() {
  static std::atomic<int> counter{0};
  socket_ = "varnel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

TmuxTerminal::~TmuxTerminal() {
  if (started_) Call({"kill-server"});
}

bool TmuxTerminal::Available() { return !TmuxPath().empty(); }

ProcessResult TmuxTerminal::Call(const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.program = TmuxPath();
  spec.args = {"-L", socket_, "-f", "/dev/null"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  // Not inside the tester's own tmux, and the pane's programs see colours
  // unless a test asks otherwise.
  spec.unsetEnv = {"TMUX", "NO_COLOR"};
  spec.timeoutSeconds = 30;  // a loaded machine may be slow to run tmux
  return RunProcess(spec);
}

bool TmuxTerminal::Start(const std::vector<std::string>& argv, int cols, int rows,
                         const std::string& cwd) {
  if (argv.empty() || !Available()) {
    ADD_FAILURE() << "tmux terminal: nothing to start or no tmux";
    return false;
  }
  rows_ = rows;
  // The pane stays when its program ends, for its screen and exit status;
  // set for the server before the program can end.
  std::vector<std::string> args = {"set-option",
                                   "-g",
                                   "remain-on-exit",
                                   "on",
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   kSession,
                                   "-x",
                                   std::to_string(cols),
                                   "-y",
                                   std::to_string(rows)};
  if (!cwd.empty()) {
    args.push_back("-c");
    args.push_back(cwd);
  }
  // tmux hands a lone command to a shell; with more than one argument it
  // runs them as they are. env then replaces itself with the program.
  if (argv.size() == 1) args.push_back("/usr/bin/env");
  for (const std::string& a : argv) args.push_back(Escaped(a));
  ProcessResult r = Call(args);
  started_ = true;
  if (r.exitCode != 0) {
    ADD_FAILURE() << "tmux could not start " << argv[0] << ": " << r.err;
    return false;
  }
  return true;
}

void TmuxTerminal::Keys(const std::string& text) {
  if (!text.empty()) Call({"send-keys", "-t", kSession, "-l", "--", Escaped(text)});
}

void TmuxTerminal::Key(const std::string& name) { Call({"send-keys", "-t", kSession, name}); }

std::string TmuxTerminal::Format(const std::string& format) {
  std::string out = Call({"display-message", "-p", "-t", kSession, format}).out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxTerminal::Ended() { return Format("#{pane_dead}") == "1"; }

// tmux may see the pane's end of output before the program's exit status;
// it writes its status line (and scrolls the screen) only once it has both.
bool TmuxTerminal::StatusLineShown() {
  std::string dead = Format("#{pane_dead}:#{pane_dead_status}#{pane_dead_signal}");
  return dead.size() > 2 && dead.compare(0, 2, "1:") == 0;
}

std::string TmuxTerminal::Screen(bool withEscapes, bool withScrollback) {
  std::string screen;
  for (int attempt = 0; attempt < 5; attempt++) {
    bool ended = StatusLineShown();
    std::vector<std::string> args = {"capture-pane", "-p", "-t", kSession};
    if (withEscapes) args.push_back("-e");
    if (ended) {
      // The program's first row is now the newest row of the scrollback,
      // and its last row the one above tmux's status line.
      args.insert(args.end(), {"-S", withScrollback ? "-" : "-1", "-E", std::to_string(rows_ - 2)});
    } else if (withScrollback) {
      args.insert(args.end(), {"-S", "-"});
    }
    screen = Call(args).out;
    if (StatusLineShown() == ended) break;  // tmux did not write it in between
  }
  return screen;
}

std::string TmuxTerminal::WaitFor(const std::string& text, std::chrono::milliseconds timeout,
                                  bool withScrollback) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string screen;
  for (;;) {
    screen = Screen(false, withScrollback);
    if (screen.find(text) != std::string::npos) return screen;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPoll);
  }
  ADD_FAILURE() << "no \"" << text << "\" on the screen:\n" << screen;
  return screen;
}

int TmuxTerminal::ExitCode(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::string state = Format("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}:#{pane_pid}");
    std::vector<std::string> f = Fields(state, ':');
    if (f.size() == 4 && f[0] == "1") {
      if (!f[1].empty()) return atoi(f[1].c_str());
      if (!f[2].empty()) return -1;  // ended by a signal
      int status = ZombieStatus(f[3]);
      if (status >= 0) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(kPoll);
  }
}
