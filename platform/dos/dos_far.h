// Reads and writes of memory in any real-mode segment (dos_far.c).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
uint8_t FarRead8(uint16_t segment, uint16_t offset);
uint16_t FarRead16(uint16_t segment, uint16_t offset);
void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value);
// `count` words of `value` from segment:offset on.
void FarFill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);
// Copies between the data segment and segment:offset.
void FarGet(void* to, uint16_t segment, uint16_t offset, uint16_t count);
void FarPut(uint16_t segment, uint16_t offset, const void* from, uint16_t count);

// dos_areas.cpp: the segments of the areas' blocks (0 until given), in
// the order of PlatArea. FS holds the variable block's segment and GS the
// command block's whenever compiled code runs.
extern uint16_t g_dosAreaSegment[4];
#ifdef __cplusplus
}
#endif
