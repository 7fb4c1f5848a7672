// Test support: a program on the slave side of a pseudo-terminal that the
// test drives from the master side, for terminals that tmux cannot stand
// in for: one that answers late or never, one that goes away.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class FakeTerminal {
 public:
  struct Options {
    int cols = 80;
    int rows = 25;
    std::map<std::string, std::string> env;  // set on top of the test's environment
    bool blockHangUp = false;                // start the program with SIGHUP blocked
    bool pipedInput = false;  // standard input a pipe (fed by Type) instead of the terminal
    // Run as a background job of the terminal (a process group of its
    // own); if it is stopped, it is killed and the exit status is 99.
    bool background = false;
  };

  explicit FakeTerminal(const std::vector<std::string>& argv) : FakeTerminal(argv, Options()) {}
  FakeTerminal(const std::vector<std::string>& argv, const Options& options);
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  bool Ok() const { return master_ >= 0 && pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Reads what the program writes until `text` has come (true) or the
  // program's side is closed or 20 seconds pass (false).
  bool WaitFor(const std::string& text);
  // Sends bytes as typed keys (or into the input pipe).
  void Type(const std::string& bytes);
  // Sends bytes from the terminal itself (its answers), also when the
  // program's input is a pipe.
  void Answer(const std::string& bytes);
  // Closes the master side: the terminal is gone.
  void Close();
  // Everything the program wrote, once it has ended; its exit status, or
  // 128 + the signal that ended it, or -1 when it did not end in 20 s.
  int Finish();
  const std::string& Output() const { return out_; }

 private:
  bool ReadSome(int timeoutMs);

  int master_ = -1;
  int inputPipe_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string out_;
};
