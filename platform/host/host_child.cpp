// Child programs: a DOS program name and command tail become a host
// process started with posix_spawn, given the own environment block and
// the current directory of the current drive, and waited for while the
// terminal is in its normal mode.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host_internal.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"

namespace {

// The return code word of the last child, read once by PlatLastReturnCode.
uint16_t g_lastReturnCode = 0;

// The tail split at blanks; double quotes group blanks into one argument
// and are themselves removed ("" gives an empty argument).
std::vector<std::string> SplitTail(const char* tail) {
  std::vector<std::string> args;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = tail; *p != 0; p++) {
    char c = *p;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) args.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) args.push_back(word);
  return args;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsShellName(const std::string& base) {
  static const char* const kShells[] = {"sh", "dash", "bash", "zsh", "ksh", "busybox"};
  for (const char* s : kShells)
    if (base == s) return true;
  return false;
}

// The shell's name (the file itself, or what a link to it leads to), or ""
// when the host file is no POSIX shell.
std::string ShellName(const std::string& hostPath) {
  std::string base = BaseName(hostPath);
  if (IsShellName(base)) return base;
  char* real = realpath(hostPath.c_str(), nullptr);
  if (real == nullptr) return "";
  base = BaseName(real);
  free(real);
  return IsShellName(base) ? base : "";
}

// The command after a leading "/C " (blanks before it allowed), or nullptr.
const char* InterpreterCommand(const char* tail) {
  while (*tail == ' ' || *tail == '\t') tail++;
  if (tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) return nullptr;
  if (tail[2] == 0) return tail + 2;
  if (tail[2] != ' ') return nullptr;
  return tail + 3;
}

std::vector<std::string> ChildArguments(const std::string& hostPath, const char* tail) {
  std::vector<std::string> argv;
  std::string shell = ShellName(hostPath);
  const char* command = shell.empty() ? nullptr : InterpreterCommand(tail);
  argv.push_back(hostPath);
  if (command != nullptr) {
    if (shell == "busybox") argv.push_back("sh");
    argv.push_back("-c");
    argv.push_back(command);
    return argv;
  }
  for (std::string& a : SplitTail(tail)) argv.push_back(a);
  return argv;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The host path of a program that can be started, or a DOS error.
int ProgramHostPath(const char* program, std::string* hostPath) {
  if (program == nullptr || program[0] == 0) return 2;
  HostResolved r;
  int err = HostResolve(program, &r);
  if (err == 0) err = HostMissingError(r);
  if (err != 0) return err;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return DosErrorFromErrno(errno, true);
  if (S_ISDIR(st.st_mode)) return 5;
  *hostPath = r.host;
  return 0;
}

uint16_t ReturnCodeWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) return 0x0100;
  return 0x0200;
}

// Spawn attributes: every signal at its default disposition and none
// blocked, so the child can die of SIGINT although we ignore it.
void DefaultSignals(posix_spawnattr_t* attr) {
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &all);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

int WaitFor(pid_t pid, int* status) {
  for (;;) {
    if (waitpid(pid, status, 0) == pid) return 0;
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
}

int Spawn(const std::string& hostPath, const char* tail, uint16_t* returnCode) {
  std::vector<std::string> args = ChildArguments(hostPath, tail);
  std::vector<std::string> env = HostChildEnvironment();
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  HostResolved cwd;
  bool haveCwd = HostResolve(".", &cwd) == 0 && HostMissingError(cwd) == 0;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (haveCwd) posix_spawn_file_actions_addchdir_np(&actions, cwd.host.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  DefaultSignals(&attr);

  pid_t pid = 0;
  int err = posix_spawn(&pid, hostPath.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return DosErrorFromErrno(err, true);

  int status = 0;
  int waitErr = WaitFor(pid, &status);
  if (waitErr != 0) return waitErr;
  *returnCode = ReturnCodeWord(status);
  return 0;
}

}  // namespace

int PlatRunProgram(const char* program, const char* tail, uint16_t* returnCode) {
  *returnCode = 0;
  if (HostChildrenBlocked()) return 5;
  std::string hostPath;
  int err = ProgramHostPath(program, &hostPath);
  if (err != 0) return err;

  // Everything we wrote reaches the terminal before the child writes; the
  // terminal is in its normal mode while the child has it.
  fflush(stdout);
  HostTerminalSuspend();
  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  err = Spawn(hostPath, tail == nullptr ? "" : tail, returnCode);

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  HostTerminalResume();
  if (err == 0) g_lastReturnCode = *returnCode;
  return err;
}

uint16_t PlatLastReturnCode() {
  uint16_t code = g_lastReturnCode;
  g_lastReturnCode = 0;
  return code;
}

void PlatReboot() { PlatExit(0); }
