/*
 * Runs a program on a pseudo-terminal and plays the terminal to it. The constructor forks the
 * child and leaves Ok() false when the terminal, pipe or fork fails. WaitFor and Finish both take
 * output through ReadSome, which gathers it in out_; Finish then collects the exit status and sets
 * reaped_, which tells the destructor not to kill or wait again.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

FakeTerminal::FakeTerminal(const std::vector<std::string>& argv, const Options& options) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  std::string slave = ptsname(master_);
  int pipeFds[2] = {-1, -1};
  if (options.pipedInput && pipe(pipeFds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Opening the slave makes it the controlling terminal only for a session leader that has none
    // yet, so setsid comes first.
    setsid();
    int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    if (fd < 0) _exit(126);
    struct winsize ws = {static_cast<unsigned short>(options.rows),
                         static_cast<unsigned short>(options.cols), 0, 0};
    ioctl(fd, TIOCSWINSZ, &ws);
    dup2(options.pipedInput ? pipeFds[0] : fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
    if (options.pipedInput) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    close(master_);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    // The signal mask survives execv, and the background job inherits it.
    if (options.blockHangUp) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGHUP);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    if (options.background) {
      pid_t job = fork();
      if (job > 0) {
        int status = 0;
        // WUNTRACED makes waitpid return on a stop as well, such as SIGTTIN from reading the
        // terminal in the background; otherwise a stopped job would be waited for without end.
        waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
          kill(job, SIGKILL);
          waitpid(job, nullptr, 0);
          _exit(99);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 98);
      }
      setpgid(0, 0);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (options.pipedInput) {
    close(pipeFds[0]);
    inputPipe_ = pipeFds[1];
  }
}

FakeTerminal::~FakeTerminal() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (inputPipe_ >= 0) close(inputPipe_);
}

bool FakeTerminal::WaitFor(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The search covers all output since the start, so text that came earlier matches at once.
  while (out_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline || !ReadSome(100)) return false;
  }
  return true;
}

void FakeTerminal::Type(const std::string& bytes) {
  ssize_t w = write(inputPipe_ >= 0 ? inputPipe_ : master_, bytes.data(), bytes.size());
  (void)w;
}

void FakeTerminal::Answer(const std::string& bytes) {
  ssize_t w = write(master_, bytes.data(), bytes.size());
  (void)w;
}

void FakeTerminal::Close() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

int FakeTerminal::Finish() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  if (inputPipe_ >= 0) {
    close(inputPipe_);
    inputPipe_ = -1;
  }
  // Keeps reading because a program blocked on a full terminal cannot end; both loops share the
  // one 20-second deadline.
  while (master_ >= 0 && std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
  }
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done != pid_) return -1;
  reaped_ = true;
  // SIGKILL, 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool FakeTerminal::ReadSome(int timeoutMs) {
  struct pollfd p = {master_, POLLIN, 0};
  // Silence within the timeout counts as true; false means the other side has closed or the read
  // failed.
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[4096];
  ssize_t got = read(master_, buf, sizeof(buf));
  if (got <= 0) return false;
  out_.append(buf, static_cast<size_t>(got));
  return true;
}
