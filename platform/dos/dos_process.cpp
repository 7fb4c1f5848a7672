// Start and end of a DOS program: the segments, the memory block, the
// command tail, the heap of PlatAllocate and the program's own file.
#include <string.h>

#include "common/mz_header.h"
#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

extern "C" {
uint16_t g_dosPsp;
uint16_t g_dosDataSeg;
uint16_t g_dosCodeSeg;
uint16_t g_dosDataParagraphs;
}

int main(int argc, char** argv);

namespace {

// Room kept below the top of the data segment for the stack. The deepest
// path measured (EXECUTE of a program found on the PATH, below the
// loader's frame) takes about 8 KiB.
constexpr uint32_t kStackRoom = 0x3000;
// The bottom of the stack's room holds a known pattern: a stack that has
// grown into it has also reached the heap.
constexpr uint8_t kStackMark = 0xA5;
constexpr uint32_t kStackMarkBytes = 16;
// The exit code of a run-time error.
constexpr int kExitRunTimeError = 254;

char g_tail[128];     // the command tail as DOS gave it
char g_ownPath[128];  // the program's own file, behind the environment strings
uint8_t* g_heapNext;  // the first free byte of the heap
uint32_t g_heapEnd;   // the offset where the stack's room begins

volatile uint8_t* StackMark() {
  return reinterpret_cast<volatile uint8_t*>(static_cast<uintptr_t>(g_heapEnd));
}

bool IsWordStart(int i) {
  return static_cast<uint8_t>(g_tail[i]) > ' ' &&
         (i == 0 || static_cast<uint8_t>(g_tail[i - 1]) <= ' ');
}

// The offset of word i (from 1) of the tail, or -1.
int WordStart(int i) {
  int n = 0;
  for (int at = 0; g_tail[at] != 0; at++)
    if (IsWordStart(at) && ++n == i) return at;
  return -1;
}

}  // namespace

// main gets the words of the command tail as its arguments, cut as
// PlatArg cuts them (at every run of blanks and control codes), after an
// empty program name.
extern "C" int DosMain() {
  // The heap is ready before main, which may allocate before PlatStart.
  g_heapNext = __heap_start;
  uint32_t top = static_cast<uint32_t>(g_dosDataParagraphs) * 16u;
  g_heapEnd = top > kStackRoom ? top - kStackRoom : 0;
  for (uint32_t i = 0; i < kStackMarkBytes; i++) StackMark()[i] = kStackMark;

  static char words[kDosTailMax + 2];
  static char* argv[kDosTailMax / 2 + 3];
  uint8_t length = FarRead8(g_dosPsp, 0x80);
  if (length > kDosTailMax) length = kDosTailMax;
  FarGet(words + 1, g_dosPsp, 0x81, length);
  int argc = 0;
  argv[argc++] = words;  // words[0] stays 0: the empty name
  for (int i = 1; i <= length; i++) {
    if (static_cast<uint8_t>(words[i]) <= ' ') {
      words[i] = 0;
    } else if (words[i - 1] == 0) {
      argv[argc++] = words + i;
    }
  }
  argv[argc] = nullptr;
  return main(argc, argv);
}

int DosCall(DosRegs* r) {
  int carry = DosInt21(r);
  return carry ? static_cast<int>(r->ax & 0xFFFF) : 0;
}

// The path DOS keeps behind the strings of the environment block at
// `segment`: the empty string, the count word, the path.
static void ReadOwnPath(uint16_t segment) {
  g_ownPath[0] = 0;
  if (segment == 0) return;
  uint16_t at = 0;
  while (at < 0x7FF0 && FarRead8(segment, at) != 0) {
    while (at < 0x7FF0 && FarRead8(segment, at) != 0) at++;
    at++;
  }
  at = static_cast<uint16_t>(at + 1);
  if (FarRead16(segment, at) < 1) return;
  at = static_cast<uint16_t>(at + 2);
  size_t n = 0;
  while (FarRead8(segment, at) != 0) {
    if (n + 1 == sizeof g_ownPath) {  // cut short, it could name another file
      n = 0;
      break;
    }
    g_ownPath[n++] = static_cast<char>(FarRead8(segment, at));
    at++;
  }
  g_ownPath[n] = 0;
}

void PlatStart(int, char**) {
  // The command tail: a length byte at 80h, the characters from 81h.
  uint8_t length = FarRead8(g_dosPsp, 0x80);
  if (length > kDosTailMax) length = kDosTailMax;
  FarGet(g_tail, g_dosPsp, 0x81, length);
  g_tail[length] = 0;
  for (uint8_t i = 0; i < length; i++)
    if (g_tail[i] == '\r') g_tail[i] = 0;

  // Keep only the code and the data segment, so that children get the rest.
  DosRegs r = DosRegsFor(0x4A00);
  r.es = g_dosPsp;
  r.bx = static_cast<uint16_t>(g_dosDataSeg - g_dosPsp + g_dosDataParagraphs);
  DosCall(&r);

  ReadOwnPath(FarRead16(g_dosPsp, 0x2C));
  DosEnvironmentStart();
  DosScreenStart();
  DosKeyboardStart();
}

void DosCheckStack() {
  if (g_heapEnd == 0) return;
  for (uint32_t i = 0; i < kStackMarkBytes; i++) {
    if (StackMark()[i] != kStackMark) {
      for (uint32_t k = 0; k < kStackMarkBytes; k++) StackMark()[k] = kStackMark;
      PlatConsoleWriteC("Run time error...stack overflow\r\n", 0x07);
      PlatExit(kExitRunTimeError);
    }
  }
}

#ifdef VARNEL_DOS_REPORT_MEMORY
// A test build's report of its memory at the end, in MEMORY.TXT of the
// current directory: the largest block DOS can still give, the store's
// block and the heap used in the data segment, in bytes, one a line.
static void ReportMemory() {
  DosRegs r = DosRegsFor(0x4800);
  r.bx = 0xFFFF;  // more than DOS ever has: the answer is the largest block
  DosCall(&r);
  uint32_t figures[3] = {(r.bx & 0xFFFF) * 16u, DosStoreParagraphs() * 16u,
                         static_cast<uint32_t>(g_heapNext - __heap_start)};
  char text[48];
  int n = 0;
  for (uint32_t v : figures) {
    char digits[12];
    int d = 0;
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (d > 0) text[n++] = digits[--d];
    text[n++] = '\r';
    text[n++] = '\n';
  }
  int handle = -1;
  uint32_t wrote = 0;
  if (PlatCreate("MEMORY.TXT", &handle) != 0) return;
  PlatWrite(handle, text, static_cast<uint32_t>(n), &wrote);
  PlatClose(handle);
}
#endif

[[noreturn]] void PlatExit(int code) {
#ifdef VARNEL_DOS_REPORT_MEMORY
  ReportMemory();
#endif
  char dump[128];  // the longest name DOS takes
  if (DosGetEnv("VARNEL_SCREEN_DUMP", dump, sizeof dump) && dump[0] != 0) DosScreenDump(dump);
  DosScreenFinish();
  DosKeyboardFinish();
  DosRegs r = DosRegsFor(static_cast<uint16_t>(0x4C00 | (code & 0xFF)));
  DosCall(&r);
  for (;;) {
  }
}

// DOS gives one command tail; its words are the arguments, cut at every
// run of blanks and control codes, as DOS programs cut their tails.
int PlatArgCount() {
  int n = 0;
  for (int i = 0; g_tail[i] != 0; i++)
    if (IsWordStart(i)) n++;
  return n;
}

const char* PlatArg(int i) {
  static char word[128];
  int start = WordStart(i);
  int n = 0;
  if (start >= 0)
    while (static_cast<uint8_t>(g_tail[start + n]) > ' ') n++;
  if (n > 0) memcpy(word, g_tail + start, static_cast<size_t>(n));
  word[n] = 0;
  return word;
}

// The tail is already code page 437.
int PlatArgText(int i, uint8_t* out, int room) {
  const char* word = PlatArg(i);
  int n = 0;
  while (n < room && word[n] != 0) {
    out[n] = static_cast<uint8_t>(word[n]);
    n++;
  }
  return n;
}

void* PlatAllocate(uint32_t size) {
  uint32_t at = (Near(g_heapNext) + 1u) & ~1u;
  if (size > g_heapEnd || at > g_heapEnd - size) return nullptr;
  g_heapNext = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(at + size));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(at));
}

int PlatOpenOwnFile(int* handle) {
  if (g_ownPath[0] == 0) return kDosFileNotFound;
  // Kept open for the whole run: each child, and each Varnel level of a
  // nested EXECUTE, would otherwise lose one of its 20 handles to it.
  return DosOpenPrivate(g_ownPath, handle);
}

// An MZ header gives the size of its load image: what lies behind it was
// appended.
bool PlatExecutableEnd(const uint8_t* head, uint32_t headLength, uint32_t* end) {
  return MzImageSize(head, headLength, end);
}
