#include "platform/shared/line_editor.h"

#include "platform/platform.h"

namespace {

constexpr int kLineMax = kDosTailMax;

// The previous line, for the recall keys.
uint8_t g_lastLine[kLineMax];
int g_lastLen = 0;

void Echo(uint8_t c, uint8_t attr) { PlatConsoleWrite(&c, 1, attr); }

void EchoRubOut(uint8_t attr) {
  static const uint8_t kRubOut[3] = {8, ' ', 8};
  PlatConsoleWrite(kRubOut, 3, attr);
}

}  // namespace

// The editing keys of DOS's line input: Backspace and Ctrl-S rub out one
// character, Esc, Ctrl-A and Del the whole line; Ctrl-D recalls one
// character of the previous line, Ctrl-F the rest of it. Other control
// codes and keys without a character are ignored.
int EditLine(LineEditorKey nextKey, uint8_t* out, int limit, uint8_t attr) {
  if (limit <= 0 || limit > kLineMax) limit = kLineMax;
  uint8_t line[kLineMax];
  int len = 0;
  for (;;) {
    uint8_t c = nextKey();
    if (c == 13) break;
    if (c == 8 || c == 19) {
      if (len > 0) {
        len--;
        EchoRubOut(attr);
      }
    } else if (c == 27 || c == 1 || c == 127) {
      for (; len > 0; len--) EchoRubOut(attr);
    } else if (c == 4 || c == 6) {
      // Recall from the previous line, at the same position, within the limit.
      do {
        if (len >= g_lastLen || len >= limit) break;
        line[len] = g_lastLine[len];
        Echo(line[len], attr);
        len++;
      } while (c == 6);
    } else if (c >= 32) {
      if (len < limit) {
        line[len++] = c;
        Echo(c, attr);
      }
    }
  }
  static const uint8_t kEnter[2] = {13, 10};
  PlatConsoleWrite(kEnter, 2, attr);
  for (int i = 0; i < len; i++) out[i] = g_lastLine[i] = line[i];
  g_lastLen = len;
  return len;
}
