// The area accessors of platform.h on the host, included by platform.h
// alone (PlatArea and kAreaCount are defined there).
#pragma once
#include <stdint.h>
#include <string.h>

#include "common/byte_order.h"

// On the host a block is plain memory and each accessor an inline offset
// from its start.
extern uint8_t* g_platAreaBase[kAreaCount];

[[gnu::always_inline]] inline uint8_t* PlatAreaAt(PlatArea area, uint32_t offset) { return g_platAreaBase[area] + offset; }
[[gnu::always_inline]] inline uint8_t PlatAreaGet8(PlatArea area, uint32_t offset) { return *PlatAreaAt(area, offset); }
[[gnu::always_inline]] inline uint16_t PlatAreaGet16(PlatArea area, uint32_t offset) {
  return GetU16(PlatAreaAt(area, offset));
}
[[gnu::always_inline]] inline void PlatAreaPut8(PlatArea area, uint32_t offset, uint8_t value) {
  *PlatAreaAt(area, offset) = value;
}
[[gnu::always_inline]] inline void PlatAreaPut16(PlatArea area, uint32_t offset, uint16_t value) {
  PutU16(PlatAreaAt(area, offset), value);
}
[[gnu::always_inline]] inline void PlatAreaGet(PlatArea area, uint32_t offset, void* to, uint16_t count) {
  if (count != 0) memcpy(to, PlatAreaAt(area, offset), count);
}
[[gnu::always_inline]] inline const uint8_t* PlatAreaView(PlatArea area, uint32_t offset, uint16_t, uint8_t*) {
  return PlatAreaAt(area, offset);
}
[[gnu::always_inline]] inline void PlatAreaPut(PlatArea area, uint32_t offset, const void* from, uint16_t count) {
  if (count != 0) memcpy(PlatAreaAt(area, offset), from, count);
}
inline void PlatAreaMove(PlatArea area, uint32_t to, uint32_t from, uint16_t count) {
  if (count != 0) memmove(PlatAreaAt(area, to), PlatAreaAt(area, from), count);
}
// A single character inline, any other length without a call of the
// general copy (host_areas.cpp).
void HostAreaCopy(uint8_t* to, const uint8_t* from, uint32_t count);
inline void PlatAreaCopy(PlatArea area, uint32_t to, uint32_t from, uint16_t count) {
  if (count == 1)
    PlatAreaPut8(area, to, PlatAreaGet8(area, from));
  else if (count != 0)
    HostAreaCopy(PlatAreaAt(area, to), PlatAreaAt(area, from), count);
}
[[gnu::always_inline]] inline void PlatAreaFill(PlatArea area, uint32_t offset, uint8_t value, uint32_t count) {
  if (count != 0) memset(PlatAreaAt(area, offset), value, count);
}
