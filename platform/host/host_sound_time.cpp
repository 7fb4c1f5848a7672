// Tones, pauses and the clock. VARNEL_SOUND_LOG names a file that receives
// one line for every tone, silence and pause ("tone 440", "silence",
// "pause 500"); pauses then return at once, so tests see the sound of a
// program without waiting for it. VARNEL_CLOCK="YYYY-MM-DD HH:MM:SS" fixes
// the date and time the program sees.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host_terminal.h"
#include "platform/platform.h"

namespace {

// True when the sound log is set; the line is appended to it.
bool LogSound(const char* line) {
  const char* path = getenv("VARNEL_SOUND_LOG");
  if (path == nullptr || path[0] == '\0') return false;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  char buf[48];
  int n = snprintf(buf, sizeof(buf), "%s\n", line);
  ssize_t w;
  do {
    w = write(fd, buf, static_cast<size_t>(n));
  } while (w < 0 && errno == EINTR);
  close(fd);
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
  char tail;
  if (sscanf(s, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6) return false;
  if (!ValidDate(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return false;
  *now = PlatDateTime{y, mo, d, Weekday(y, mo, d), h, mi, se};
  return true;
}

}  // namespace

void PlatTone(uint16_t hertz) {
  char line[24];
  snprintf(line, sizeof(line), "tone %u", static_cast<unsigned>(hertz));
  LogSound(line);
  if (hertz > 18) HostScreenBell();
}

void PlatSilence() { LogSound("silence"); }

void PlatPause(uint16_t milliseconds) {
  char line[24];
  snprintf(line, sizeof(line), "pause %u", static_cast<unsigned>(milliseconds));
  if (LogSound(line)) return;
  HostOutFlush();
  struct timespec left = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PlatNow(PlatDateTime* now) {
  if (FixedClock(now)) return;
  time_t t = time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  *now = PlatDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec};
}
