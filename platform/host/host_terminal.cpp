#include "platform/host/host_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/bulk_storage.h"
#include "platform/host/host_internal.h"
#include "platform/host/terminal_sequences.h"
#include "platform/platform.h"

namespace {

// The terminal's modes: which standard handles are terminals, the
// settings to put back, who has the terminal, and whether it is gone.
struct TerminalModes {
  // Standard output is looked at when something first needs to know (a
  // write, the screen, a poll), so a program that never gets that far
  // never asks.
  bool outKnown = false;
  bool outTerminal = false;  // terminal mode of the screen
  bool outTty = false;       // standard output is a terminal (also TERM=dumb)
  bool inTerminal = false;
  // Saved settings of standard input; written once, before raw mode.
  struct termios saved {};
  // The controlling terminal's settings while a cursor query on it is under
  // way (CursorQuery), to put back also from a signal handler.
  struct termios querySaved {};
  volatile sig_atomic_t haveSaved = 0;
  volatile sig_atomic_t rawWanted = 0;
  volatile sig_atomic_t handedOver = 0;  // a child has the terminal
  // Something was drawn since the last reset: the reset is due at the end.
  volatile sig_atomic_t resetDue = 0;
  // The terminal is gone: set by a hang-up seen on it or an error reading
  // or writing it.
  volatile sig_atomic_t gone = 0;
  long lastPollMs = 0;  // when the terminal was last looked at
  bool startedBefore = false;
};
TerminalModes g_modes;

// Output buffer; flushed by HostOutFlush and before it runs over. While
// `busy` is set the buffer is being changed, and a signal handler leaves it
// alone. The bytes lie with the large tables: a program that writes
// nothing never touches their pages, though every end looks at the length.
struct OutputBuffer {
  volatile size_t length = 0;
  volatile sig_atomic_t busy = 0;
};
OutputBuffer g_output;
PLAT_BULK(g_outputBytes) char g_outputBytes[8192];

// Bytes read from standard input that are not yet taken (keys that came
// while the cursor position was asked for), oldest first; the first
// `released` of them were given up by a hold and are taken as they are.
struct KeptInput {
  int length = 0;
  int released = 0;
  uint8_t bytes[512]{};
};
KeptInput g_kept;

void LookAtOutput();
bool OutTty();

// A cursor query: the controlling terminal while one is under way on it
// (-1: none), and the answers still to come.
struct CursorQuery {
  volatile int fd = -1;
  bool cprLate = false;  // the position answer of a query is still to come
  bool daLate = false;   // the sentinel answer of a query is still to come
  long lateUntil = 0;
  long holdUntil = 0;  // 0: nothing is held back
};
CursorQuery g_query;

// How long the terminal has to begin its answer to a cursor query before
// the program goes on without it: long enough for a terminal on the same
// machine, short enough that a pseudo-terminal with nobody behind it costs
// little. Once the answer has begun, the rest may take up to a second.
constexpr long kQueryFirstByteMs = 50;
constexpr long kQueryWaitMs = 1000;
// The terminal is looked at (a typed Ctrl-C, a hang-up) at most this often
// between console writes and key reads.
constexpr long kPollEveryMs = 5;
// An answer that did not come in time may still come, ahead of the keys
// typed after it; it is looked for in the input this long after its query.
constexpr long kLateAnswerMs = 10000;
// How long bytes that may be the start of such an answer are held back
// while the rest of it is still to come.
constexpr long kAnswerHoldMs = 500;

// A copy into the output buffer. Lines of text are most of what goes
// there: from 16 bytes on they go 16 at a time, the last 16 overlapping the
// ones before.
void CopyBytes(char* to, const char* from, size_t n) {
#ifdef __SSE2__
  if (n >= 16) {
    for (size_t i = 0;; i += 16) {
      if (i + 16 > n) i = n - 16;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
      if (i + 16 == n) return;
    }
  }
#endif
  memcpy(to, from, n);
}

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EIO && g_modes.outTty) g_modes.gone = 1;  // a terminal that was hung up
      return;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
}

int SetAttr(const struct termios* t, int when) {
  int r;
  do {
    r = tcsetattr(STDIN_FILENO, when, t);
  } while (r < 0 && errno == EINTR);
  return r;
}

long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads what is available within the time left; returns the count, 0 on
// timeout, -1 at end or on an error.
int ReadWithin(int fd, uint8_t* buf, int size, int timeoutMs) {
  struct pollfd p = {fd, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  ssize_t got = read(fd, buf, static_cast<size_t>(size));
  if (got < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (got == 0) return -1;
  return static_cast<int>(got);
}

void KeepInput(const uint8_t* s, int n) {
  for (int i = 0; i < n && g_kept.length < static_cast<int>(sizeof(g_kept.bytes)); i++)
    g_kept.bytes[g_kept.length++] = s[i];
}

// Takes n bytes out of buf at `at`; the new length.
int Cut(uint8_t* buf, int len, int at, int n) {
  memmove(buf + at, buf + at + n, static_cast<size_t>(len - at - n));
  return len - n;
}

// Finds ESC [ ? ... c (the answer to ESC[c) in buf; its start or -1.
int FindDeviceAnswer(const uint8_t* buf, int len, int* end) {
  for (int i = 0; i + 2 < len; i++) {
    if (buf[i] != 0x1B || buf[i + 1] != '[' || buf[i + 2] != '?') continue;
    int j = i + 3;
    while (j < len && ((buf[j] >= '0' && buf[j] <= '9') || buf[j] == ';')) j++;
    if (j < len && buf[j] == 'c') {
      *end = j + 1;
      return i;
    }
  }
  return -1;
}

// Finds the last ESC [ row ; col R before `limit`; its start or -1.
int FindPositionAnswer(const uint8_t* buf, int limit, int* end, int* row, int* col) {
  int found = -1;
  for (int i = 0; i + 1 < limit; i++) {
    if (buf[i] != 0x1B || buf[i + 1] != '[') continue;
    int j = i + 2, r = 0, c = 0, digitsR = 0, digitsC = 0;
    while (j < limit && buf[j] >= '0' && buf[j] <= '9') r = r * 10 + (buf[j++] - '0'), digitsR++;
    if (j >= limit || buf[j] != ';' || digitsR == 0 || digitsR > 4) continue;
    j++;
    while (j < limit && buf[j] >= '0' && buf[j] <= '9') c = c * 10 + (buf[j++] - '0'), digitsC++;
    if (j >= limit || buf[j] != 'R' || digitsC == 0 || digitsC > 4) continue;
    found = i;
    *end = j + 1;
    *row = r;
    *col = c;
  }
  return found;
}

void AskPosition() {
  HostOutSeq(Seq::kAskPosition);
  HostOutSeq(Seq::kAskDevice);
  HostOutFlush();
}

bool LateAnswersAwaited();
int TakeOutLateAnswers(uint8_t* buf, int len);

// Reads the answers to AskPosition from fd into buf until the sentinel
// answer has come (*daStart: where it starts, else -1), the buffer is full
// or the time is up: a short time for the answer to begin, a longer one
// once an ESC has come. With `lateFirst`, the late answers of an earlier
// query are taken out first. The count read.
int ReadAnswers(int fd, uint8_t* buf, int size, int* daStart, bool lateFirst) {
  int len = 0, daEnd = 0;
  long start = NowMs();
  *daStart = -1;
  while (len < size) {
    bool begun = memchr(buf, 0x1B, static_cast<size_t>(len)) != nullptr;
    long left = start + (begun ? kQueryWaitMs : kQueryFirstByteMs) - NowMs();
    if (left <= 0) break;
    int got = ReadWithin(fd, buf + len, size - len, static_cast<int>(left));
    if (got < 0) break;
    len += got;
    // The answers of an earlier query that came too late come first.
    if (lateFirst && LateAnswersAwaited()) len = TakeOutLateAnswers(buf, len);
    if (lateFirst && LateAnswersAwaited()) continue;
    *daStart = FindDeviceAnswer(buf, len, &daEnd);
    if (*daStart >= 0) break;
  }
  return len;
}

bool LateAnswersAwaited() {
  if ((g_query.cprLate || g_query.daLate) && NowMs() > g_query.lateUntil)
    g_query.cprLate = g_query.daLate = false;
  return g_query.cprLate || g_query.daLate;
}

// Takes the late answers of a query out of buf when the sentinel answer is
// in it: that answer and the last position answer before it. The new
// length.
int TakeOutLateAnswers(uint8_t* buf, int len) {
  int daEnd = 0;
  int daStart = FindDeviceAnswer(buf, len, &daEnd);
  if (daStart < 0) return len;
  len = Cut(buf, len, daStart, daEnd - daStart);
  int cprEnd = 0, r = 0, c = 0;
  int cprStart = g_query.cprLate ? FindPositionAnswer(buf, daStart, &cprEnd, &r, &c) : -1;
  if (cprStart >= 0) len = Cut(buf, len, cprStart, cprEnd - cprStart);
  g_query.cprLate = g_query.daLate = false;
  return len;
}

// Where in buf an answer may start that is not complete yet (ESC, then '['
// and the digits, ';' and '?' of its parameters up to the end, or a whole
// position answer whose sentinel is still to come); len when there is none.
int AnswerStart(const uint8_t* buf, int len) {
  for (int i = 0; i < len; i++) {
    if (buf[i] != 0x1B) continue;
    int j = i + 1;
    if (j < len && buf[j] != '[') continue;
    j++;
    while (j < len && ((buf[j] >= '0' && buf[j] <= '9') || buf[j] == ';' || buf[j] == '?')) j++;
    if (j >= len) return i;
    int end = 0, r = 0, c = 0;
    if (g_query.cprLate && buf[j] == 'R' &&
        FindPositionAnswer(buf + i, j + 1 - i, &end, &r, &c) == 0)
      return i;
  }
  return len;
}

// How many kept bytes may be taken as keys now: all of them, but while a
// late answer is awaited not the ones from where it may start, for a short
// time.
int ReadyKeptBytes() {
  if (g_kept.released > 0) return g_kept.released;
  if (LateAnswersAwaited()) g_kept.length = TakeOutLateAnswers(g_kept.bytes, g_kept.length);
  int ready = LateAnswersAwaited() ? AnswerStart(g_kept.bytes, g_kept.length) : g_kept.length;
  if (ready == g_kept.length) {
    g_query.holdUntil = 0;
    return ready;
  }
  long now = NowMs();
  if (g_query.holdUntil == 0) g_query.holdUntil = now + kAnswerHoldMs;
  if (now >= g_query.holdUntil || g_kept.length == static_cast<int>(sizeof(g_kept.bytes))) {
    g_query.holdUntil = 0;
    g_kept.released = g_kept.length;
    return g_kept.released;
  }
  return ready;
}

int TakeKept() {
  uint8_t b = g_kept.bytes[0];
  g_kept.length = Cut(g_kept.bytes, g_kept.length, 0, 1);
  if (g_kept.released > 0) g_kept.released--;
  return b;
}

int ReadInputByte(int timeoutMs) {
  if (timeoutMs >= 0) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r < 0) return errno == EINTR ? kInputInterrupted : kInputEnd;
    if (r == 0) return kInputTimeout;
  }
  uint8_t b;
  ssize_t got = read(STDIN_FILENO, &b, 1);
  if (got == 1) return b;
  if (got < 0 && errno == EINTR) return kInputInterrupted;
  if (got < 0 && errno == EAGAIN) {
    // Non-blocking input left behind by someone else: wait for it.
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) < 0 && errno == EINTR) return kInputInterrupted;
    return timeoutMs >= 0 ? kInputTimeout : kInputInterrupted;
  }
  return kInputEnd;
}

// One byte from standard input while a late answer may still come: what is
// read goes to the kept bytes, the answer is taken out of them, and a byte
// is taken once it cannot belong to the answer.
int InputByteWatchingAnswers(int timeoutMs) {
  long deadline = timeoutMs >= 0 ? NowMs() + timeoutMs : -1;
  for (;;) {
    if (ReadyKeptBytes() > 0) return TakeKept();
    long now = NowMs();
    long wait = deadline >= 0 ? (deadline > now ? deadline - now : 0) : -1;
    if (g_kept.length == 0 && !LateAnswersAwaited()) return ReadInputByte(static_cast<int>(wait));
    if (g_query.holdUntil != 0) {
      long holdLeft = g_query.holdUntil > now ? g_query.holdUntil - now : 0;
      if (wait < 0 || holdLeft < wait) wait = holdLeft;
    }
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(wait));
    if (r < 0) return errno == EINTR ? kInputInterrupted : kInputEnd;
    if (r == 0) {
      if (deadline >= 0 && NowMs() >= deadline) return kInputTimeout;
      continue;  // the hold ran out: the held bytes are taken next
    }
    ssize_t got = read(STDIN_FILENO, g_kept.bytes + g_kept.length,
                       sizeof(g_kept.bytes) - static_cast<size_t>(g_kept.length));
    if (got < 0 && errno == EINTR) return kInputInterrupted;
    if (got < 0 && errno == EAGAIN) return timeoutMs >= 0 ? kInputTimeout : kInputInterrupted;
    if (got <= 0) {
      if (g_kept.length == 0) return kInputEnd;
      g_kept.released = g_kept.length;  // the end of the input: what is held is all there is
      continue;
    }
    g_kept.length += static_cast<int>(got);
  }
}

// The terminal is gone (hung up, closed): nothing can be shown or read
// any more, so the program ends as it would from the hang-up signal.
[[noreturn]] void TerminalGone() { PlatExit(128 + SIGHUP); }

// Reads what has been typed, without waiting, into the kept bytes (which
// the key reads take first); notes a terminal that is gone. True when a
// Ctrl-C is among the kept bytes.
bool PeekTyped() {
  if (!g_modes.inTerminal || !g_modes.rawWanted || g_modes.handedOver) return false;
  if (g_kept.length < static_cast<int>(sizeof(g_kept.bytes))) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0) {
        g_modes.gone = 1;
        return false;
      }
      ssize_t got = read(STDIN_FILENO, g_kept.bytes + g_kept.length,
                         sizeof(g_kept.bytes) - static_cast<size_t>(g_kept.length));
      if (got > 0) g_kept.length += static_cast<int>(got);
      if (got == 0 || (got < 0 && errno == EIO)) g_modes.gone = 1;
    }
  }
  return memchr(g_kept.bytes, 3, static_cast<size_t>(g_kept.length)) != nullptr;
}

// Whether standard output, a terminal, has been hung up.
void CheckOutputHangUp() {
  if (!OutTty() || g_modes.inTerminal) return;  // standard input's poll sees it
  struct pollfd p = {STDOUT_FILENO, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) g_modes.gone = 1;
}

// The cursor query on a terminal that is not standard input: the
// controlling terminal, when standard output shows it. Its settings are
// changed only for the query (no echo, no line editing); keys typed in
// those few milliseconds are not kept.
bool QueryControllingTerminal(int* row, int* col) {
  // Standard output must be the controlling terminal itself, and the
  // program in its foreground (in the background, changing its settings
  // or reading it would stop the program).
  if (tcgetsid(STDOUT_FILENO) < 0 || tcgetpgrp(STDOUT_FILENO) != getpgrp()) return false;
  HostSignalsArm();
  int fd = openat(AT_FDCWD, "/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct termios quiet;
  if (tcgetattr(fd, &g_modes.querySaved) != 0) {
    close(fd);
    return false;
  }
  quiet = g_modes.querySaved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  g_query.fd = fd;
  bool ok = false;
  if (tcsetattr(fd, TCSANOW, &quiet) == 0) {
    uint8_t buf[256];
    int len = 0, daStart = -1, cprStart = -1, cprEnd = 0, r = 0, c = 0;
    AskPosition();
    len = ReadAnswers(fd, buf, static_cast<int>(sizeof(buf)), &daStart, false);
    int limit = daStart >= 0 ? daStart : len;
    cprStart = FindPositionAnswer(buf, limit, &cprEnd, &r, &c);
    ok = cprStart >= 0 && r >= 1 && c >= 1;
    if (ok) {
      *row = r;
      *col = c;
    }
    tcsetattr(fd, TCSANOW, &g_modes.querySaved);
  }
  g_query.fd = -1;
  close(fd);
  return ok;
}

// Whether standard output is a terminal, and one that takes control
// sequences, looked at once.
void LookAtOutput() {
  if (g_modes.outKnown) return;
  g_modes.outTty = HostIsTerminal(STDOUT_FILENO);
  // A terminal that knows no control sequences gets the plain text of
  // stream mode.
  const char* term = g_modes.outTty ? HostStartSettings().term : nullptr;
  g_modes.outTerminal = g_modes.outTty && !(term != nullptr && strcmp(term, "dumb") == 0);
  g_modes.outKnown = true;
}

bool OutTty() {
  LookAtOutput();
  return g_modes.outTty;
}

}  // namespace

void HostTerminalStart() {
  g_modes.outKnown = false;
  // Standard input is a terminal when its settings can be read; the first
  // start keeps them as the ones to put back, which raw mode needs anyway.
  if (g_modes.haveSaved) {
    g_modes.inTerminal = HostIsTerminal(STDIN_FILENO);
  } else {
    g_modes.inTerminal = tcgetattr(STDIN_FILENO, &g_modes.saved) == 0;
    g_modes.haveSaved = g_modes.inTerminal ? 1 : 0;
  }
  g_modes.resetDue = 0;
  g_modes.gone = 0;
  g_query.cprLate = g_query.daLate = false;
  g_modes.lastPollMs = 0;
  // Left over only by an earlier start in this process (a test); the
  // first start leaves their pages untouched.
  if (g_modes.startedBefore) {
    g_output.length = 0;
    g_kept.length = g_kept.released = 0;
  }
  g_modes.startedBefore = true;
}

void HostTerminalStartPlain() {
  g_modes.outKnown = true;
  g_modes.outTty = g_modes.outTerminal = false;
  g_modes.inTerminal = false;
}

bool HostOutputIsTerminal() {
  LookAtOutput();
  return g_modes.outTerminal;
}
bool HostInputIsTerminal() { return g_modes.inTerminal; }
bool HostTerminalRawWanted() { return g_modes.rawWanted != 0; }
bool HostTerminalHandedOver() { return g_modes.handedOver != 0; }

void HostTerminalEnterRaw() {
  if (!g_modes.inTerminal) return;
  if (!g_modes.haveSaved) {
    if (tcgetattr(STDIN_FILENO, &g_modes.saved) != 0) return;
    g_modes.haveSaved = 1;
  }
  struct termios raw = g_modes.saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  // Plain text on a terminal (TERM=dumb) keeps the terminal's own line
  // ends; drawing moves the cursor itself.
  LookAtOutput();
  if (g_modes.outTerminal || !g_modes.outTty) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  HostSignalsArm();
  if (SetAttr(&raw, TCSADRAIN) == 0) g_modes.rawWanted = 1;
}

void HostTerminalRestore() {
  // Only async-signal-safe calls here: it runs from signal handlers too.
  // The output held back goes out first, unless a signal came while the
  // buffer was being changed.
  if (!g_output.busy && g_output.length > 0) {
    WriteAll(STDOUT_FILENO, g_outputBytes, g_output.length);
    g_output.length = 0;
  }
  // Only a write sets resetDue, and the first write looked at the output.
  if (g_modes.outTerminal && g_modes.resetDue) {
    char reset[kSeqResetLength];
    WriteAll(STDOUT_FILENO, reset, SeqFormatReset(reset));
    g_modes.resetDue = 0;
  }
  if (g_query.fd >= 0) tcsetattr(g_query.fd, TCSANOW, &g_modes.querySaved);
  if (g_modes.haveSaved) SetAttr(&g_modes.saved, TCSADRAIN);
  g_modes.rawWanted = 0;
}

void HostOutWrite(const char* s, size_t n) {
  if (n == 0) return;
  // Held-back output is written also when a signal ends the program; the
  // first write also looks at what standard output is.
  if (g_output.length == 0) {
    HostSignalsArm();
    LookAtOutput();
  }
  if (g_modes.outTerminal) g_modes.resetDue = 1;
  if (n >= sizeof g_outputBytes) {
    HostOutFlush();
    WriteAll(STDOUT_FILENO, s, n);
    return;
  }
  if (g_output.length + n > sizeof g_outputBytes) HostOutFlush();
  size_t at = g_output.length;
  g_output.busy = 1;
  CopyBytes(g_outputBytes + at, s, n);
  g_output.length = at + n;
  g_output.busy = 0;
}

void HostOutText(const char* s) { HostOutWrite(s, strlen(s)); }

void HostOutLine(const char* s, size_t n) {
  HostOutWrite(s, n);
  size_t at = g_output.length;
  // An empty buffer (an empty line first) goes the long way, which sets
  // the handlers that write it out on a signal.
  if (at == 0 || at == sizeof g_outputBytes) {
    HostOutWrite("\n", 1);
    return;
  }
  // The byte first, then the length: a signal handler writes what the
  // length says.
  g_outputBytes[at] = '\n';
  g_output.length = at + 1;
}

void HostOutSeq(Seq s, int a, int b) {
  const int numbers[2] = {a, b};
  char text[kSeqMaxLength];
  HostOutWrite(text, SeqFormat(s, numbers, 2, text));
}

void HostOutSeqList(Seq s, const int* numbers, int count) {
  char text[kSeqMaxLength];
  HostOutWrite(text, SeqFormat(s, numbers, count, text));
}

void HostOutFlush() {
  if (g_output.length == 0) return;
  g_output.busy = 1;
  WriteAll(STDOUT_FILENO, g_outputBytes, g_output.length);
  g_output.length = 0;
  g_output.busy = 0;
}

bool HostTerminalSize(int* rows, int* cols) {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

bool HostTerminalQueryCursor(int* row, int* col) {
  if (!HostOutputIsTerminal()) return false;
  if (!g_modes.inTerminal) return QueryControllingTerminal(row, col);
  if (!g_modes.rawWanted) return false;
  AskPosition();
  uint8_t buf[512];
  int daStart = -1;
  int len = ReadAnswers(STDIN_FILENO, buf, static_cast<int>(sizeof(buf)), &daStart, true);
  int daEnd = 0;
  if (daStart >= 0) FindDeviceAnswer(buf, len, &daEnd);
  int limit = daStart >= 0 ? daStart : len;
  int cprEnd = 0, r = 0, c = 0;
  int cprStart = FindPositionAnswer(buf, limit, &cprEnd, &r, &c);
  // Everything but the two answers is typed keys.
  if (cprStart >= 0) {
    KeepInput(buf, cprStart);
    KeepInput(buf + cprEnd, limit - cprEnd);
  } else {
    KeepInput(buf, limit);
  }
  if (daStart >= 0) KeepInput(buf + daEnd, len - daEnd);
  if (daStart < 0) {
    // No answer in time: it may still come, in front of the next keys.
    g_query.daLate = true;
    g_query.cprLate = cprStart < 0;
    g_query.lateUntil = NowMs() + kLateAnswerMs;
  }
  if (cprStart < 0 || r < 1 || c < 1) return false;
  *row = r;
  *col = c;
  return true;
}

int HostInputByte(int timeoutMs) {
  HostOutFlush();
  if (LateAnswersAwaited() || g_kept.released > 0) return InputByteWatchingAnswers(timeoutMs);
  if (g_kept.length > 0) return TakeKept();
  int b = ReadInputByte(timeoutMs);
  if (b == kInputEnd && g_modes.inTerminal) g_modes.gone = 1;
  return b;
}

void HostInputDiscard() {
  g_kept.length = 0;
  g_kept.released = 0;
  g_query.holdUntil = 0;
}

namespace {

// A Ctrl-C typed at the terminal is among the keys kept for later reads.
bool KeptBreak() {
  return g_modes.inTerminal && g_modes.rawWanted && !g_modes.handedOver &&
         memchr(g_kept.bytes, 3, static_cast<size_t>(g_kept.length)) != nullptr;
}

// A Ctrl-Break, typed or by signal, that the next console write or key
// read will act on.
bool BreakWaiting() { return PlatBreakChecking() && (KeptBreak() || HostBreakPending()); }

// Keeps the keys typed so far and ends a program whose terminal is gone.
void LookAtTerminal() {
  if (g_modes.handedOver) return;
  PeekTyped();
  CheckOutputHangUp();
  if (g_modes.gone) TerminalGone();
}

}  // namespace

void HostTerminalPoll(bool now) {
  if (g_modes.handedOver) return;
  // Looking at the terminal costs system calls, so it is done only every
  // few milliseconds; a break already seen is acted on at once.
  // Without a terminal on either side there is nothing to look at.
  if (now) {
    LookAtTerminal();
  } else if (g_modes.inTerminal || OutTty()) {
    long ms = NowMs();
    if (ms - g_modes.lastPollMs >= kPollEveryMs) {
      g_modes.lastPollMs = ms;
      LookAtTerminal();
    }
  }
  if (KeptBreak() && PlatBreakChecking()) HostBreakEnd();
  HostBreakCheck();
}

// A pause ends early on a Ctrl-Break but does not act on it: the program
// ends at the next console write, after that write, or key read, as it
// does when the break comes at any other moment.
void HostTerminalPause(int milliseconds) {
  HostOutFlush();
  long deadline = NowMs() + milliseconds;
  while (!BreakWaiting()) {
    long left = deadline - NowMs();
    if (left <= 0) break;
    // Typed keys wake the wait so that a Ctrl-C is seen at once; they stay
    // for the key reads.
    bool watch = g_modes.inTerminal && g_modes.rawWanted && PlatBreakChecking() &&
                 g_kept.length < static_cast<int>(sizeof(g_kept.bytes));
    if (watch) {
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      int r = poll(&p, 1, static_cast<int>(left));
      if (r > 0) LookAtTerminal();
      if (r > 0 && (p.revents & POLLIN) == 0) break;  // nothing to watch any more
    } else {
      // A signal cuts the sleep short; the loop sees a break it brought.
      struct timespec ts = {left / 1000, (left % 1000) * 1000000L};
      nanosleep(&ts, nullptr);
    }
  }
  LookAtTerminal();
}

void HostTerminalSuspend() {
  HostScreenFinish();
  if (HostOutputIsTerminal()) {
    // The child gets the terminal in its normal modes.
    char reset[kSeqResetLength];
    HostOutWrite(reset, SeqFormatReset(reset));
  }
  HostOutFlush();
  g_modes.resetDue = 0;
  g_modes.handedOver = 1;
  if (g_modes.haveSaved) SetAttr(&g_modes.saved, TCSADRAIN);
  g_modes.rawWanted = 0;
}

void HostTerminalResume() {
  g_modes.handedOver = 0;
  HostTerminalEnterRaw();
  if (HostOutputIsTerminal()) {
    // Whatever modes the child left (hidden cursor, scrolling region,
    // insert mode, application keys) are undone before drawing goes on.
    char reset[kSeqResetLength];
    HostOutWrite(reset, SeqFormatReset(reset));
  }
  int row = 0, col = 0;
  if (!HostTerminalQueryCursor(&row, &col)) row = col = 0;
  HostScreenTerminalReset(row, col);
}

void PlatBreakPoll() { HostTerminalPoll(false); }
