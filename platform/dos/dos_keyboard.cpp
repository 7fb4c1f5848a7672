// Keys through DOS (function 08h, or 07h while break checking is off), so
// that `< FILE` works: an extended key reads as 0 and then its scan code.
// Ctrl-C and Ctrl-Break are recorded by our own handler and end the
// program at the next console write or key read.
#include "platform/dos/dos_internal.h"
#include "platform/platform.h"
#include "platform/shared/line_editor.h"

extern "C" {
volatile uint8_t g_dosBreak = 0;
}
void (*g_dosBreakEndHook)() = nullptr;

namespace {


bool g_breakChecking = true;
bool g_ending = false;
bool g_inputFromFile = false;  // standard input is no console device
bool g_inputIsNul = false;     // standard input is the NUL device
bool g_afterCr = false;        // a line feed right after CR is part of Enter
int g_pendingScan = -1;
uint8_t g_dosBreakSetting = 0;


// The vectors our handlers take (Ctrl-Break, Ctrl-C, critical error), and
// what they held before.
constexpr int kVectors = 3;
const uint8_t kTakenVectors[kVectors] = {0x1B, 0x23, 0x24};
uint32_t g_oldVectors[kVectors];
bool g_vectorsTaken = false;

void SetVector(uint8_t vector, uint16_t segment, uint16_t offset) {
  DosRegs r = DosRegsFor(static_cast<uint16_t>(0x2500 | vector));
  r.ds = segment;
  r.dx = offset;
  DosInt21(&r);
}

[[noreturn]] void BreakEnd() {
  if (!g_ending) {
    g_ending = true;
    g_dosBreak = 0;
    static const uint8_t kCaretC[4] = {'^', 'C', 13, 10};
    PlatConsoleWrite(kCaretC, 4, DosScreenLastAttribute());
    if (g_dosBreakEndHook != nullptr) g_dosBreakEndHook();
  }
  PlatExit(255);
}

// One byte of redirected input, with the same rules as a scripted run on
// the host: LF or CR LF is Enter, and the end of the input ends the program
// as Ctrl-Break does. The byte is read from the handle (function 3Fh),
// which gives no byte at the end of a file. The NUL device has no input
// at all: DOS reads no byte from it, but some emulators read code 0 for
// ever, so it is known by its device bits and ends at the first read.
uint8_t FileKey() {
  if (g_inputIsNul) BreakEnd();
  for (;;) {
    uint8_t c = 0;
    uint32_t got = 0;
    if (PlatRead(0, &c, 1, &got) != 0 || got == 0) BreakEnd();
    bool afterCr = g_afterCr;
    g_afterCr = c == 13;
    if (c == 10 && afterCr) continue;
    return c == 10 ? 13 : c;
  }
}

// One key from the console. With break checking on, the wait polls the
// input status (which lets DOS see Ctrl-C) so that a break ends the wait.
uint8_t ConsoleKey() {
  if (!g_breakChecking) {
    DosRegs r = DosRegsFor(0x0700);
    DosInt21(&r);
    return static_cast<uint8_t>(r.ax);
  }
  for (;;) {
    DosCheckBreak();
    DosRegs s = DosRegsFor(0x0B00);
    DosInt21(&s);
    if ((s.ax & 0xFF) == 0) continue;
    DosRegs r = DosRegsFor(0x0800);
    DosInt21(&r);
    return static_cast<uint8_t>(r.ax);
  }
}

uint8_t NextKey() {
  DosCheckBreak();
  uint8_t c = g_inputFromFile ? FileKey() : ConsoleKey();
  if (c == 3 && g_breakChecking) BreakEnd();
  return c;
}

// A key for the line editor: its character, or 0 for a key without one,
// whose scan code is taken here.
uint8_t LineKey() {
  uint8_t c = NextKey();
  if (c == 0) NextKey();
  return c;
}

}  // namespace

void DosKeyboardStart() {
  DosRegs q = DosRegsFor(0x4400);
  q.bx = 0;
  // IOCTL device information: bit 7 a device, bit 0 the console's input,
  // bit 2 the NUL device.
  bool known = DosCall(&q) == 0;
  g_inputFromFile = known && (q.dx & 0x81) != 0x81;
  g_inputIsNul = known && (q.dx & 0x84) == 0x84;
  // DOS's own break checking goes off while the program runs.
  DosRegs b = DosRegsFor(0x3300);
  DosInt21(&b);
  g_dosBreakSetting = static_cast<uint8_t>(b.dx);
  DosRegs off = DosRegsFor(0x3301);
  off.dx = 0;
  DosInt21(&off);
  for (int i = 0; i < kVectors; i++) {
    DosRegs r = DosRegsFor(static_cast<uint16_t>(0x3500 | kTakenVectors[i]));
    DosInt21(&r);
    g_oldVectors[i] = static_cast<uint32_t>(r.es) << 16 | (r.bx & 0xFFFF);
  }
  DosBreakVectorsTake();
}

void DosBreakVectorsTake() {
  uint16_t handler = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&DosBreakHandler));
  uint16_t critical = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&DosCriticalHandler));
  for (int i = 0; i < kVectors; i++)
    SetVector(kTakenVectors[i], g_dosCodeSeg, kTakenVectors[i] == 0x24 ? critical : handler);
  g_vectorsTaken = true;
}

void DosBreakVectorsGiveBack() {
  if (!g_vectorsTaken) return;
  for (int i = 0; i < kVectors; i++)
    SetVector(kTakenVectors[i], static_cast<uint16_t>(g_oldVectors[i] >> 16),
              static_cast<uint16_t>(g_oldVectors[i]));
  g_vectorsTaken = false;
}

void DosKeyboardFinish() {
  DosBreakVectorsGiveBack();
  DosRegs on = DosRegsFor(0x3301);
  on.dx = g_dosBreakSetting;
  DosInt21(&on);
}

void DosCheckBreak() {
  if (g_ending) return;
  DosCheckStack();
  // A Ctrl-C typed at the console waits in the BIOS buffer.
  if (g_breakChecking && !g_inputFromFile) {
    DosRegs r = DosRegsFor(0x0100);
    if ((DosInt16(&r), (r.flags & 0x40) == 0) && (r.ax & 0xFF) == 3) {
      DosRegs take = DosRegsFor(0x0000);
      DosInt16(&take);
      g_dosBreak = 1;
    }
  }
  if (g_dosBreak == 0) return;
  if (g_breakChecking) BreakEnd();
  g_dosBreak = 0;
}

// Loops that neither write nor read look at the keyboard this way: a
// Ctrl-C or Ctrl-Break ends them as it ends a console write.
void PlatBreakPoll() { DosCheckBreak(); }

void PlatSetBreakChecking(bool on) { g_breakChecking = on; }
bool PlatBreakChecking() { return g_breakChecking; }

uint8_t PlatReadKey() {
  DosCheckBreak();
  if (g_pendingScan >= 0) {
    uint8_t scan = static_cast<uint8_t>(g_pendingScan);
    g_pendingScan = -1;
    return scan;
  }
  uint8_t c = NextKey();
  if (c == 0) g_pendingScan = NextKey();
  return c;
}

int PlatReadLine(uint8_t* out, int limit, uint8_t attr) {
  g_pendingScan = -1;
  return EditLine(LineKey, out, limit, attr);
}
