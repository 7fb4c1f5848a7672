// The built-in interpreter's table of own commands, and those that need
// no files: ECHO, SET, PATH, PROMPT, VER, CLS, PAUSE, REM, DATE, TIME,
// BREAK, VERIFY, EXIT, CTTY, TRUENAME and LOADHIGH.
#include <string.h>

#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/environment_block.h"
#include "runtime/runtime_state.h"
#include "runtime/shell/shell.h"
#include "runtime/shell/shell_internal.h"

namespace {

const char* SkipSeparators(const char* p) {
  while (ShellIsSeparator(*p)) ++p;
  return p;
}

// The operand with blanks at its end taken away.
void Trimmed(const char* p, char* out, int room) {
  p = SkipSeparators(p);
  int n = static_cast<int>(strlen(p));
  while (n > 0 && ShellIsBlank(p[n - 1])) --n;
  if (n > room - 1) n = room - 1;
  memcpy(out, p, static_cast<size_t>(n));
  out[n] = '\0';
}

// ON, OFF or nothing for BREAK, VERIFY and ECHO: 1, 0, -1 for nothing,
// -2 for anything else.
int OnOff(const char* args) {
  char word[kShellLine];
  Trimmed(args, word, sizeof word);
  if (word[0] == '\0') return -1;
  // The whole operand has to be the word: "ON" with blanks after it gives 1, but "ON x" gives -2.
  if (ShellSameWord(word, "ON")) return 1;
  if (ShellSameWord(word, "OFF")) return 0;
  return -2;
}

void SetVariable(const char* name, int nameLength, const char* value) {
  Text n, v;
  TextSet(&n, reinterpret_cast<const uint8_t*>(name), nameLength);
  TextSetC(&v, value);
  EnvironmentBlock own = FindOwnEnvironment();
  // The message is given only for a value with text in it; setting an empty value that fails stays
  // silent.
  if (!SetEnvironmentString(own, &n, &v) && v.len > 0) ShellMessage("Out of environment space");
}

void ShowVariable(const char* name, const char* none) {
  Text value;
  GetEnvironmentStringC(name, &value);
  // An empty value is shown like a variable that is not set.
  if (value.len == 0) {
    ShellOutLine(none);
    return;
  }
  ShellOut(name);
  ShellOut("=");
  ShellWrite(reinterpret_cast<const char*>(value.ch), value.len);
  ShellNewLine();
}

void Echo(const char* args) {
  char c = args[0];
  // An end or a separator must follow the command word for ON and OFF to count, so "ECHO.ON"
  // prints ON and leaves the state alone. Other text, as in "ECHO hello", gives -2 from OnOff and
  // falls through to be printed.
  if (c == '\0' || ShellIsSeparator(c)) {
    int state = OnOff(args);
    if (state == -1) {
      ShellOutLine(g_shell.echo ? "ECHO is on" : "ECHO is off");
      return;
    }
    if (state >= 0) {
      g_shell.echo = state == 1;
      return;
    }
  }
  // Just one character is dropped, so further leading blanks are printed, and "ECHO." alone prints
  // an empty line.
  if (ShellIsSeparator(c) || c == '.') ++args;
  ShellOutLine(args);
}

void Set(const char* args) {
  const char* p = args;
  while (ShellIsBlank(*p)) ++p;
  if (*p == '\0') {
    EnvironmentBlock own = FindOwnEnvironment();
    // The block is a run of terminated strings closed by an empty one. With "A=1" and "B=2" in it,
    // i goes 0, 4, 8 and stops on the zero byte there; the size bounds the walk as well.
    for (uint32_t i = 0; own.bytes != nullptr && i < own.size && own.bytes[i] != 0;) {
      const char* s = reinterpret_cast<const char*>(own.bytes + i);
      ShellOutLine(s);
      i += static_cast<uint32_t>(strlen(s)) + 1;
    }
    return;
  }
  // The name ends at the first '=', so "X=a=b" sets X to "a=b". "X=" passes an empty value on, and
  // a line starting with '=' is refused.
  const char* eq = strchr(p, '=');
  if (eq == nullptr || eq == p) {
    ShellMessage("Syntax error");
    return;
  }
  SetVariable(p, static_cast<int>(eq - p), eq + 1);
}

void Path(const char* args) {
  const char* p = SkipSeparators(args);
  if (*p == '\0') {
    ShowVariable("PATH", "No Path");
    return;
  }
  char value[kShellLine];
  Trimmed(p, value, sizeof value);
  // A lone semicolon empties the path, as PATH without an operand only shows it.
  if (strcmp(value, ";") == 0) value[0] = '\0';
  // PATH stores its value in capitals, whereas SET PATH=... keeps the letters as typed.
  for (char* c = value; *c != '\0'; ++c) *c = ShellUpper(*c);
  SetVariable("PATH", 4, value);
}

// Without an operand this sets an empty PROMPT, for which ShellWritePrompt uses "$N$G".
void Prompt(const char* args) { SetVariable("PROMPT", 6, SkipSeparators(args)); }

void Ver(const char*) {
  ShellNewLine();
  ShellOutLine("MS-DOS Version 5.00");
  ShellNewLine();
}

void Cls(const char*) {
  if (g_shell.output == -1) {
    PlatClearScreen(g_rt.currentAttr);
  } else {
    // Any other output gets the ANSI clear sequence as text, and the screen itself is left alone.
    ShellOut("\x1B[2J");
  }
}

void Pause(const char*) {
  ShellOut("Press any key to continue . . .");
  // An extended key arrives as 0 followed by a second code. That code is read too, or it would
  // answer the next question by itself.
  if (ShellReadKey() == 0) ShellReadKey();
  ShellNewLine();
}

void Rem(const char*) {}

// DATE and TIME show the host's clock; a value given or typed is read,
// and the clock, which belongs to the host, stays as it is.
void DateOrTime(const char* args, bool date) {
  char given[kShellLine];
  Trimmed(args, given, sizeof given);
  // An operand on the command line skips both the display and the question.
  if (given[0] == '\0') {
    PlatDateTime now;
    PlatNow(&now);
    char text[32];
    if (date) {
      ShellFormatDate(now, true, text);
      ShellOut("Current date is ");
    } else {
      ShellFormatTime(now, true, text);
      ShellOut("Current time is ");
    }
    ShellOutLine(text);
    ShellOut(date ? "Enter new date (mm-dd-yy): " : "Enter new time: ");
    ShellReadLine(given, sizeof given);
    // An empty reply ends the command without a message.
    if (given[0] == '\0') return;
  }
  ShellMessage(date ? "The host's date is kept: it was not changed"
                    : "The host's time is kept: it was not changed");
}

void Date(const char* args) { DateOrTime(args, true); }
void Time(const char* args) { DateOrTime(args, false); }

void Switch(const char* args, bool* flag, const char* on, const char* off, const char* bad) {
  // Without an operand the current state is shown, and a bad operand leaves the flag as it was.
  int state = OnOff(args);
  if (state == -1) {
    ShellOutLine(*flag ? on : off);
  } else if (state == -2) {
    ShellMessage(bad);
  } else {
    *flag = state == 1;
  }
}

void Break(const char* args) {
  Switch(args, &g_shell.breakOn, "BREAK is on", "BREAK is off", "Must specify ON or OFF");
}

void Verify(const char* args) {
  Switch(args, &g_shell.verify, "VERIFY is on", "VERIFY is off", "Must specify ON or OFF");
}

// This only raises a flag. ShellRunBatches and ShellFor test it before they go on to the next line
// or item, so the line in hand is finished first.
void Exit(const char*) { g_shell.exitRun = true; }

void Ctty(const char* args) {
  if (*SkipSeparators(args) == '\0') ShellMessage("Required parameter missing");
}

void Truename(const char* args) {
  char name[kShellName], full[kShellName];
  Trimmed(args, name, sizeof name);
  // No operand means the current folder.
  if (name[0] == '\0') strcpy(name, ".");
  if (PlatFullDosName(name, full, sizeof full) != 0) {
    ShellMessage("Path not found");
    return;
  }
  ShellOutLine(full);
}

// The rest of the line runs as an ordinary command, with no special loading.
void LoadHigh(const char* args) { ShellCommandLine(SkipSeparators(args), false); }

// Sorted by name; looked up by a scan.
const ShellCommand kCommands[] = {
    {"BREAK", Break},    {"CALL", ShellCall},    {"CD", ShellCd},      {"CHDIR", ShellCd},
    {"CLS", Cls},        {"COPY", ShellCopy},    {"CTTY", Ctty},       {"DATE", Date},
    {"DEL", ShellDel},   {"DIR", ShellDir},      {"ECHO", Echo},       {"ERASE", ShellDel},
    {"EXIT", Exit},      {"FOR", ShellFor},      {"GOTO", ShellGoto},  {"IF", ShellIf},
    {"LH", LoadHigh},    {"LOADHIGH", LoadHigh}, {"MD", ShellMd},      {"MKDIR", ShellMd},
    {"PATH", Path},      {"PAUSE", Pause},       {"PROMPT", Prompt},   {"RD", ShellRd},
    {"REM", Rem},        {"REN", ShellRen},      {"RENAME", ShellRen}, {"RMDIR", ShellRd},
    {"SET", Set},        {"SHIFT", ShellShift},  {"TIME", Time},       {"TRUENAME", Truename},
    {"TYPE", ShellType}, {"VER", Ver},           {"VERIFY", Verify},   {"VOL", ShellVol},
};

}  // namespace

const ShellCommand* ShellFindCommand(const char* word) {
  // The table holds several names for one function, such as CD and CHDIR, so a caller can compare
  // functions but should not expect one entry for each.
  for (const ShellCommand& c : kCommands)
    if (ShellSameWord(c.name, word)) return &c;
  return nullptr;
}

bool ShellIsCommandName(const Text* word) {
  char w[16];
  // A word of 16 characters or more would not fit with its terminator, and cannot match anyway:
  // the longest names in the table have eight.
  if (word->len >= sizeof w) return false;
  TextToC(word, w, sizeof w);
  return ShellFindCommand(w) != nullptr;
}

void ShellCurrentFolder(int drive, char* out, int room) {
  // Drive 0 stands for the current drive and 1 for A, so drive 3 gives "C:\".
  if (drive == 0) drive = PlatCurrentDrive();
  out[0] = static_cast<char>('A' + drive - 1);
  out[1] = ':';
  out[2] = '\\';
  // The platform's text goes in behind the three characters written above. If the call fails, the
  // result is the root of the drive.
  if (PlatGetCurrentDirectory(drive, out + 3, static_cast<size_t>(room - 3)) != 0) out[3] = '\0';
}

namespace {

// Writes exactly two characters and no terminator, and returns the place behind them so that calls
// can be chained. With 7 the result is "07" or " 7", depending on `pad`; digits above the tens are
// lost.
char* TwoDigits(char* p, int v, char pad) {
  *p++ = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : pad;
  *p++ = static_cast<char>('0' + v % 10);
  return p;
}

}  // namespace

void ShellFormatDate(const PlatDateTime& t, bool weekday, char* out) {
  static const char kDays[] = "SunMonTueWedThuFriSat";
  char* p = out;
  if (weekday) {
    // The names are three letters each without gaps, so weekday 2 is found at offset 6, "Tue". The
    // remainder keeps the offset inside the table.
    memcpy(p, kDays + 3 * (t.weekday % 7), 3);
    p += 3;
    *p++ = ' ';
  }
  p = TwoDigits(p, t.month, '0');
  *p++ = '-';
  p = TwoDigits(p, t.day, '0');
  *p++ = '-';
  if (weekday) {
    // The long form has the full year: 1995 is written as 19 and then 95, and the short form has
    // 95 alone.
    p = TwoDigits(p, t.year / 100, '0');
  }
  p = TwoDigits(p, t.year % 100, '0');
  *p = '\0';
}

void ShellFormatTime(const PlatDateTime& t, bool seconds, char* out) {
  // Hours 0 and 12 both show as 12, and 13 shows as 1. The letter at the end tells them apart, so
  // 0:05 is "12:05a" and 13:05 is " 1:05p".
  int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  char* p = TwoDigits(out, hour, ' ');
  *p++ = ':';
  p = TwoDigits(p, t.minute, '0');
  if (seconds) {
    *p++ = ':';
    p = TwoDigits(p, t.second, '0');
    *p++ = '.';
    *p++ = '0';
    *p++ = '0';
  }
  *p++ = t.hour < 12 ? 'a' : 'p';
  *p = '\0';
}

void ShellWritePrompt() {
  Text prompt;
  GetEnvironmentStringC("PROMPT", &prompt);
  if (prompt.len == 0) TextSetC(&prompt, "$N$G");
  for (int i = 0; i < prompt.len; ++i) {
    char c = static_cast<char>(prompt.ch[i]);
    // A '$' at the very end has no code letter behind it and is written as it stands.
    if (c != '$' || i + 1 >= prompt.len) {
      ShellWrite(&c, 1);
      continue;
    }
    char code = ShellUpper(static_cast<char>(prompt.ch[++i]));
    char text[kShellName];
    PlatDateTime now;
    // The text starts empty, so an unknown code writes nothing, though its letter is still
    // consumed.
    text[0] = '\0';
    switch (code) {
      case 'P':
        ShellCurrentFolder(0, text, sizeof text);
        break;
      case 'N':
        text[0] = static_cast<char>('A' + PlatCurrentDrive() - 1);
        text[1] = '\0';
        break;
      case 'G':
        strcpy(text, ">");
        break;
      case 'L':
        strcpy(text, "<");
        break;
      case 'B':
        strcpy(text, "|");
        break;
      case 'Q':
        strcpy(text, "=");
        break;
      case '$':
        strcpy(text, "$");
        break;
      case '_':
        strcpy(text, "\r\n");
        break;
      case 'E':
        strcpy(text, "\x1B");
        break;
      case 'H':
        strcpy(text, "\b");
        break;
      case 'V':
        strcpy(text, "MS-DOS Version 5.00");
        break;
      case 'D':
        PlatNow(&now);
        ShellFormatDate(now, true, text);
        break;
      case 'T': {
        PlatNow(&now);
        // The prompt shows the hour from 0 to 23, unlike ShellFormatTime, which has the 12-hour
        // form.
        char* t = TwoDigits(text, now.hour, ' ');
        *t++ = ':';
        t = TwoDigits(t, now.minute, '0');
        *t++ = ':';
        t = TwoDigits(t, now.second, '0');
        // The four bytes include the terminator, which TwoDigits does not write.
        memcpy(t, ".00", 4);
        break;
      }
      default:
        break;
    }
    ShellOut(text);
  }
}
