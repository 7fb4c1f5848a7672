// A tiny program on the platform layer for the screen and keyboard tests.
// Each argument is one action, done in order:
//   w:TEXT        console write of TEXT (\r \n \b \a and \xHH are decoded)
//   lines:N       N console writes of "i\r\n", i from 1 to N
//   a:HH          the attribute of the next writes and reads (hex)
//   d:ROW,COL,TEXT  direct write
//   f:ROW,COL,COUNT,CHAR  cell fill (CHAR one byte)
//   win:L,T,R,B   window
//   g:COL,ROW     cursor placement
//   cls           clear screen;  eol  clear to end of line
//   key:N         N key reads, each written as "<code>" on a line
//   line:LIMIT    one line read, written back as "[text]" on a line
//   pos           writes "@row,col" and a new line to standard error
//   size          writes "<cols>x<rows>" and a new line to standard error
//   cell:ROW,COL  writes "=<char>,<attribute>" (hex) and a new line to standard error
//   breakoff / breakon / tone:HZ / silence / pause:MS / now / exit:CODE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/platform.h"

namespace {

uint8_t g_attr = 0x07;

std::string Decode(const char* s) {
  std::string out;
  for (size_t i = 0; s[i] != 0; i++) {
    if (s[i] != '\\' || s[i + 1] == 0) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 'b') out += '\b';
    else if (c == 'a') out += '\a';
    else if (c == 'x' && s[i + 1] && s[i + 2]) {
      char hex[3] = {s[i + 1], s[i + 2], 0};
      out += static_cast<char>(strtol(hex, nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

void Say(const std::string& s) {
  PlatConsoleWrite(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()), g_attr);
}

void Act(const char* arg) {
  int a = 0, b = 0, c = 0, d = 0;
  char text[512] = {};
  if (strncmp(arg, "w:", 2) == 0) {
    Say(Decode(arg + 2));
  } else if (sscanf(arg, "lines:%d", &a) == 1) {
    for (int i = 1; i <= a; i++) Say(std::to_string(i) + "\r\n");
  } else if (strncmp(arg, "a:", 2) == 0) {
    g_attr = static_cast<uint8_t>(strtol(arg + 2, nullptr, 16));
  } else if (sscanf(arg, "d:%d,%d,%511[^\n]", &a, &b, text) == 3) {
    std::string t = Decode(text);
    PlatDirectWrite(reinterpret_cast<const uint8_t*>(t.data()), static_cast<int>(t.size()), a, b, g_attr);
  } else if (sscanf(arg, "f:%d,%d,%d,%c", &a, &b, &c, text) == 4) {
    PlatFill(c, static_cast<uint8_t>(text[0]), a, b, g_attr);
  } else if (sscanf(arg, "win:%d,%d,%d,%d", &a, &b, &c, &d) == 4) {
    PlatSetWindow(a, b, c, d);
  } else if (sscanf(arg, "g:%d,%d", &a, &b) == 2) {
    PlatGotoXY(a, b);
  } else if (strcmp(arg, "cls") == 0) {
    PlatClearScreen(g_attr);
  } else if (strcmp(arg, "eol") == 0) {
    PlatClearToEndOfLine(g_attr);
  } else if (sscanf(arg, "key:%d", &a) == 1) {
    for (int i = 0; i < a; i++) {
      int k = PlatReadKey();
      Say("<" + std::to_string(k) + ">\r\n");
    }
  } else if (sscanf(arg, "line:%d", &a) == 1) {
    uint8_t buf[200];
    int n = PlatReadLine(buf, a, g_attr);
    Say("[" + std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)) + "]\r\n");
  } else if (strcmp(arg, "pos") == 0) {
    fprintf(stderr, "@%d,%d\n", PlatCursorRow(), PlatCursorCol());
  } else if (strcmp(arg, "size") == 0) {
    fprintf(stderr, "%dx%d\n", PlatScreenWidth(), PlatScreenHeight());
  } else if (sscanf(arg, "cell:%d,%d", &a, &b) == 2) {
    fprintf(stderr, "=%02X,%02X\n", PlatCellChar(a, b), PlatCellAttribute(a, b));
  } else if (strcmp(arg, "breakoff") == 0) {
    PlatSetBreakChecking(false);
  } else if (strcmp(arg, "breakon") == 0) {
    PlatSetBreakChecking(true);
  } else if (sscanf(arg, "tone:%d", &a) == 1) {
    PlatTone(static_cast<uint16_t>(a));
  } else if (strcmp(arg, "silence") == 0) {
    PlatSilence();
  } else if (sscanf(arg, "pause:%d", &a) == 1) {
    PlatPause(static_cast<uint16_t>(a));
  } else if (strcmp(arg, "now") == 0) {
    PlatDateTime t;
    PlatNow(&t);
    char buf[64];
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d %d %02d:%02d:%02d\r\n", t.year, t.month, t.day,
             t.weekday, t.hour, t.minute, t.second);
    Say(buf);
  } else if (sscanf(arg, "exit:%d", &a) == 1) {
    PlatExit(a);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PlatStart(argc, argv);
  for (int i = 1; i <= PlatArgCount(); i++) Act(PlatArg(i));
  PlatExit(0);
}
