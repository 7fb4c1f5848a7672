// Children through load and execute (function 4Bh 00h). The model gave
// back all memory above its data segment at start (function 4Ah), so the
// child gets the rest of conventional memory; the return code comes from
// function 4Dh. While the child runs, Ctrl-C, Ctrl-Break and critical
// errors are handled as before the program started.
#include <string.h>

#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

namespace {

uint16_t g_lastReturnCode = 0;

struct ExecBlock {
  uint16_t environment;
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
} __attribute__((packed));

// Fills a file control block from the next word of the text at *at
// (function 29h, leading separators skipped); *at moves past the word.
void ParseWord(uint32_t* at, uint8_t* fcb) {
  DosRegs r = DosRegsFor(0x2901);
  r.si = *at;
  r.di = Near(fcb);
  DosInt21(&r);
  *at = r.si & 0xFFFF;
}

}  // namespace

int PlatRunProgram(const char* program, const char* tail, const PlatTailData*, int,
                   uint16_t* returnCode) {
  *returnCode = 0;
  char path[128];
  size_t n = strnlen(program, sizeof path);
  if (n >= sizeof path) return kDosPathNotFound;
  memcpy(path, program, n + 1);

  // The tail: a length byte, at most 126 characters and a carriage return.
  uint8_t line[kDosTailMax + 2];
  size_t t = strnlen(tail, kDosTailMax);
  line[0] = static_cast<uint8_t>(t);
  memcpy(line + 1, tail, t);
  line[t + 1] = 13;

  uint8_t fcb1[37], fcb2[37];
  memset(fcb1, 0, sizeof fcb1);
  memset(fcb2, 0, sizeof fcb2);
  uint32_t at = Near(line + 1);
  ParseWord(&at, fcb1);
  ParseWord(&at, fcb2);

  ExecBlock block;
  block.environment = DosOwnEnvironmentSegment();
  block.tailOffset = static_cast<uint16_t>(Near(line));
  block.fcb1Offset = static_cast<uint16_t>(Near(fcb1));
  block.fcb2Offset = static_cast<uint16_t>(Near(fcb2));
  block.tailSegment = block.fcb1Segment = block.fcb2Segment = g_dosDataSeg;

  DosScreenFinish();
  DosBreakVectorsGiveBack();
  DosRegs r = DosRegsFor(0x4B00);
  r.dx = Near(path);
  r.bx = Near(&block);
  int carry = DosInt21(&r);
  DosBreakVectorsTake();
  DosCheckStack();
  DosScreenAfterChild();
  if (carry) return static_cast<int>(r.ax & 0xFFFF);
  DosRegs rc = DosRegsFor(0x4D00);
  DosInt21(&rc);
  g_lastReturnCode = static_cast<uint16_t>(rc.ax);
  *returnCode = g_lastReturnCode;
  return 0;
}

uint16_t PlatLastReturnCode() { return g_lastReturnCode; }

// The warm restart: the BIOS reset flag 1234h skips the memory test, and
// the processor's reset entry starts the machine again.
[[noreturn]] void PlatReboot() {
  FarWrite16(0x40, 0x72, 0x1234);
  DosReset();
}
