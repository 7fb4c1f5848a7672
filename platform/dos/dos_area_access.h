// The area accessors of platform.h on DOS, included by platform.h alone
// (PlatArea and kAreaCount are defined there).
#pragma once
#include <stdint.h>

// On DOS each area is a segment of its own: the variable area's in FS and
// the command area's in GS (loaded once, when DOS gives them). An index
// lies behind its area in the same segment when both fit in 64 KiB, at the
// offset g_dosIndexAt gives (0: in a segment of its own, loaded into ES for
// each access). Bytes and words are read and written inline, with the
// segment named in the instruction; the copies are functions
// (platform/dos/dos_areas.cpp).
extern "C" {
extern uint16_t g_dosAreaSegment[kAreaCount];
extern uint16_t g_dosIndexAt[kAreaCount];
}
void PlatAreaGet(PlatArea area, uint32_t offset, void* to, uint16_t count);
const uint8_t* PlatAreaView(PlatArea area, uint32_t offset, uint16_t count, uint8_t* scratch);
void PlatAreaPut(PlatArea area, uint32_t offset, const void* from, uint16_t count);
void PlatAreaMove(PlatArea area, uint32_t to, uint32_t from, uint16_t count);
void PlatAreaFill(PlatArea area, uint32_t offset, uint8_t value, uint32_t count);

// Whether the block's bytes are reached through FS (else GS) without a
// segment load, and at which offset of that segment its offset 0 lies.
inline bool DosAreaInFs(PlatArea area) { return area == kAreaVariables || area == kAreaVarIndex; }
inline bool DosAreaReady(PlatArea area, uint32_t* at) {
  if (area == kAreaVariables || area == kAreaCommands) return true;
  if (g_dosIndexAt[area] == 0) return false;
  *at += g_dosIndexAt[area];
  return true;
}

inline uint16_t PlatAreaGet16(PlatArea area, uint32_t offset) {
  uint16_t value;
  uint32_t at = offset;
  if (!DosAreaReady(area, &at)) {
    __asm__ volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovw %%es:(%2), %0\n\tpopw %%es"
                     : "=&r"(value)
                     : "r"(g_dosAreaSegment[area]), "r"(at));
  } else {
    // Widened as it is read, so that its users need no widening of their own.
    uint32_t wide;
    if (DosAreaInFs(area))
      __asm__ volatile("movzwl %%fs:(%1), %0" : "=r"(wide) : "r"(at));
    else
      __asm__ volatile("movzwl %%gs:(%1), %0" : "=r"(wide) : "r"(at));
    if (wide > 0xFFFFu) __builtin_unreachable();
    value = static_cast<uint16_t>(wide);
  }
  return value;
}
inline void PlatAreaPut16(PlatArea area, uint32_t offset, uint16_t value) {
  uint32_t at = offset;
  if (!DosAreaReady(area, &at)) {
    __asm__ volatile("pushw %%es\n\tmovw %w2, %%es\n\tmovw %0, %%es:(%1)\n\tpopw %%es"
                     :
                     : "r"(value), "r"(at), "r"(g_dosAreaSegment[area]));
  } else if (DosAreaInFs(area)) {
    __asm__ volatile("movw %0, %%fs:(%1)" : : "r"(value), "r"(at));
  } else {
    __asm__ volatile("movw %0, %%gs:(%1)" : : "r"(value), "r"(at));
  }
}
inline uint8_t PlatAreaGet8(PlatArea area, uint32_t offset) {
  uint8_t value;
  if (area == kAreaVariables || area == kAreaCommands) {
    uint32_t wide;
    if (area == kAreaVariables)
      __asm__ volatile("movzbl %%fs:(%1), %0" : "=r"(wide) : "r"(uint32_t{offset}));
    else
      __asm__ volatile("movzbl %%gs:(%1), %0" : "=r"(wide) : "r"(uint32_t{offset}));
    if (wide > 0xFFu) __builtin_unreachable();
    value = static_cast<uint8_t>(wide);
  } else {
    PlatAreaGet(area, offset, &value, 1);
  }
  return value;
}
inline void PlatAreaPut8(PlatArea area, uint32_t offset, uint8_t value) {
  if (area == kAreaVariables) {
    __asm__ volatile("movb %0, %%fs:(%1)" : : "q"(value), "r"(uint32_t{offset}));
  } else if (area == kAreaCommands) {
    __asm__ volatile("movb %0, %%gs:(%1)" : : "q"(value), "r"(uint32_t{offset}));
  } else {
    PlatAreaPut(area, offset, &value, 1);
  }
}
// Short texts, which most copies of a loop are, byte by byte inline: the
// string instructions cost more than they do on these. Longer ones within
// the variable block (in FS) in double words and then the one to three
// bytes left, forwards: the ranges are apart or the same.
inline void PlatAreaCopy(PlatArea area, uint32_t to, uint32_t from, uint16_t count) {
  if (count <= 8) {
    for (uint32_t i = 0; i < count; i++) PlatAreaPut8(area, to + i, PlatAreaGet8(area, from + i));
    return;
  }
  if (area != kAreaVariables) return PlatAreaMove(area, to, from, count);
  uint32_t words = count >> 2u, bytes = count & 3u;
  __asm__ volatile(
      "pushw %%es\n\t"
      "movw %%fs, %%ax\n\t"
      "movw %%ax, %%es\n\t"
      "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
      "movl %%edx, %%ecx\n\t"
      "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
      "popw %%es"
      : "+S"(from), "+D"(to), "+c"(words), "+d"(bytes)
      :
      : "eax", "memory");
}
