// The cursor query at start when the terminal answers late: a pseudo
// terminal driven by the test stands in for a terminal that is slow (as a
// terminal on a loaded machine is). An answer that comes after the program
// stopped waiting for it must not be read as keys; keys shaped like an
// answer must still be read when no answer is awaited.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A program on the slave side of a pseudo terminal of 80 x 25, and the
// master side for the test.
class FakeTerminal {
 public:
  explicit FakeTerminal(const std::vector<std::string>& argv) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      if (fd < 0) _exit(126);
      struct winsize ws = {25, 80, 0, 0};
      ioctl(fd, TIOCSWINSZ, &ws);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      close(master_);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~FakeTerminal() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Ok() const { return master_ >= 0 && pid_ > 0; }

  // Reads what the program writes until `text` has come (true) or the
  // program's side is closed or 20 seconds pass (false).
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline || !ReadSome(100)) return false;
    }
    return true;
  }
  void Type(const std::string& bytes) {
    ssize_t w = write(master_, bytes.data(), bytes.size());
    (void)w;
  }
  // Everything the program wrote, once it has ended; its exit status.
  int Finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
    }
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Output() const { return out_; }

 private:
  // False once the program's side is closed.
  bool ReadSome(int timeoutMs) {
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    ssize_t got = read(master_, buf, sizeof(buf));
    if (got <= 0) return false;
    out_.append(buf, static_cast<size_t>(got));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string out_;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const char kQuery[] = "\x1b[6n\x1b[c";

// The "<code>" of every key read, in order, without the drawing around them.
std::string KeysRead(const std::string& out) {
  std::string keys;
  std::smatch m;
  for (auto it = out.cbegin(); std::regex_search(it, out.cend(), m, std::regex("<[0-9]+>")); it = m[0].second)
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
      {"late answer, then a key", true, {{"\x1b[1;1R\x1b[?1;2c", 0}, {"x", 0}}, "@25,1",
       "<120>"},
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

}  // namespace
