#include "platform/host_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

bool g_outTerminal = false;
bool g_inTerminal = false;

// Saved settings of standard input; written once, before raw mode.
struct termios g_saved;
volatile sig_atomic_t g_haveSaved = 0;
volatile sig_atomic_t g_rawWanted = 0;
volatile sig_atomic_t g_handedOver = 0;  // a child has the terminal

// Output buffer; flushed by HostOutFlush and before it runs over.
char g_out[8192];
size_t g_outLen = 0;

// Bytes read from standard input that are not yet taken (keys that came
// while the cursor position was asked for).
uint8_t g_kept[256];
int g_keptHead = 0;
int g_keptLen = 0;

// Colours off, cursor shown; the scrolling region reset between cursor
// save and restore, since setting it homes the cursor.
const char kResetString[] = "\x1b[0m\x1b[?25h\x1b" "7\x1b[r\x1b" "8";

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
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
int ReadWithin(uint8_t* buf, int size, int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  ssize_t got = read(STDIN_FILENO, buf, static_cast<size_t>(size));
  if (got < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (got == 0) return -1;
  return static_cast<int>(got);
}

void Keep(const uint8_t* s, int n) {
  for (int i = 0; i < n; i++) {
    if (g_keptLen >= static_cast<int>(sizeof(g_kept))) return;
    g_kept[(g_keptHead + g_keptLen) % sizeof(g_kept)] = s[i];
    g_keptLen++;
  }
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

}  // namespace

void HostTerminalStart() {
  g_outTerminal = isatty(STDOUT_FILENO) == 1;
  g_inTerminal = isatty(STDIN_FILENO) == 1;
}

bool HostOutputIsTerminal() { return g_outTerminal; }
bool HostInputIsTerminal() { return g_inTerminal; }
bool HostTerminalRawWanted() { return g_rawWanted != 0; }
bool HostTerminalHandedOver() { return g_handedOver != 0; }

void HostTerminalEnterRaw() {
  if (!g_inTerminal) return;
  if (!g_haveSaved) {
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    g_haveSaved = 1;
  }
  struct termios raw = g_saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (SetAttr(&raw, TCSADRAIN) == 0) g_rawWanted = 1;
}

void HostTerminalRestore() {
  // Only async-signal-safe calls here: it runs from signal handlers too.
  if (g_outTerminal) WriteAll(STDOUT_FILENO, kResetString, sizeof(kResetString) - 1);
  if (g_haveSaved) SetAttr(&g_saved, TCSADRAIN);
  g_rawWanted = 0;
}

void HostOutWrite(const char* s, size_t n) {
  if (n >= sizeof(g_out)) {
    HostOutFlush();
    WriteAll(STDOUT_FILENO, s, n);
    return;
  }
  if (g_outLen + n > sizeof(g_out)) HostOutFlush();
  memcpy(g_out + g_outLen, s, n);
  g_outLen += n;
}

void HostOutText(const char* s) { HostOutWrite(s, strlen(s)); }

void HostOutFlush() {
  if (g_outLen == 0) return;
  WriteAll(STDOUT_FILENO, g_out, g_outLen);
  g_outLen = 0;
}

bool HostTerminalSize(int* rows, int* cols) {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

bool HostTerminalQueryCursor(int* row, int* col) {
  if (!g_outTerminal || !g_inTerminal || !g_rawWanted) return false;
  HostOutText("\x1b[6n\x1b[c");
  HostOutFlush();
  uint8_t buf[512];
  int len = 0, daStart = -1, daEnd = 0;
  long deadline = NowMs() + 400;
  while (len < static_cast<int>(sizeof(buf))) {
    long left = deadline - NowMs();
    if (left <= 0) break;
    int got = ReadWithin(buf + len, static_cast<int>(sizeof(buf)) - len, static_cast<int>(left));
    if (got < 0) break;
    len += got;
    daStart = FindDeviceAnswer(buf, len, &daEnd);
    if (daStart >= 0) break;
  }
  int limit = daStart >= 0 ? daStart : len;
  int cprEnd = 0, r = 0, c = 0;
  int cprStart = FindPositionAnswer(buf, limit, &cprEnd, &r, &c);
  // Everything but the two answers is typed keys.
  if (cprStart >= 0) {
    Keep(buf, cprStart);
    Keep(buf + cprEnd, limit - cprEnd);
  } else {
    Keep(buf, limit);
  }
  if (daStart >= 0) Keep(buf + daEnd, len - daEnd);
  if (cprStart < 0 || r < 1 || c < 1) return false;
  *row = r;
  *col = c;
  return true;
}

int HostInputByte(int timeoutMs) {
  if (g_keptLen > 0) {
    uint8_t b = g_kept[g_keptHead];
    g_keptHead = (g_keptHead + 1) % static_cast<int>(sizeof(g_kept));
    g_keptLen--;
    return b;
  }
  HostOutFlush();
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

void HostTerminalSuspend() {
  HostScreenFinish();
  if (g_outTerminal) HostOutText("\x1b[0m\x1b" "7\x1b[r\x1b" "8");
  HostOutFlush();
  g_handedOver = 1;
  if (g_haveSaved) SetAttr(&g_saved, TCSADRAIN);
  g_rawWanted = 0;
}

void HostTerminalResume() {
  g_handedOver = 0;
  HostTerminalEnterRaw();
  int row = 0, col = 0;
  if (!HostTerminalQueryCursor(&row, &col)) row = col = 0;
  HostScreenTerminalReset(row, col);
}
