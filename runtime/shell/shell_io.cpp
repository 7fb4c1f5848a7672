// The built-in interpreter's output and input, the words of a command's
// operands, and DOS names: folders, wildcards, devices.
#include <string.h>

#include "platform/bulk_storage.h"
#include "platform/platform.h"
#include "runtime/runtime_state.h"
#include "runtime/shell/shell_internal.h"

// Holds the interpreter's shared state and the helpers its commands are built from. Output and
// input go by the handles in this state, so a command writes and reads the same way whether it is
// redirected or not. Operand text is split once into words and switches, which the switch and
// parameter checks then read. The name helpers work on plain strings: most start by finding where
// the folder part ends, and they ask the platform only about attributes, mapped drives and full
// names.
PLAT_BULK(g_shell) ShellState g_shell;

// ---------------------------------------------------------------- output and input

void ShellWrite(const char* s, int n) {
  // An output of -2 passes both tests below and the text is dropped, which is how NUL works here.
  if (n <= 0) return;
  if (g_shell.output == -1) {
    PlatConsoleWrite(reinterpret_cast<const uint8_t*>(s), n, g_rt.currentAttr);
  } else if (g_shell.output >= 0) {
    uint32_t wrote = 0;
    PlatWrite(g_shell.output, s, static_cast<uint32_t>(n), &wrote);
    PlatBreakPoll();
  }
}

void ShellOut(const char* s) { ShellWrite(s, static_cast<int>(strlen(s))); }
void ShellNewLine() { ShellWrite("\r\n", 2); }
void ShellOutLine(const char* s) {
  ShellOut(s);
  ShellNewLine();
}

// Digits are collected from the last to the first and then turned round: 1234567 with commas is
// stored as "765,432,1" and written as "1,234,567". A number wider than the field is written in
// full.
void ShellOutNumber(uint32_t value, int width, bool commas) {
  char digits[16];
  int n = 0, group = 0;
  // The test stands at the end so that 0 still gives one digit.
  do {
    if (commas && group == 3) {
      digits[n++] = ',';
      group = 0;
    }
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
    ++group;
  } while (value != 0);
  char out[32];
  int k = 0;
  // The padding stops at 16, which with the 13 characters of the longest number (ten digits and
  // three commas) fits in out.
  for (int pad = width - n; pad > 0 && k < 16; --pad) out[k++] = ' ';
  while (n > 0) out[k++] = digits[--n];
  ShellWrite(out, k);
}

void ShellMessage(const char* s) { ShellOutLine(s); }

void ShellMessage2(const char* s, const char* name) {
  ShellOut(s);
  ShellOut(" - ");
  ShellOutLine(name);
}

void ShellConsoleMessage(const char* s) {
  PlatConsoleWriteC(s, g_rt.currentAttr);
  PlatConsoleWriteC("\r\n", g_rt.currentAttr);
}

uint8_t ShellReadKey() {
  if (g_shell.input < 0) return PlatReadKey();
  uint8_t c = 0;
  uint32_t got = 0;
  // The end of the input, or a failed read, counts as Enter, so a question asked of a file that
  // has run out still gets an answer.
  if (PlatRead(g_shell.input, &c, 1, &got) != 0 || got == 0) return '\r';
  return c == '\n' ? '\r' : c;
}

int ShellReadLine(char* out, int room) {
  if (g_shell.input < 0) {
    uint8_t line[kDosTailMax + 2];
    // The line is held to the smaller of the caller's room, less one for the NUL, and kDosTailMax,
    // which the local buffer is sized for.
    int n = PlatReadLine(line, room - 1 < kDosTailMax ? room - 1 : kDosTailMax, g_rt.currentAttr);
    memcpy(out, line, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
  }
  int n = 0;
  for (;;) {
    uint8_t c = 0;
    uint32_t got = 0;
    if (PlatRead(g_shell.input, &c, 1, &got) != 0 || got == 0 || c == '\n') break;
    // Past the room the rest of the line is still read but dropped, so the next call starts at the
    // next line. Carriage returns are dropped wherever they stand.
    if (c != '\r' && n < room - 1) out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  return n;
}

// ---------------------------------------------------------------- words

bool ShellIsSeparator(char c) { return ShellIsBlank(c) || c == ',' || c == ';' || c == '='; }

char ShellUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool ShellSameWord(const char* a, const char* b) {
  while (*a != '\0' && ShellUpper(*a) == ShellUpper(*b)) {
    ++a;
    ++b;
  }
  return *a == '\0' && *b == '\0';
}

// Copies the text into the record's own buffer, cut into NUL-ended pieces. '"MY FILE" B/V' gives
// the words "MY FILE" and "B" and the switch "V", with swAfter 2. The word and switch pointers
// lead into that buffer, so a plain copy of the record would still point into the first one.
void ShellSplit(const char* text, ShellArgs* a) {
  a->words = a->switches = 0;
  char* out = a->buf;
  char* end = a->buf + sizeof a->buf - 2;
  const char* p = text;
  for (;;) {
    while (ShellIsSeparator(*p)) ++p;
    if (*p == '\0') break;
    bool isSwitch = *p == '/';
    if (isSwitch) ++p;
    char* start = out;
    bool quoted = false;
    while (*p != '\0' && out < end) {
      if (*p == '"') {
        quoted = !quoted;
        ++p;
        continue;
      }
      // Inside quotes, separators and '/' are ordinary characters; outside they end the piece, and
      // a '/' is left in place to start a switch on the next round.
      if (!quoted && (ShellIsSeparator(*p) || *p == '/')) break;
      *out++ = *p++;
    }
    *out++ = '\0';
    // A lone "/" is kept as an empty switch, which ShellBadSwitch then reports.
    if (!isSwitch && *start == '\0') continue;  // "" names nothing
    if (isSwitch) {
      // Switches past 16 and words past 24 are still read through but not stored.
      if (a->switches < 16) {
        a->swAfter[a->switches] = a->words;
        a->sw[a->switches++] = start;
      }
    } else if (a->words < 24) {
      a->word[a->words++] = start;
    }
    if (out >= end) break;
  }
}

bool ShellHasSwitch(const ShellArgs& a, char letter, const char** value) {
  for (int i = 0; i < a.switches; ++i) {
    // The first match wins, and letter must be given in upper case.
    if (ShellUpper(a.sw[i][0]) != letter) continue;
    if (value != nullptr) *value = a.sw[i][1] == ':' ? a.sw[i] + 2 : a.sw[i] + 1;
    return true;
  }
  return false;
}

bool ShellTooFew(const ShellArgs& a, int least) {
  if (a.words >= least) return false;
  ShellMessage("Required parameter missing");
  return true;
}

bool ShellBadSwitch(const ShellArgs& a, const char* allowed) {
  for (int i = 0; i < a.switches; ++i) {
    char c = ShellUpper(a.sw[i][0]);
    // The NUL is tested by itself because strchr would find it at the end of allowed and let an
    // empty switch through.
    if (c != '\0' && strchr(allowed, c) != nullptr) continue;
    char text[kShellLine];
    text[0] = '/';
    ShellCopyName(text + 1, sizeof text - 1, a.sw[i]);
    ShellMessage2("Invalid switch", text);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- names

int ShellFolderLength(const char* name) {
  // The last separator wins: "C:\DIR\A.TXT" gives 7 and "C:A.TXT" gives 2. A colon counts only in
  // second place, so the one in "LPT1:" does not.
  int cut = 0;
  for (int i = 0; name[i] != '\0'; ++i)
    if (name[i] == '\\' || name[i] == '/' || (i == 1 && name[1] == ':')) cut = i + 1;
  return cut;
}

bool ShellHasWildcard(const char* name) {
  return strchr(name + ShellFolderLength(name), '*') != nullptr ||
         strchr(name + ShellFolderLength(name), '?') != nullptr;
}

namespace {

// The half of a name before its last '.' and the half behind it.
void Halves(const char* s, int* baseLength, const char** ext) {
  // The last dot divides: "A.B.TXT" has a base of 3 characters and the extension "TXT". "." and
  // ".." are folder names and stay whole.
  const char* dot = strrchr(s, '.');
  if (dot == nullptr || strcmp(s, ".") == 0 || strcmp(s, "..") == 0) {
    *baseLength = static_cast<int>(strlen(s));
    *ext = s + *baseLength;
  } else {
    *baseLength = static_cast<int>(dot - s);
    *ext = dot + 1;
  }
}

// Literal characters use up a place of the source just as '?' does: "REPORT" through "N?W*" gives
// N, E, W and then the rest from the fourth place, "NEWORT". A '?' beyond the end of the source
// adds nothing.
void WildHalf(const char* src, int sn, const char* pat, int pn, char* out, int* k, int room) {
  int si = 0;
  for (int pi = 0; pi < pn && *k < room - 1; ++pi) {
    if (pat[pi] == '*') {
      while (si < sn && *k < room - 1) out[(*k)++] = src[si++];
      return;
    }
    if (pat[pi] == '?') {
      if (si < sn) out[(*k)++] = src[si];
    } else {
      out[(*k)++] = pat[pi];
    }
    if (si < sn) ++si;
  }
}

}  // namespace

void ShellWildName(const char* name, const char* pattern, char* out, int room) {
  int nb = 0, pb = 0;
  const char *ne = nullptr, *pe = nullptr;
  Halves(name, &nb, &ne);
  Halves(pattern, &pb, &pe);
  int k = 0;
  WildHalf(name, nb, pattern, pb, out, &k, room);
  // A pattern without a dot gives a name without an extension: "A.TXT" through "B" is "B", through
  // "*.BAK" it is "A.BAK".
  bool patternHasExt = strrchr(pattern, '.') != nullptr;
  if (patternHasExt) {
    int extStart = k;
    if (k < room - 1) out[k++] = '.';
    WildHalf(ne, static_cast<int>(strlen(ne)), pe, static_cast<int>(strlen(pe)), out, &k, room);
    // "README" through "*.*" has nothing to put behind the dot, so the dot is taken back.
    if (k == extStart + 1) k = extStart;  // no extension after all
  }
  out[k] = '\0';
}

char ShellDevice(const char* name) {
  const char* base = name + ShellFolderLength(name);
  char word[8];
  int n = 0;
  while (base[n] != '\0' && base[n] != '.' && n < 6) {
    word[n] = ShellUpper(base[n]);
    ++n;
  }
  // Stopping at six characters leaves room for "LPT1:" and its like; a longer name cannot be a
  // device. "NUL.TXT" still counts as NUL, since reading ends at the dot.
  if (base[n] != '\0' && base[n] != '.') return 0;
  word[n] = '\0';
  if (n > 0 && word[n - 1] == ':') word[--n] = '\0';
  if (strcmp(word, "CON") == 0) return 'C';
  static const char* const kNull[] = {"NUL",  "PRN",  "AUX",  "LPT1", "LPT2",
                                      "LPT3", "COM1", "COM2", "COM3", "COM4"};
  for (const char* d : kNull)
    if (strcmp(word, d) == 0) return 'N';
  return 0;
}

int ShellAttributes(const char* name) {
  uint8_t attributes = 0;
  if (PlatGetAttributes(name, &attributes) != 0) return -1;
  return attributes;
}

bool ShellIsDirectory(const char* name) {
  // A drive's root ("X:" or "X:\") and "\" are folders too.
  size_t n = strlen(name);
  // Roots are answered from the drive map, with A as 1, and not from attributes.
  if ((n == 2 && name[1] == ':') ||
      (n == 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/')))
    return PlatDriveMapped(ShellUpper(name[0]) - 'A' + 1);
  int a = ShellAttributes(name);
  return a >= 0 && (a & kAttrDirectory) != 0;
}

void ShellJoin(char* out, int room, const char* folder, const char* name) {
  size_t fn = strlen(folder), nn = strlen(name);
  // No separator goes behind a colon: "C:" and "A" make "C:A", in the drive's current folder,
  // where "C:\A" would mean the root.
  bool sep = fn > 0 && folder[fn - 1] != '\\' && folder[fn - 1] != '/' && folder[fn - 1] != ':';
  // A result that does not fit becomes empty and not cut, since a cut name could be that of
  // another file.
  if (fn + (sep ? 1 : 0) + nn + 1 > static_cast<size_t>(room)) {
    out[0] = '\0';
    return;
  }
  memcpy(out, folder, fn);
  if (sep) out[fn++] = '\\';
  memcpy(out + fn, name, nn + 1);
}

void ShellFullName(const char* name, char* out, int room) {
  if (PlatFullDosName(name, out, static_cast<size_t>(room)) == 0) return;
  ShellCopyName(out, room, name);
}

void ShellCopyName(char* out, int room, const char* s) {
  size_t n = strlen(s);
  // One byte is kept for the NUL, so room must be at least 1.
  if (n > static_cast<size_t>(room - 1)) n = static_cast<size_t>(room - 1);
  memcpy(out, s, n);
  out[n] = '\0';
}
