// Memory outside the data segment: the screen, the BIOS data area, the
// interrupt table, memory control blocks and other programs' environment
// blocks. C rather than C++, because only the C front end knows GCC's
// named address spaces; FS is loaded with the segment for each access and
// then given back the variable block's segment, which it holds otherwise.
#include "platform/dos/dos_far.h"

#include <stdint.h>

static inline void LoadFs(uint16_t segment) {
  __asm__ volatile("movw %0, %%fs" : : "r"(segment) : "memory");
}

static inline void RestoreFs(void) { LoadFs(g_dosAreaSegment[0]); }

uint8_t FarRead8(uint16_t segment, uint16_t offset) {
  LoadFs(segment);
  uint8_t value = *(const volatile uint8_t __seg_fs*)(uintptr_t)offset;
  RestoreFs();
  return value;
}

uint16_t FarRead16(uint16_t segment, uint16_t offset) {
  LoadFs(segment);
  uint16_t value = *(const volatile uint16_t __seg_fs*)(uintptr_t)offset;
  RestoreFs();
  return value;
}

void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  LoadFs(segment);
  *(volatile uint16_t __seg_fs*)(uintptr_t)offset = value;
  RestoreFs();
}

void FarFill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  LoadFs(segment);
  volatile uint16_t __seg_fs* p = (volatile uint16_t __seg_fs*)(uintptr_t)offset;
  for (uint16_t i = 0; i < count; i++) p[i] = value;
  RestoreFs();
}

void FarGet(void* to, uint16_t segment, uint16_t offset, uint16_t count) {
  LoadFs(segment);
  uint8_t* d = to;
  const volatile uint8_t __seg_fs* s = (const volatile uint8_t __seg_fs*)(uintptr_t)offset;
  for (uint16_t i = 0; i < count; i++) d[i] = s[i];
  RestoreFs();
}

void FarPut(uint16_t segment, uint16_t offset, const void* from, uint16_t count) {
  LoadFs(segment);
  const uint8_t* s = from;
  volatile uint8_t __seg_fs* d = (volatile uint8_t __seg_fs*)(uintptr_t)offset;
  for (uint16_t i = 0; i < count; i++) d[i] = s[i];
  RestoreFs();
}
