// Start and end of a program: the arguments, break checking and Ctrl-Break,
// the signal handlers that give the terminal back on every way out, and
// the screen dump.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

extern char** environ;

namespace {

// The program's arguments, the break check's two flags, and what the
// signal handlers and the ways out share.
struct ProcessState {
  int argc = 0;
  char** argv = nullptr;
  // Break checking is on at start; kept as "off" so that the record starts
  // all zero and takes no room in the program file.
  volatile sig_atomic_t breakOff = 0;
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t ending = 0;
  // Which signals were ignored when the program started, for each signal
  // whose disposition has been read (by the first handler set on it).
  bool ignoredAtStart[_NSIG]{};
  bool read[_NSIG]{};
  // The handlers of the ending, fatal and job-control signals are set.
  bool armed = false;
  bool plain = false;  // started by PlatStartPlain: no screen, so no screen dump either
};
ProcessState g_process;

// What the program does on a signal it handles itself.
enum class SignalRole : uint8_t {
  kBreak,     // SIGINT: Ctrl-Break, recorded for the break check
  kEnding,    // ends the program: the child tree first, then the terminal back
  kFatal,     // a fault of the program's own: the terminal back (unless a
              // sanitizer or debugger already has it)
  kIgnore,    // ignored all along
  kStop,      // SIGTSTP: leave raw mode, stop
  kContinue,  // SIGCONT: raw mode again
};

struct HandledSignal {
  int sig;
  SignalRole role;
};

// The one table of the signals the program handles itself: every signal
// whose default would end the process (the real-time ones, numbered at run
// time, are added by RoleOf), and the job-control pair. Every other signal
// keeps the disposition it was started with, so a child reads it where it
// stands instead of at every start.
const HandledSignal kHandledSignals[] = {
    {SIGINT, SignalRole::kBreak},   {SIGTERM, SignalRole::kEnding},
    {SIGHUP, SignalRole::kEnding},  {SIGQUIT, SignalRole::kEnding},
    {SIGALRM, SignalRole::kEnding}, {SIGUSR1, SignalRole::kEnding},
    {SIGUSR2, SignalRole::kEnding}, {SIGVTALRM, SignalRole::kEnding},
    {SIGPROF, SignalRole::kEnding}, {SIGXCPU, SignalRole::kEnding},
    {SIGPIPE, SignalRole::kEnding}, {SIGIO, SignalRole::kEnding},
    {SIGPWR, SignalRole::kEnding},  {SIGSTKFLT, SignalRole::kEnding},
    {SIGSEGV, SignalRole::kFatal},  {SIGBUS, SignalRole::kFatal},
    {SIGFPE, SignalRole::kFatal},   {SIGILL, SignalRole::kFatal},
    {SIGABRT, SignalRole::kFatal},  {SIGSYS, SignalRole::kFatal},
    {SIGTRAP, SignalRole::kFatal},  {SIGXFSZ, SignalRole::kIgnore},
    {SIGTSTP, SignalRole::kStop},   {SIGCONT, SignalRole::kContinue},
};

// The role of a signal; false for one the program leaves alone.
bool RoleOf(int sig, SignalRole* role) {
  for (const HandledSignal& h : kHandledSignals) {
    if (h.sig == sig) {
      *role = h.role;
      return true;
    }
  }
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) {
    *role = SignalRole::kEnding;
    return true;
  }
  return false;
}

bool IgnoredNow(int sig) {
  HostDisposition old;
  return HostReadSignal(sig, &old) && HostHandlerOf(old) == SIG_IGN;
}

// Descriptors 0 to 2 that are closed are opened on /dev/null, so that no
// file the program opens later is taken for standard input or output (the
// program's own file read as keys, say).
// One poll that waits for nothing tells all three apart: a closed one
// comes back POLLNVAL.
void OpenMissingStandardFiles() {
  struct pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (poll(fds, 3, 0) < 0) return;
  for (int fd = 0; fd <= 2; ++fd) {
    if ((fds[fd].revents & POLLNVAL) == 0) continue;
    int opened = openat(AT_FDCWD, "/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) close(opened);  // fd was taken meanwhile
  }
}

void OnInterrupt(int) {
  if (!g_process.breakOff) g_process.breakPending = 1;
}

// Ending and fatal signals: the child tree ended (for a signal from
// outside), the terminal back, then die of the signal.
void OnDeadly(int sig) {
  SignalRole role = SignalRole::kFatal;
  if (RoleOf(sig, &role) && role == SignalRole::kEnding) HostEndChild(sig);
  HostDeleteUnfinishedFiles();
  HostTerminalRestore();
  HostSetSignal(sig, SIG_DFL, nullptr);
  raise(sig);
}

void OnStop(int) {
  int saved = errno;
  bool raw = HostTerminalRawWanted();
  HostTerminalRestore();
  HostSetSignal(SIGTSTP, SIG_DFL, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Going on after SIGCONT.
  HostSetSignal(SIGTSTP, OnStop, nullptr);
  if (raw && !g_process.ending) {
    HostTerminalEnterRaw();
    HostScreenTerminalReset(0, 0);
  }
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  // Stopped by a signal we could not catch: take the terminal again.
  if (!g_process.ending && !HostTerminalHandedOver() && !HostTerminalRawWanted() &&
      HostInputIsTerminal()) {
    HostTerminalEnterRaw();
    HostScreenTerminalReset(0, 0);
  }
  errno = saved;
}

// Installs a handler, except for a signal that was ignored at start: what
// the parent set to be ignored (nohup, a background job) stays ignored.
// The handler is set and the disposition it replaces read in one call; the
// rare signal that must keep its disposition gets it back in a second. The
// first handler set on a signal records whether it was ignored (a fuzz
// target starts many programs in one process, and the later starts find
// the program's own handlers).
void Install(int sig, void (*handler)(int), bool onlyIfDefault) {
  if (g_process.read[sig] && g_process.ignoredAtStart[sig]) return;
  // No SA_RESTART: a key read wakes up for Ctrl-Break.
  HostDisposition old;
  if (!HostSetSignal(sig, handler, &old)) return;
  if (!g_process.read[sig]) g_process.ignoredAtStart[sig] = HostHandlerOf(old) == SIG_IGN;
  g_process.read[sig] = true;
  if (g_process.ignoredAtStart[sig] || (onlyIfDefault && HostHandlerOf(old) != SIG_DFL))
    HostPutSignalBack(sig, old);
}

// One signal by its role.
void InstallOne(int sig, SignalRole role) {
  switch (role) {
    case SignalRole::kBreak:
      Install(sig, OnInterrupt, false);
      break;
    case SignalRole::kEnding:
      Install(sig, OnDeadly, false);
      break;
    case SignalRole::kFatal:
      // Left to a sanitizer or debugger that has it.
      Install(sig, OnDeadly, true);
      break;
    case SignalRole::kIgnore:
      // SIGXFSZ: a write past the file-size limit fails with an error
      // the program reports, instead of killing it half-way through a
      // file.
      Install(sig, SIG_IGN, false);
      break;
    case SignalRole::kStop:
      Install(sig, OnStop, false);
      break;
    case SignalRole::kContinue:
      Install(sig, OnContinue, false);
      break;
  }
}

// What a program needs from its first instruction: Ctrl-Break reported by
// the break check.
void InstallStartSignals() { InstallOne(SIGINT, SignalRole::kBreak); }

void RestoreAtExit() { HostTerminalRestore(); }

}  // namespace

// Dispositions by the system call itself: the C library's sigaction would
// also unblock its own thread signals with a second system call the first
// time (this program starts no threads), and the kernel's record is all a
// disposition read here has to give back.
#if defined(__x86_64__) && defined(__linux__)

// The return from a handler: rt_sigreturn, coded as the C libraries code
// it (mov $15, %rax; syscall), by which debuggers and unwinders know a
// signal frame.
extern "C" void HostSignalReturn();
asm(".pushsection .text.HostSignalReturn,\"ax\",@progbits\n"
    ".type HostSignalReturn,@function\n"
    "HostSignalReturn:\n"
    "  movq $15, %rax\n"
    "  syscall\n"
    ".size HostSignalReturn,.-HostSignalReturn\n"
    ".popsection\n");

namespace {

constexpr unsigned long kRestorer = 0x04000000;  // SA_RESTORER

// rt_sigaction: the new disposition (none: only read), the old one (none:
// not wanted); false when the kernel refused.
bool SetDisposition(int sig, const HostDisposition* set, HostDisposition* old) {
  long result;
  register long maskBytes asm("r10") = sizeof(uint64_t);
  asm volatile("syscall"
               : "=a"(result)
               : "0"(13L), "D"(static_cast<long>(sig)), "S"(set), "d"(old), "r"(maskBytes)
               : "rcx", "r11", "memory");
  return result == 0;
}

}  // namespace

bool HostSetSignal(int sig, void (*handler)(int), HostDisposition* old) {
  const HostDisposition set = {handler, kRestorer, HostSignalReturn, 0};
  return SetDisposition(sig, &set, old);
}

bool HostReadSignal(int sig, HostDisposition* now) { return SetDisposition(sig, nullptr, now); }

void HostPutSignalBack(int sig, const HostDisposition& old) { SetDisposition(sig, &old, nullptr); }

#else

bool HostSetSignal(int sig, void (*handler)(int), HostDisposition* old) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  return sigaction(sig, &sa, old != nullptr ? &old->action : nullptr) == 0;
}

bool HostReadSignal(int sig, HostDisposition* now) {
  return sigaction(sig, nullptr, &now->action) == 0;
}

void HostPutSignalBack(int sig, const HostDisposition& old) {
  sigaction(sig, &old.action, nullptr);
}

#endif

// The ending, fatal and job-control signals, set once the program has
// something to give back or finish on its way out: the terminal in raw
// mode or under a cursor query, output held back, a child, a file that must
// not outlive it unfinished. Until then each of these signals does what
// its default does anyway, and a program that ends before (an empty one,
// one that only computes) never spends the system calls. SIGXFSZ is
// ignored from the first write on, so that a write past the file-size
// limit fails with an error instead of killing the program. The real-time
// ones go without a search of the table for every signal number.
void HostSignalsArm() {
  if (g_process.armed) return;
  g_process.armed = true;
  // The terminal and the held-back output also go back when the program
  // leaves by exit() without PlatExit.
  atexit(RestoreAtExit);
  for (const HandledSignal& h : kHandledSignals) {
    if (h.role != SignalRole::kBreak) {
      InstallOne(h.sig, h.role);
    } else if (!g_process.read[h.sig]) {
      // Set at start; read here only where no start set them (a test).
      g_process.ignoredAtStart[h.sig] = IgnoredNow(h.sig);
      g_process.read[h.sig] = true;
    }
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallOne(sig, SignalRole::kEnding);
}

namespace {

HostSettings g_settings;
bool g_settingsRead = false;

// The value of `name` in an environment string, or nullptr.
const char* ValueOf(const char* s, const char* name) {
  while (*name != '\0' && *s == *name) {
    ++s;
    ++name;
  }
  return *name == '\0' && *s == '=' ? s + 1 : nullptr;
}

// Every setting in one pass, when the first of them is needed (the screen,
// the output's kind, the dump at the end); of two strings for one name the
// first counts, as getenv would find it.
void ReadSettings() {
  HostSettings& g = g_settings;
  g = HostSettings{};
  g_settingsRead = true;
  // The first letters wanted (N, T, V) by their low six bits: one bit test
  // passes over most strings (the few others that share the bits are
  // control or high bytes, which the switch passes over).
  constexpr uint64_t kFirstLetters = 1ull << ('N' & 63) | 1ull << ('T' & 63) | 1ull << ('V' & 63);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* s = *e;
    if ((kFirstLetters >> (static_cast<uint8_t>(s[0]) & 63) & 1) == 0) continue;
    const char* v = nullptr;
    switch (s[0]) {
      case 'T':
        if (g.term == nullptr) g.term = ValueOf(s, "TERM");
        break;
      case 'N':
        if (g.noColor == nullptr) g.noColor = ValueOf(s, "NO_COLOR");
        break;
      case 'V':
        if ((v = ValueOf(s, "VARNEL_SCREEN")) != nullptr) {
          if (g.screen == nullptr) g.screen = v;
        } else if (g.screenDump == nullptr) {
          g.screenDump = ValueOf(s, "VARNEL_SCREEN_DUMP");
        }
        break;
      default:
        break;
    }
  }
}

// The name the screen dump goes to at the end. When nothing has needed
// the settings yet (the screen was never used), only this one is looked
// for: the others serve the screen, and the dump, if there is one, reads
// them as it sets the model up.
const char* DumpName() {
  if (g_settingsRead) return g_settings.screenDump;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* s = *e;
    if (s[0] != 'V') continue;
    if (const char* v = ValueOf(s, "VARNEL_SCREEN_DUMP")) return v;
  }
  return nullptr;
}

void Finish() {
  HostScreenFinish();
  const char* dump = g_process.plain ? nullptr : DumpName();
  if (dump != nullptr && dump[0] != '\0') HostScreenDump(dump);
  // Whatever the restore gives back (output held, raw mode, a cursor
  // query's settings) was armed for first.
  if (g_process.armed) HostTerminalRestore();
}

}  // namespace

int HostAboveStandardFiles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  OpenMissingStandardFiles();
  return moved;
}

// What both starts do first: the arguments and the system half of the
// layer. A program's first file is its own, which HostAboveStandardFiles
// keeps clear of a closed standard descriptor; a tool fills them at once.
static void StartSystem(int argc, char** argv) {
  g_process.argc = argc;
  g_process.argv = argv;
  HostSystemStart(argc, argv);
}

const HostSettings& HostStartSettings() {
  if (!g_settingsRead) ReadSettings();
  return g_settings;
}

void PlatStart(int argc, char** argv) {
  g_settingsRead = false;
  StartSystem(argc, argv);
  HostTerminalStart();
  InstallStartSignals();
  HostTerminalEnterRaw();
  HostScreenStart();
}

void PlatStartPlain(int argc, char** argv) {
  g_process.plain = true;
  OpenMissingStandardFiles();
  StartSystem(argc, argv);
  HostTerminalStartPlain();
  // A tool may be stopped at any point of its work: every handler at once.
  HostSignalsArm();
  Install(SIGINT, OnDeadly, false);
  g_process.breakOff = 1;
}

[[noreturn]] void PlatExit(int code) {
  g_process.ending = 1;
  Finish();
#ifdef VARNEL_TEST_SWITCHES
  if (HostExitHookFn hook = HostExitHook()) {
    g_process.ending = 0;
    hook(code);
  }
#endif
  // Until the program has armed, nothing of its own is registered to run
  // at exit (and it uses no C stdio), so the process ends at once.
  if (!g_process.armed) _exit(code);
  exit(code);
}

int PlatArgCount() { return g_process.argc > 1 ? g_process.argc - 1 : 0; }

const char* PlatArg(int i) {
  if (i < 1 || i >= g_process.argc || g_process.argv == nullptr || g_process.argv[i] == nullptr)
    return "";
  return g_process.argv[i];
}

int PlatArgText(int i, uint8_t* out, int room) {
  if (room <= 0) return 0;
  const char* arg = PlatArg(i);
  return static_cast<int>(HostCp437FromHost(arg, strlen(arg), out, static_cast<size_t>(room)));
}

void HostChildDefaultSignals(sigset_t* set) {
  // Every bit set, numbers the C library keeps for itself included (its
  // sigfillset leaves them out, and its spawn would then ignore them).
  memset(set, 0xFF, sizeof *set);
  for (int sig = 1; sig < _NSIG; ++sig)
    if (g_process.read[sig] ? g_process.ignoredAtStart[sig] : IgnoredNow(sig)) sigdelset(set, sig);
}

void HostEndingSignals(sigset_t* set) {
  sigemptyset(set);
  for (int sig = 1; sig < _NSIG; ++sig) {
    SignalRole role = SignalRole::kFatal;
    if (RoleOf(sig, &role) && role == SignalRole::kEnding) sigaddset(set, sig);
  }
}

void PlatSetBreakChecking(bool on) {
  g_process.breakOff = on ? 0 : 1;
  if (!on) g_process.breakPending = 0;
}

bool PlatBreakChecking() { return g_process.breakOff == 0; }

bool HostBreakPending() {
  return g_process.breakPending && !g_process.breakOff && !g_process.ending;
}

void HostBreakCheck() {
  if (HostBreakPending()) HostBreakEnd();
}

[[noreturn]] void HostBreakEnd() {
  if (!g_process.ending) {
    g_process.ending = 1;
    g_process.breakPending = 0;
    HostKeyboardDiscard();
    static const uint8_t kCaretC[4] = {'^', 'C', 13, 10};
    PlatConsoleWrite(kCaretC, 4, HostScreenLastAttribute());
  }
  HostDeleteUnfinishedFiles();
  PlatExit(255);
}
