// Child programs: a DOS program name and command tail (code page 437,
// written for the host as UTF-8) become a host process started with
// posix_spawn, given the own environment block and the current directory
// of the current drive, and waited for while the terminal is in its normal
// mode.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// What the launcher keeps between children.
struct ChildState {
  uint16_t lastReturnCode = 0;        // of the last child, read once by PlatLastReturnCode
  volatile sig_atomic_t running = 0;  // the child being waited for (0: none), for the signals
  int input = -1;                     // the standard input and output that the next child
  int output = -1;                    // gets (-1: our own)
};
ChildState g_child;

// The stretches of data in a tail, as PlatRunProgram was given them, for a
// text that begins `skipped` bytes into the tail.
struct TailData {
  const PlatTailData* stretch;
  int count;
  size_t skipped;
};

// The data stretch that begins at `at` of the text, or nullptr.
const PlatTailData* DataAt(const TailData& data, size_t at) {
  for (int i = 0; i < data.count; ++i)
    if (data.stretch[i].start == at + data.skipped && data.stretch[i].length > 0)
      return &data.stretch[i];
  return nullptr;
}

// The host bytes of the program parameter whose text is exactly `word`
// (n bytes, code page 437), or nullptr when none is.
const char* ParameterOf(const char* word, size_t n) {
  for (int i = 1; i <= PlatArgCount(); ++i) {
    const char* host = PlatArg(i);
    uint8_t text[256];
    size_t hn = strlen(host);
    if (hn >= sizeof text) continue;  // longer than any tail
    size_t tn = HostCp437FromHost(host, hn, text, sizeof text);
    if (tn == n && memcmp(text, word, n) == 0) return host;
  }
  return nullptr;
}

// Appends one word for the host: a program parameter handed on unchanged
// as its host bytes (so that one which is no UTF-8, or has no exact code
// page 437 form, arrives as it came), any other text written for the host.
void AppendWord(HostBuffer* out, const char* word, size_t n) {
  if (const char* host = ParameterOf(word, n)) {
    HostBufferAppend(out, host, strlen(host));
  } else {
    HostAppendFromDos(out, word, n);
  }
}

// Appends one argument, NUL-ended.
void AppendArgument(HostBuffer* args, const char* word, size_t n) {
  AppendWord(args, word, n);
  HostBufferAppendByte(args, '\0');
}

// Appends one word quoted for a POSIX shell: between single quotes, each
// single quote of its own written as '\''.
void AppendQuotedWord(HostBuffer* out, const char* word, size_t n) {
  HostBuffer host;
  AppendWord(&host, word, n);
  HostBufferAppendByte(out, '\'');
  for (size_t i = 0; i < host.length; ++i) {
    if (host.data[i] == '\'') {
      HostBufferAppend(out, "'\\''", 4);
    } else {
      HostBufferAppendByte(out, host.data[i]);
    }
  }
  HostBufferAppendByte(out, '\'');
  if (host.failed) out->failed = true;
}

// How a tail is handed over: as arguments, each NUL-ended, or as one
// command line for a shell's -c.
enum class Form { kArguments, kShell };

// Appends one word in the form: an argument, or a quoted word after a
// blank (none before the first of a value).
void PutWord(HostBuffer* out, Form form, const char* word, size_t n, size_t* count) {
  if (form == Form::kArguments) {
    AppendArgument(out, word, n);
  } else {
    if (*count > 0) HostBufferAppendByte(out, ' ');
    AppendQuotedWord(out, word, n);
  }
  ++*count;
}

// Appends the words of `text` (n bytes) split at blanks, double quotes
// grouping blanks into one word and themselves removed ("" gives an empty
// word); returns how many.
size_t PutWords(HostBuffer* out, Form form, const char* text, size_t n) {
  size_t count = 0;
  bool inWord = false, quoted = false;
  HostBuffer word;
  for (size_t i = 0;; ++i) {
    bool end = i >= n;
    char c = end ? '\0' : text[i];
    bool blank = end || ((c == ' ' || c == '\t') && !quoted);
    if (blank && inWord)
      PutWord(out, form, word.data != nullptr ? word.data : "", word.length, &count);
    if (blank) HostBufferClear(&word);
    if (end) break;
    if (blank) {
      inWord = false;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else {
      HostBufferAppendByte(&word, c);
      inWord = true;
    }
  }
  if (word.failed) out->failed = true;
  return count;
}

// Appends the tail in the form; returns how many arguments. The program's
// own text is split at blanks (double quotes group) for arguments, and
// goes to a shell as it stands (its redirections and patterns keep their
// meaning). A stretch of data is split into words on its own, so that no
// quote in a value reaches past it, and each word is one argument, quoted
// for a shell; one that is exactly a parameter stays the one argument it
// was.
size_t PutTail(HostBuffer* out, Form form, const char* tail, const TailData& data) {
  size_t n = strlen(tail);
  size_t count = 0;
  size_t from = 0;
  for (size_t at = 0; at <= n; ++at) {
    const PlatTailData* d = at < n ? DataAt(data, at) : nullptr;
    if (d == nullptr && at < n) continue;
    // The program's own text before it.
    if (form == Form::kShell) {
      HostAppendFromDos(out, tail + from, at - from);
    } else {
      count += PutWords(out, form, tail + from, at - from);
    }
    if (d == nullptr) break;
    size_t length = d->length < n - at ? d->length : n - at;
    if (ParameterOf(tail + at, length) != nullptr) {
      size_t one = 0;
      PutWord(out, form, tail + at, length, &one);
      ++count;
    } else {
      count += PutWords(out, form, tail + at, length);
    }
    at += length;
    from = at;
    --at;  // the loop steps on to `from`
  }
  if (form == Form::kShell) HostBufferAppendByte(out, '\0');
  return count;
}

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// The shell's name when `base` is one of the POSIX shells, else nullptr.
const char* ShellOf(const char* base) {
  static const char* const kShells[] = {"sh", "dash", "bash", "zsh", "ksh", "busybox"};
  for (const char* s : kShells)
    if (strcmp(base, s) == 0) return s;
  return nullptr;
}

// The shell's name (the file itself, or what a link to it leads to), or
// nullptr when the host file is no POSIX shell.
const char* ShellName(const char* hostPath) {
  if (const char* shell = ShellOf(BaseName(hostPath))) return shell;
  char real[PATH_MAX];
  if (realpath(hostPath, real) == nullptr) return nullptr;
  return ShellOf(BaseName(real));
}

// The command after a leading "/C " (blanks before it allowed), or nullptr.
const char* InterpreterCommand(const char* tail) {
  while (*tail == ' ' || *tail == '\t') tail++;
  if (tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) return nullptr;
  if (tail[2] == 0) return tail + 2;
  if (tail[2] != ' ') return nullptr;
  return tail + 3;
}

// The child's arguments, NUL-ended back to back; returns how many.
size_t ChildArguments(const char* hostPath, const char* tail, const TailData& data,
                      HostBuffer* args) {
  const char* shell = ShellName(hostPath);
  const char* command = shell == nullptr ? nullptr : InterpreterCommand(tail);
  HostBufferAppend(args, hostPath, strlen(hostPath) + 1);
  if (command == nullptr) return 1 + PutTail(args, Form::kArguments, tail, data);
  size_t count = 1;
  if (strcmp(shell, "busybox") == 0) {
    HostBufferAppend(args, "sh", 3);
    ++count;
  }
  HostBufferAppend(args, "-c", 3);
  TailData inCommand = data;
  inCommand.skipped = data.skipped + static_cast<size_t>(command - tail);
  PutTail(args, Form::kShell, command, inCommand);
  return count + 2;
}

// The host path of a program that can be started, or a DOS error. A name
// that begins with '/' is a host path whatever the current drive (a
// COMSPEC in host form): C: is the host's root.
int ProgramHostPath(const char* program, HostPath* hostPath) {
  if (program == nullptr || program[0] == 0) return kDosFileNotFound;
  HostResolved r;
  int err = 0;
  if (program[0] == '/') {
    char onC[kHostPathRoom + 2];
    size_t n = strlen(program);
    if (n + 3 > sizeof onC) return kDosPathNotFound;
    onC[0] = 'C';
    onC[1] = ':';
    memcpy(onC + 2, program, n + 1);
    err = HostResolve(onC, &r);
  } else {
    err = HostResolve(program, &r);
  }
  if (err == 0) err = HostMissingError(r);
  if (err != 0) return err;
  struct stat st;
  if (stat(r.host.text, &st) != 0) return DosErrorFromErrno(errno, true);
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  *hostPath = r.host;
  return 0;
}

uint16_t ReturnCodeWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) return 0x0100;
  return 0x0200;
}

// Spawn attributes: every signal at its default disposition, those the
// program's own parent had set to be ignored excepted, and none blocked,
// so the child can die of SIGINT although we ignore it.
void DefaultSignals(posix_spawnattr_t* attr) {
  sigset_t defaults, none;
  HostChildDefaultSignals(&defaults);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

int WaitFor(pid_t pid, int* status) {
  for (;;) {
    if (waitpid(pid, status, 0) == pid) return 0;
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
}

int Spawn(const HostPath& hostPath, const char* tail, const TailData& data, uint16_t* returnCode) {
  HostBuffer args, env;
  size_t argCount = ChildArguments(hostPath.text, tail, data, &args);
  size_t envCount = HostChildEnvironment(&env);
  if (args.failed || env.failed) return kDosNoMemory;
  char** argv = HostStringVector(&args, argCount);
  char** envp = HostStringVector(&env, envCount);
  if (argv == nullptr || envp == nullptr) {
    free(argv);
    free(envp);
    return kDosNoMemory;
  }

  HostResolved cwd;
  bool haveCwd = HostResolve(".", &cwd) == 0 && HostMissingError(cwd) == 0;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (haveCwd) posix_spawn_file_actions_addchdir_np(&actions, cwd.host.text);
  if (g_child.input >= 0) posix_spawn_file_actions_adddup2(&actions, g_child.input, 0);
  if (g_child.output >= 0) posix_spawn_file_actions_adddup2(&actions, g_child.output, 1);
  if (g_child.output == kChildNul)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  DefaultSignals(&attr);

  // The ending signals wait until the child is known, so that they can
  // pass it on.
  sigset_t deadly, saved;
  HostEndingSignals(&deadly);
  sigprocmask(SIG_BLOCK, &deadly, &saved);
  pid_t pid = 0;
  int err = posix_spawn(&pid, hostPath.text, &actions, &attr, argv, envp);
  if (err == 0) g_child.running = pid;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  free(argv);
  free(envp);
  if (err != 0) return DosErrorFromErrno(err, true);

  int status = 0;
  int waitErr = WaitFor(pid, &status);
  g_child.running = 0;
  if (waitErr != 0) return waitErr;
  *returnCode = ReturnCodeWord(status);
  return 0;
}

}  // namespace

namespace {

// Copies `text` to `p`; returns the end of the copy.
char* PutText(char* p, const char* text) {
  while (*text != 0) *p++ = *text++;
  return p;
}

// Writes `pid` in decimal to `p`; returns the end of the digits.
char* PutNumber(char* p, pid_t pid) {
  char digits[16];
  size_t n = 0;
  for (unsigned long v = static_cast<unsigned long>(pid); n == 0 || v != 0; v /= 10)
    digits[n++] = static_cast<char>('0' + v % 10);
  while (n > 0) *p++ = digits[--n];
  return p;
}

// "/proc/N/task/N/children" for the process N.
void ChildrenFileName(pid_t pid, char* name) {
  char* p = PutText(name, "/proc/");
  p = PutNumber(p, pid);
  p = PutText(p, "/task/");
  p = PutNumber(p, pid);
  p = PutText(p, "/children");
  *p = 0;
}

// The processes `root` started, and the ones they started in turn, after
// `root` itself in `pids`; returns how many (at most `room`). All are read
// before any is signalled: a shell killed first would leave its own
// children to init. Only open, read and close: this runs in a handler.
size_t ProcessTree(pid_t root, pid_t* pids, size_t room) {
  size_t count = 0;
  pids[count++] = root;
  for (size_t next = 0; next < count; ++next) {
    char name[64];
    ChildrenFileName(pids[next], name);
    int fd = openat(AT_FDCWD, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char block[512];
    long value = 0;
    bool inNumber = false;
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0) {
      for (ssize_t i = 0; i < got; ++i) {
        char c = block[i];
        if (c >= '0' && c <= '9') {
          value = value * 10 + (c - '0');
          inNumber = true;
        } else if (inNumber) {
          if (count < room) pids[count++] = static_cast<pid_t>(value);
          value = 0;
          inNumber = false;
        }
      }
    }
    if (inNumber && count < room) pids[count++] = static_cast<pid_t>(value);
    close(fd);
  }
  return count;
}

}  // namespace

void HostEndChild(int sig) {
  pid_t pid = static_cast<pid_t>(g_child.running);
  if (pid <= 0) return;
  // The whole tree, as a hang-up of the terminal would reach it: a command
  // run through the shell is the shell's child, not ours.
  pid_t tree[256];
  size_t count = ProcessTree(pid, tree, sizeof tree / sizeof tree[0]);
  for (size_t i = 0; i < count; ++i) kill(tree[i], sig);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  g_child.running = 0;
}

void PlatSetChildHandles(int input, int output) {
  g_child.input = input;
  g_child.output = output;
}

int PlatRunProgram(const char* program, const char* tail, const PlatTailData* data, int dataCount,
                   uint16_t* returnCode) {
  *returnCode = 0;
  // The handles serve this one start, whatever becomes of it.
  struct Forget {
    ~Forget() { g_child.input = g_child.output = -1; }
  } forget;
#ifdef VARNEL_TEST_SWITCHES
  if (HostChildrenBlocked()) return kDosAccessDenied;
#endif
  HostPath hostPath;
  int err = ProgramHostPath(program, &hostPath);
  if (err != 0) return err;

  // A signal that ends the program ends the child too (set before the two
  // below are ignored, so that their dispositions at start are read).
  HostSignalsArm();
  // Everything we wrote reaches the terminal before the child writes; the
  // terminal is in its normal mode while the child has it.
  HostTerminalSuspend();
  HostDisposition oldInt, oldQuit;
  bool intSet = HostSetSignal(SIGINT, SIG_IGN, &oldInt);
  bool quitSet = HostSetSignal(SIGQUIT, SIG_IGN, &oldQuit);

  TailData stretches = {data, data == nullptr ? 0 : dataCount, 0};
  err = Spawn(hostPath, tail == nullptr ? "" : tail, stretches, returnCode);

  if (intSet) HostPutSignalBack(SIGINT, oldInt);
  if (quitSet) HostPutSignalBack(SIGQUIT, oldQuit);
  HostTerminalResume();
  if (err == 0) g_child.lastReturnCode = *returnCode;
  return err;
}

uint16_t PlatLastReturnCode() {
  uint16_t code = g_child.lastReturnCode;
  g_child.lastReturnCode = 0;
  return code;
}

void PlatReboot() { PlatExit(0); }
