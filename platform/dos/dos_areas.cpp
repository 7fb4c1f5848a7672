// The blocks of a running program's areas on DOS. Each is a memory block of
// its own from DOS (function 48h), outside the model's 64 KiB data segment,
// so that each area can take the 64 KiB the program format allows. The
// blocks are taken after the model has given back the rest of its memory,
// so they lie right above it and children get what remains; DOS frees them
// with the program.
//
// The variable block is reached through FS and the command block through
// GS, each loaded once when DOS gives the block, so that the interpreter's
// accesses need no segment load (the calls into DOS keep both). An index
// is given room behind its area, in the same segment, when both fit in
// 64 KiB and DOS can grow the area's block; otherwise it is a block of its
// own, reached through ES, loaded for the access and given back the data
// segment after it, as compiled code expects. Either way its segment here
// is one whose offset 0 is the index's first byte, so the copies need not
// know where it lies. The bytes and words are read inline (platform.h);
// the copies here use the string instructions, whose source may name FS
// or GS and whose destination is always ES.
#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

extern "C" {
uint16_t g_dosAreaSegment[kAreaCount];
uint16_t g_dosIndexAt[kAreaCount];
}

namespace {

uint32_t g_areaBytes[kAreaCount];

// Gives the index room behind its area by growing the area's block
// (function 4Ah); false when both do not fit in one segment or DOS cannot
// grow the block in place.
bool IndexBehindArea(PlatArea index, PlatArea area, uint32_t bytes) {
  uint16_t segment = g_dosAreaSegment[area];
  uint32_t at = (g_areaBytes[area] + 15u) & ~15u;
  if (at == 0) at = 16;  // offset 0 in g_dosIndexAt means "apart"
  if (segment == 0 || at + bytes > kAreaMaxBytes) return false;
  DosRegs r = DosRegsFor(0x4A00);
  r.es = segment;
  r.bx = (at + bytes + 15u) / 16u;
  if (DosCall(&r) != 0) return false;
  g_dosAreaSegment[index] = static_cast<uint16_t>(segment + at / 16u);
  g_dosIndexAt[index] = static_cast<uint16_t>(at);
  return true;
}

void SetAreaSegment(PlatArea area, uint16_t segment) {
  g_dosAreaSegment[area] = segment;
  if (area == kAreaVariables) __asm__ volatile("movw %0, %%fs" : : "r"(segment) : "memory");
  if (area == kAreaCommands) __asm__ volatile("movw %0, %%gs" : : "r"(segment) : "memory");
}

// `count` bytes from a block into the data segment.
void CopyOut(PlatArea area, uint32_t offset, void* to, uint16_t count) {
  uint32_t from = offset, into = Near(to), n = count;
  if (area == kAreaVariables) {
    __asm__ volatile("rep movsb %%fs:(%%esi), %%es:(%%edi)"
                     : "+S"(from), "+D"(into), "+c"(n)
                     :
                     : "memory");
  } else if (area == kAreaCommands) {
    __asm__ volatile("rep movsb %%gs:(%%esi), %%es:(%%edi)"
                     : "+S"(from), "+D"(into), "+c"(n)
                     :
                     : "memory");
  } else {
    FarGet(to, g_dosAreaSegment[area], static_cast<uint16_t>(offset), count);
  }
}

// The string instructions with ES at the block's segment for their
// destination, and for their source too when `fromBlock`; backwards for a
// move to a higher offset, so that an overlapping source is read before it
// is written.
void CopyIn(PlatArea area, uint32_t to, uint32_t from, uint32_t count, bool fromBlock,
            bool backwards) {
  uint16_t segment = g_dosAreaSegment[area];
  if (backwards) {
    to += count - 1;
    from += count - 1;
    __asm__ volatile("std" : : : "memory");
  }
  if (fromBlock) {
    __asm__ volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep movsb %%es:(%%esi), %%es:(%%edi)\n\t"
        "popw %%es"
        : "+S"(from), "+D"(to), "+c"(count)
        : "r"(segment)
        : "memory");
  } else {
    __asm__ volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep movsb (%%esi), %%es:(%%edi)\n\t"
        "popw %%es"
        : "+S"(from), "+D"(to), "+c"(count)
        : "r"(segment)
        : "memory");
  }
  if (backwards) __asm__ volatile("cld" : : : "memory");
}

}  // namespace

bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes || g_dosAreaSegment[area] != 0) return false;
  g_areaBytes[area] = bytes;
  PlatArea owner = area == kAreaVarIndex ? kAreaVariables : kAreaCommands;
  if ((area == kAreaVarIndex || area == kAreaCommandIndex) && IndexBehindArea(area, owner, bytes)) {
    PlatAreaFill(area, 0, 0, bytes);
    return true;
  }
  DosRegs r = DosRegsFor(0x4800);
  r.bx = bytes == 0 ? 1u : (bytes + 15u) / 16u;
  if (DosCall(&r) != 0) return false;
  SetAreaSegment(area, static_cast<uint16_t>(r.ax));
  PlatAreaFill(area, 0, 0, bytes);
  return true;
}

// The first first, so that an index can lie behind its area.
bool PlatAreaAllocateTwo(PlatArea first, uint32_t firstBytes, PlatArea second,
                         uint32_t secondBytes) {
  return PlatAreaAllocate(first, firstBytes) && PlatAreaAllocate(second, secondBytes);
}

void PlatAreaGet(PlatArea area, uint32_t offset, void* to, uint16_t count) {
  CopyOut(area, offset, to, count);
}

// The blocks lie outside the data segment: a view is always a copy.
const uint8_t* PlatAreaView(PlatArea area, uint32_t offset, uint16_t count, uint8_t* scratch) {
  CopyOut(area, offset, scratch, count);
  return scratch;
}

void PlatAreaPut(PlatArea area, uint32_t offset, const void* from, uint16_t count) {
  CopyIn(area, offset, Near(from), count, false, false);
}

void PlatAreaMove(PlatArea area, uint32_t to, uint32_t from, uint16_t count) {
  if (count == 0 || to == from) return;
  CopyIn(area, to, from, count, true, to > from);
}

void PlatAreaFill(PlatArea area, uint32_t offset, uint8_t value, uint32_t count) {
  uint32_t to = offset;
  __asm__ volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "rep stosb %%al, %%es:(%%edi)\n\t"
      "popw %%es"
      : "+D"(to), "+c"(count)
      : "r"(g_dosAreaSegment[area]), "a"(value)
      : "memory");
}
