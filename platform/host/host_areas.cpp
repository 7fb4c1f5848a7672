// The blocks of a running program's areas on the host: plain memory, each
// reached by its offsets through the inline accessors of platform.h.
#include <stdlib.h>

#include "platform/platform.h"

uint8_t* g_platAreaBase[kAreaCount];

bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes) return false;
  // A block is given its room once; a second call (a test that runs
  // programs one after another) replaces it.
  free(g_platAreaBase[area]);
  g_platAreaBase[area] = static_cast<uint8_t*>(calloc(bytes == 0 ? 1 : bytes, 1));
  return g_platAreaBase[area] != nullptr;
}
