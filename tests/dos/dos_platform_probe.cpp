// PROBE.EXE: a DOS program on the DOS platform alone, without the runtime.
// Without arguments it calls the file, search, drive and directory services
// on the drive the test has laid out and writes one line for each result to
// standard output, where the test reads them. With arguments it carries out
// screen actions in the form of the host's screen probe, so that one table
// of cases serves both screen models:
//   cls, a:HH (attribute), g:COL,ROW, d:ROW,COL,TEXT, f:ROW,COL,COUNT,CHAR,
//   w:TEXT (console write; \r \n \b \a and \xHH are decoded), lines:N,
//   win:L,T,R,B, pos (writes "@row,col" into POS.TXT)
// and "handles", which writes "handles N": how many more files it can
// open (what its parents left free of its 20 handles), and "store", which
// fills and grows the store and writes "store N": how many bytes came back
// wrong (a block of DOS memory taken in between makes the growth move it).
#include <string.h>

#include "platform/platform.h"

namespace {

void Out(const char* s) {
  uint32_t wrote = 0;
  PlatWrite(1, s, static_cast<uint32_t>(strlen(s)), &wrote);
}

void OutNumber(uint32_t v) {
  char digits[12];
  int n = sizeof digits;
  digits[--n] = 0;
  do {
    digits[--n] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  Out(digits + n);
}

void Line(const char* what, uint32_t value) {
  Out(what);
  Out(" ");
  OutNumber(value);
  Out("\r\n");
}

void LineText(const char* what, const char* text) {
  Out(what);
  Out(" ");
  Out(text);
  Out("\r\n");
}

// The next number of an action, with its sign, and the comma after it.
int32_t NextNumber(const char** p) {
  bool negative = **p == '-';
  if (negative) ++*p;
  int32_t v = 0;
  for (; **p >= '0' && **p <= '9'; ++*p) v = v * 10 + (**p - '0');
  if (**p == ',') ++*p;
  return negative ? -v : v;
}

int HexValue(const char* p) {
  int v = 0;
  for (; *p != 0; p++) v = v * 16 + (*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
  return v;
}

uint8_t g_attr = 0x07;

bool Is(const char* a, const char* what) { return memcmp(a, what, strlen(what)) == 0; }

int HexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The text of a w: action with its escapes decoded; its length.
int Decode(const char* s, uint8_t* out) {
  int n = 0;
  for (; *s != 0; s++) {
    if (*s != '\\' || s[1] == 0) {
      out[n++] = static_cast<uint8_t>(*s);
      continue;
    }
    char c = *++s;
    if (c == 'r') out[n++] = 13;
    else if (c == 'n') out[n++] = 10;
    else if (c == 'b') out[n++] = 8;
    else if (c == 'a') out[n++] = 7;
    else if (c == 'x' && s[1] != 0 && s[2] != 0) {
      out[n++] = static_cast<uint8_t>(HexDigit(s[1]) * 16 + HexDigit(s[2]));
      s += 2;
    } else out[n++] = static_cast<uint8_t>(c);
  }
  return n;
}

// The decimal digits of v (at most 9999) at out; their count.
int Digits(int v, char* out) {
  char d[5];
  int n = 0;
  do {
    d[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = 0; i < n; i++) out[i] = d[n - 1 - i];
  return n;
}

uint8_t StorePattern(uint32_t offset) {
  return static_cast<uint8_t>(offset * 7u + (offset >> 9) + (offset >> 17));
}

// Writes the pattern over [from, to) in pieces of an odd size, so that
// pieces straddle the ends of segments; counts the bytes in [0, to) that
// read back wrong.
uint32_t StoreCheck(uint32_t from, uint32_t to, bool write) {
  uint8_t piece[999];
  uint32_t wrong = 0;
  for (uint32_t at = write ? from : 0; at < to; at += sizeof piece) {
    uint16_t n = static_cast<uint16_t>(to - at < sizeof piece ? to - at : sizeof piece);
    if (write) {
      for (uint16_t i = 0; i < n; i++) piece[i] = StorePattern(at + i);
      PlatStoreWrite(at, piece, n);
    } else {
      PlatStoreRead(at, piece, n);
      for (uint16_t i = 0; i < n; i++) wrong += piece[i] != StorePattern(at + i);
    }
  }
  return wrong;
}

void StoreProbe() {
  uint32_t wrong = 0;
  uint8_t piece[40];
  if (!PlatStoreReserve(1000)) wrong += 1000000;
  StoreCheck(0, 1000, true);
  // A block right above the store's, so that the store cannot grow in place.
  if (!PlatAreaAllocate(kAreaVariables, 100)) wrong += 2000000;
  if (!PlatStoreReserve(300001)) wrong += 3000000;
  // The bytes gained are zero.
  PlatStoreRead(70000, piece, sizeof piece);
  for (uint8_t b : piece) wrong += b != 0;
  StoreCheck(1000, 300001, true);
  if (!PlatStoreReserve(200000)) wrong += 4000000;  // less than held: nothing changes
  // More than conventional memory holds: refused, and the store stays.
  if (PlatStoreReserve(0xF0000)) wrong += 5000000;
  wrong += StoreCheck(0, 300001, false);
  // Past the end: reads give zero, writes are dropped.
  memset(piece, 0xAA, sizeof piece);
  PlatStoreWrite(300001 - 20, piece, sizeof piece);
  PlatStoreRead(300001 - 20, piece, sizeof piece);
  for (int i = 0; i < 40; i++) wrong += piece[i] != (i < 20 ? 0xAA : 0);
  Line("store", wrong);
}

void Action(const char* a) {
  const char* p = a + 2;
  if (Is(a, "store")) {
    StoreProbe();
  } else if (Is(a, "handles")) {
    uint32_t n = 0;
    int h = -1;
    while (n < 100 && PlatOpen("C:\\PROBE.EXE", kOpenRead, &h) == 0) n++;
    Line("handles", n);
  } else if (Is(a, "w:")) {
    uint8_t text[128];
    PlatConsoleWrite(text, Decode(p, text), g_attr);
  } else if (Is(a, "lines:")) {
    p = a + 6;
    int count = NextNumber(&p);
    for (int i = 1; i <= count; i++) {
      char line[8];
      int n = Digits(i, line);
      line[n++] = '\r';
      line[n++] = '\n';
      PlatConsoleWrite(reinterpret_cast<const uint8_t*>(line), n, g_attr);
    }
  } else if (Is(a, "win:")) {
    p = a + 4;
    int l = NextNumber(&p), t = NextNumber(&p), r = NextNumber(&p);
    PlatSetWindow(l, t, r, NextNumber(&p));
  } else if (Is(a, "pos")) {
    char at[16];
    int n = 0;
    at[n++] = '@';
    n += Digits(PlatCursorRow(), at + n);
    at[n++] = ',';
    n += Digits(PlatCursorCol(), at + n);
    int h = -1;
    uint32_t wrote = 0;
    if (PlatCreate("POS.TXT", &h) == 0) {
      PlatWrite(h, at, static_cast<uint32_t>(n), &wrote);
      PlatClose(h);
    }
  } else if (Is(a, "cls")) {
    PlatClearScreen(g_attr);
  } else if (Is(a, "a:")) {
    g_attr = static_cast<uint8_t>(HexValue(p));
  } else if (Is(a, "g:")) {
    int col = NextNumber(&p);
    PlatGotoXY(col, NextNumber(&p));
  } else if (Is(a, "d:")) {
    int row = NextNumber(&p);
    int col = NextNumber(&p);
    PlatDirectWrite(reinterpret_cast<const uint8_t*>(p), static_cast<int>(strlen(p)), row, col,
                    g_attr);
  } else if (Is(a, "f:")) {
    int row = NextNumber(&p);
    int col = NextNumber(&p);
    int count = NextNumber(&p);
    PlatFill(count, static_cast<uint8_t>(*p), row, col, g_attr);
  }
}

}  // namespace

int main(int, char**) {
  PlatStart(0, nullptr);
  if (PlatArgCount() > 0) {
    for (int i = 1; i <= PlatArgCount(); i++) Action(PlatArg(i));
    PlatExit(0);
  }
  int h = -1;
  uint32_t n = 0, at = 0, size = 0;
  Line("create", static_cast<uint32_t>(PlatCreate("C:\\NEW.TXT", &h)));
  Line("write", static_cast<uint32_t>(PlatWrite(h, "hello", 5, &n)));
  Line("wrote", n);
  PlatClose(h);
  Line("open", static_cast<uint32_t>(PlatOpen("new.txt", kOpenRead, &h)));
  Line("size", (PlatFileSize(h, &size), size));
  Line("seek", static_cast<uint32_t>(PlatSeek(h, 1, kSeekStart, &at)));
  char three[4] = {0, 0, 0, 0};
  PlatRead(h, three, 3, &n);
  LineText("read", three);
  Line("at end", (PlatSeek(h, 0, kSeekEnd, &at), at));
  Line("read at end", (PlatRead(h, three, 3, &n), n));
  PlatClose(h);
  Line("rename", static_cast<uint32_t>(PlatRename("C:\\NEW.TXT", "C:\\REN.TXT")));
  uint8_t attributes = 0;
  Line("attributes of the renamed file", (PlatGetAttributes("REN.TXT", &attributes), attributes));
  Line("attributes of a directory", (PlatGetAttributes("C:\\SUB", &attributes), attributes));
  Line("attributes of a missing file",
       static_cast<uint32_t>(PlatGetAttributes("NONE", &attributes)));
  Line("open a missing file", static_cast<uint32_t>(PlatOpen("NONE.TXT", kOpenRead, &h)));
  Line("open in a missing directory",
       static_cast<uint32_t>(PlatOpen("C:\\NODIR\\X.TXT", kOpenRead, &h)));

  PlatFindRecord rec;
  int e = PlatFindFirst("C:\\SUB\\*.*", kAttrDirectory, &rec);
  while (e == 0) {
    Out("found ");
    Out(rec.name);
    Out(" ");
    OutNumber(rec.attributes);
    Out(" ");
    OutNumber(rec.size);
    Out("\r\n");
    e = PlatFindNext(&rec);
  }
  Line("search ends", static_cast<uint32_t>(e));
  e = PlatFindFirst("C:\\SUB\\*.*", 0, &rec);
  while (e == 0) {
    LineText("file", rec.name);
    e = PlatFindNext(&rec);
  }
  Line("no match", static_cast<uint32_t>(PlatFindFirst("C:\\SUB\\*.XYZ", 0, &rec)));
  Line("missing directory", static_cast<uint32_t>(PlatFindFirst("C:\\NODIR\\*.*", 0, &rec)));

  Line("delete", static_cast<uint32_t>(PlatDelete("C:\\REN.TXT")));
  Line("delete again", static_cast<uint32_t>(PlatDelete("C:\\REN.TXT")));
  Line("change directory", static_cast<uint32_t>(PlatChangeDirectory("sub")));
  char text[128];
  PlatGetCurrentDirectory(0, text, sizeof text);
  LineText("current directory", text);
  Line("room too small", static_cast<uint32_t>(PlatGetCurrentDirectory(0, text, 3)));
  PlatFullDosName("a.txt", text, sizeof text);
  LineText("full name", text);
  PlatFullDosName("..\\sub\\.\\b.txt", text, sizeof text);
  LineText("full name with dots", text);
  Line("change to a missing directory", static_cast<uint32_t>(PlatChangeDirectory("C:\\NODIR")));
  Line("current drive", static_cast<uint32_t>(PlatCurrentDrive()));
  Line("drive C", PlatDriveMapped(3) ? 1u : 0u);
  Line("drive Q", PlatDriveMapped(17) ? 1u : 0u);
  PlatDiskSpace space;
  Line("disk space of C", static_cast<uint32_t>(PlatGetDiskSpace(0, &space)));
  Line("bytes per sector", space.bytesPerSector);
  Line("disk space of Q", static_cast<uint32_t>(PlatGetDiskSpace(17, &space)));
  PlatExit(0);
}
