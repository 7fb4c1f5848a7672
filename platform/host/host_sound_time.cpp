// Tones, pauses and the clock. VARNEL_SOUND_LOG names a file that receives
// one line for every tone, silence and pause ("tone 440", "silence",
// "pause 500"); pauses then return at once, so tests see the sound of a
// program without waiting for it. VARNEL_CLOCK="YYYY-MM-DD HH:MM:SS" fixes
// the date and time the program sees.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"

namespace {

// True when the sound log is set; the line (the word, and the number when
// it is not negative) is appended to it.
bool LogSound(const char* word, long number) {
  const char* path = getenv("VARNEL_SOUND_LOG");
  if (path == nullptr || path[0] == '\0') return false;
  int fd = openat(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  char buf[48];
  size_t n = strlen(word);
  memcpy(buf, word, n);
  if (number >= 0) {
    buf[n++] = ' ';
    n += FormatDecimal(number, buf + n);
  }
  buf[n++] = '\n';
  HostSignalsArm();
  ssize_t w;
  do {
    w = write(fd, buf, n);
  } while (w < 0 && errno == EINTR);
  close(fd);
  return true;
}

// Reads `width` decimal digits at *s into *value and steps past them.
bool Digits(const char** s, int width, int* value) {
  int v = 0;
  for (int i = 0; i < width; i++) {
    char c = (*s)[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *s += width;
  *value = v;
  return true;
}

bool Literal(const char** s, char c) {
  if (**s != c) return false;
  (*s)++;
  return true;
}

// Day of the week (0 = Sunday) of a Gregorian date.
int Weekday(int y, int m, int d) {
  static const int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffset[m - 1] + d) % 7;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  int days = kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
  return d <= days;
}

// VARNEL_CLOCK read into now; false when it is not set or not valid.
bool FixedClock(PlatDateTime* now) {
  const char* s = getenv("VARNEL_CLOCK");
  if (s == nullptr) return false;
  int y, mo, d, h, mi, se;
  if (!Digits(&s, 4, &y) || !Literal(&s, '-') || !Digits(&s, 2, &mo) || !Literal(&s, '-') ||
      !Digits(&s, 2, &d) || !Literal(&s, ' ') || !Digits(&s, 2, &h) || !Literal(&s, ':') ||
      !Digits(&s, 2, &mi) || !Literal(&s, ':') || !Digits(&s, 2, &se) || *s != '\0')
    return false;
  if (!ValidDate(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
    return false;
  *now = PlatDateTime{y, mo, d, Weekday(y, mo, d), h, mi, se};
  return true;
}

}  // namespace

void PlatTone(uint16_t hertz) {
  LogSound("tone", hertz);
  if (hertz > 18) HostScreenBell();
}

void PlatSilence() { LogSound("silence", -1); }

void PlatPause(uint16_t milliseconds) {
  // Logged pauses return at once; a break is looked for all the same.
  HostTerminalPause(LogSound("pause", milliseconds) ? 0 : milliseconds);
}

void PlatNow(PlatDateTime* now) {
  if (FixedClock(now)) return;
  time_t t = time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  *now = PlatDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}
