// The blocks of a running program's areas on DOS: each one is a memory
// block of its own from DOS (function 48h), outside the model's 64 KiB data
// segment, so that each area can take the 64 KiB the program format allows.
// The blocks are taken after the model has given back the rest of its
// memory, so they lie right above it and children get what remains; DOS
// frees them with the program.
#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes || g_dosAreaSegment[area] != 0) return false;
  DosRegs r = DosRegsFor(0x4800);
  r.bx = bytes == 0 ? 1u : (bytes + 15u) / 16u;
  if (DosCall(&r) != 0) return false;
  DosAreaGiven(area, static_cast<uint16_t>(r.ax));
  PlatAreaFill(area, 0, 0, bytes);
  return true;
}
