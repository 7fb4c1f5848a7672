// Start and end of a DOS program: the segments, the memory block, the
// command tail, the heap of PlatAllocate and the program's own file.
#include <string.h>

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

// Room kept below the top of the data segment for the stack.
constexpr uint32_t kStackRoom = 0x2000;

char g_tail[128];     // the command tail as DOS gave it
char g_ownPath[128];  // the program's own file, behind the environment strings
uint8_t* g_heapNext;  // the first free byte of the heap
uint32_t g_heapEnd;   // the offset where the stack's room begins
void (*g_exitHook)(int) = nullptr;
const uint8_t* g_ownImage = nullptr;

}  // namespace

extern "C" int DosMain() {
  static char program[] = "";
  char* argv[2] = {program, nullptr};
  return main(1, argv);
}

int DosCall(DosRegs* r) {
  int carry = DosInt21(r);
  return carry ? static_cast<int>(r->ax & 0xFFFF) : 0;
}

uint32_t DosHeapTop() { return Near(g_heapNext); }

void DosOwnPath(char* out, size_t size) {
  size_t n = strnlen(g_ownPath, size - 1);
  memcpy(out, g_ownPath, n);
  out[n] = 0;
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
  while (n + 1 < sizeof g_ownPath && FarRead8(segment, at) != 0) {
    g_ownPath[n++] = static_cast<char>(FarRead8(segment, at));
    at++;
  }
  g_ownPath[n] = 0;
}

void PlatStart(int, char**) {
  // The command tail: a length byte at 80h, the characters from 81h.
  uint8_t length = FarRead8(g_dosPsp, 0x80);
  if (length > 126) length = 126;
  FarGet(g_tail, g_dosPsp, 0x81, length);
  g_tail[length] = 0;
  for (uint8_t i = 0; i < length; i++)
    if (g_tail[i] == '\r') g_tail[i] = 0;

  // Keep only the code and the data segment, so that children get the rest.
  DosRegs r = DosRegsFor(0x4A00);
  r.es = g_dosPsp;
  r.bx = static_cast<uint16_t>(g_dosDataSeg - g_dosPsp + g_dosDataParagraphs);
  DosCall(&r);

  g_heapNext = __heap_start;
  uint32_t top = static_cast<uint32_t>(g_dosDataParagraphs) * 16u;
  g_heapEnd = top > kStackRoom ? top - kStackRoom : 0;

  ReadOwnPath(FarRead16(g_dosPsp, 0x2C));
  DosEnvironmentStart();
  DosScreenStart();
  DosKeyboardStart();
}

[[noreturn]] void PlatExit(int code) {
  char dump[80];
  if (DosGetEnv("VARNEL_SCREEN_DUMP", dump, sizeof dump) && dump[0] != 0) DosScreenDump(dump);
  DosScreenFinish();
  DosKeyboardFinish();
  if (g_exitHook != nullptr) g_exitHook(code);
  DosRegs r = DosRegsFor(static_cast<uint16_t>(0x4C00 | (code & 0xFF)));
  DosCall(&r);
  for (;;) {
  }
}

int PlatArgCount() { return g_tail[0] != 0 ? 1 : 0; }
const char* PlatArg(int i) { return i == 1 ? g_tail : ""; }

bool PlatOwnHostPath(char* out, size_t size) {
  if (g_ownPath[0] == 0 || size == 0) return false;
  DosOwnPath(out, size);
  return true;
}

void* PlatAllocate(uint32_t size) {
  uint32_t at = (Near(g_heapNext) + 1u) & ~1u;
  if (size > g_heapEnd || at > g_heapEnd - size) return nullptr;
  g_heapNext = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(at + size));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(at));
}

// The heap only grows: every block lives until the program ends.
void PlatFree(void*) {}

int PlatOpenOwnFile(int* handle) {
  if (g_ownImage != nullptr) return 5;
  if (g_ownPath[0] == 0) return 2;
  return PlatOpen(g_ownPath, kOpenRead, handle);
}

void PlatSetExitHook(void (*hook)(int code)) { g_exitHook = hook; }
void PlatSetOwnFileImage(const uint8_t* bytes, uint32_t) { g_ownImage = bytes; }

// An MZ header gives the size of its load image, which must lie inside
// the file.
bool PlatExecutableFits(const uint8_t* head, uint32_t headLength, uint32_t fileSize) {
  if (headLength < 6 || head[0] != 'M' || head[1] != 'Z') return true;
  uint32_t last = static_cast<uint32_t>(head[2] | head[3] << 8);
  uint32_t pages = static_cast<uint32_t>(head[4] | head[5] << 8);
  uint32_t image = last == 0 ? pages * 512u : (pages - 1u) * 512u + last;
  return pages > 0 && image <= fileSize;
}
