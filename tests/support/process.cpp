/*
 * Runs a program as a child over three pipes and manages the tests' temporary folders. RunProcess
 * prepares environment and arguments, forks, then feeds input and gathers output in one poll loop
 * until both output streams close or time is up, and last collects the exit status. TempDir's
 * methods turn names into paths within its folder.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

ProcessResult RunProcess(const ProcessSpec& spec) {
  ProcessResult result;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;

  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; e++) {
    std::string s = *e;
    std::string name = s.substr(0, s.find('='));
    // A name set in spec.env is dropped here and added once below, so the child sees one value; a
    // name in both lists ends up set.
    bool drop = spec.env.count(name) > 0;
    for (const auto& u : spec.unsetEnv) drop = drop || u == name;
    if (!drop) envStrings.push_back(s);
  }
  for (const auto& [k, v] : spec.env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers lead into envStrings, which must not change from here until execve.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings;
  argStrings.push_back(spec.program);
  for (const auto& a : spec.args) argStrings.push_back(a);
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own lets the kill at the deadline reach the child's own children too.
    setpgid(0, 0);
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // A failed chdir shows up as exit code 126, a failed execve as 127.
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
    execve(spec.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // Writing to a child that has closed its input then fails with -1 instead of ending the test
  // process.
  signal(SIGPIPE, SIG_IGN);

  size_t written = 0;
  int inFd = inPipe[1];
  if (spec.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write of more than the pipe holds could wait on a child that itself waits for its
    // output to be read.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  time_t deadline = time(nullptr) + spec.timeoutSeconds;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    struct pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    // The 200 ms limit keeps the deadline checked while the child is silent.
    int r = poll(fds, static_cast<nfds_t>(n), 200);
    if (time(nullptr) > deadline) {
      kill(-pid, SIGKILL);
      break;
    }
    if (r <= 0) continue;
    for (int i = 0; i < n; i++) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, spec.input.data() + written, spec.input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == spec.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      bool isOut = fds[i].fd == outPipe[0];
      if (got <= 0) {
        (isOut ? outOpen : errOpen) = false;
      } else {
        (isOut ? result.out : result.err).append(buf, static_cast<size_t>(got));
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/varnel-test-XXXXXX";
  char* p = mkdtemp(tmpl);
  path_ = p != nullptr ? p : "/tmp";
}

TempDir::~TempDir() {
  // The fallback "/tmp" has 4 characters, so it is not removed.
  if (path_.size() > 5) {
    std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    int rc = system(cmd.c_str());
    (void)rc;
  }
}

void TempDir::write(const std::string& name, const std::string& bytes, int mode) const {
  std::string p = file(name);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
  f.close();
  // Set last, so the bytes are in before a mode without write permission applies; the umask has no
  // say in it.
  chmod(p.c_str(), static_cast<mode_t>(mode));
}

std::string TempDir::read(const std::string& name) const { return ReadFileBytes(file(name)); }

// lstat does not follow links, so a dangling link exists.
bool TempDir::exists(const std::string& name) const {
  struct stat st;
  return lstat(file(name).c_str(), &st) == 0;
}

// A file that cannot be opened reads as "", like an empty one.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
