/* The bytes of the areas' blocks on DOS. Each block is a segment of its
   own: the variable block is reached through FS and the command block
   through GS, each loaded once when its block is given, so that the
   interpreter's accesses need no segment load; the two indexes, read far
   less often, go through the far accessors, which load FS for the access
   and then put the variable block's segment back. C rather than C++,
   because only the C front end knows GCC's named address spaces. */
#include <stdint.h>

#include "platform/dos/dos_far.h"

enum { kVariables = 0, kVarIndex = 1, kCommands = 2, kCommandIndex = 3, kBlocks = 4 };

uint16_t g_dosAreaSegment[kBlocks];

typedef uint8_t __seg_fs VarByte;
typedef uint8_t __seg_gs CmdByte;
typedef uint16_t __seg_fs VarWord;
typedef uint16_t __seg_gs CmdWord;

static inline VarByte* VarAt(uint16_t offset) { return (VarByte*)(uintptr_t)offset; }
static inline CmdByte* CmdAt(uint16_t offset) { return (CmdByte*)(uintptr_t)offset; }

void DosAreaGiven(uint8_t area, uint16_t segment) {
  g_dosAreaSegment[area] = segment;
  if (area == kVariables) __asm__ volatile("movw %0, %%fs" : : "r"(segment) : "memory");
  if (area == kCommands) __asm__ volatile("movw %0, %%gs" : : "r"(segment) : "memory");
}

uint8_t PlatAreaGet8(uint8_t area, uint16_t offset) {
  if (area == kVariables) return *VarAt(offset);
  if (area == kCommands) return *CmdAt(offset);
  return FarRead8(g_dosAreaSegment[area], offset);
}

uint16_t PlatAreaGet16(uint8_t area, uint16_t offset) {
  if (area == kVariables) return *(VarWord*)(uintptr_t)offset;
  if (area == kCommands) return *(CmdWord*)(uintptr_t)offset;
  return FarRead16(g_dosAreaSegment[area], offset);
}

void PlatAreaPut8(uint8_t area, uint16_t offset, uint8_t value) {
  if (area == kVariables) {
    *VarAt(offset) = value;
  } else if (area == kCommands) {
    *CmdAt(offset) = value;
  } else {
    FarPut(g_dosAreaSegment[area], offset, &value, 1);
  }
}

void PlatAreaPut16(uint8_t area, uint16_t offset, uint16_t value) {
  if (area == kVariables) {
    *(VarWord*)(uintptr_t)offset = value;
  } else if (area == kCommands) {
    *(CmdWord*)(uintptr_t)offset = value;
  } else {
    FarWrite16(g_dosAreaSegment[area], offset, value);
  }
}

void PlatAreaGet(uint8_t area, uint16_t offset, void* to, uint16_t count) {
  uint8_t* d = to;
  if (area == kVariables) {
    const VarByte* s = VarAt(offset);
    for (uint16_t i = 0; i < count; i++) d[i] = s[i];
  } else if (area == kCommands) {
    const CmdByte* s = CmdAt(offset);
    for (uint16_t i = 0; i < count; i++) d[i] = s[i];
  } else {
    FarGet(to, g_dosAreaSegment[area], offset, count);
  }
}

void PlatAreaPut(uint8_t area, uint16_t offset, const void* from, uint16_t count) {
  const uint8_t* s = from;
  if (area == kVariables) {
    VarByte* d = VarAt(offset);
    for (uint16_t i = 0; i < count; i++) d[i] = s[i];
  } else if (area == kCommands) {
    CmdByte* d = CmdAt(offset);
    for (uint16_t i = 0; i < count; i++) d[i] = s[i];
  } else {
    FarPut(g_dosAreaSegment[area], offset, from, count);
  }
}

/* The runtime moves values only within the variable block; the other
   blocks take the same move a byte at a time. */
void PlatAreaMove(uint8_t area, uint16_t to, uint16_t from, uint16_t count) {
  if (count == 0 || to == from) return;
  if (area == kVariables) {
    VarByte* d = VarAt(to);
    const VarByte* s = VarAt(from);
    if (to < from) {
      for (uint16_t i = 0; i < count; i++) d[i] = s[i];
    } else {
      for (uint16_t i = count; i > 0; i--) d[i - 1] = s[i - 1];
    }
  } else if (to < from) {
    for (uint16_t i = 0; i < count; i++)
      PlatAreaPut8(area, (uint16_t)(to + i), PlatAreaGet8(area, (uint16_t)(from + i)));
  } else {
    for (uint16_t i = count; i > 0; i--)
      PlatAreaPut8(area, (uint16_t)(to + i - 1), PlatAreaGet8(area, (uint16_t)(from + i - 1)));
  }
}

void PlatAreaFill(uint8_t area, uint16_t offset, uint8_t value, uint32_t count) {
  if (area == kVariables) {
    VarByte* d = VarAt(offset);
    for (uint32_t i = 0; i < count; i++) d[i] = value;
  } else if (area == kCommands) {
    CmdByte* d = CmdAt(offset);
    for (uint32_t i = 0; i < count; i++) d[i] = value;
  } else {
    /* An index is filled by words (a whole block is 32768 of them); it
       holds an even number of bytes. */
    FarFill16(g_dosAreaSegment[area], offset, (uint16_t)(value | value << 8),
              (uint16_t)(count / 2));
  }
}
