// The blocks of a running program's areas on the host: plain memory, each
// reached by its offsets through the inline accessors of platform.h.
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

uint8_t* g_platAreaBase[kAreaCount];

#if defined(VARNEL_TEST_SWITCHES) || defined(__SANITIZE_ADDRESS__)

// Tests and sanitizer builds give each block a heap allocation of its own
// size, so that an access past a block's end is caught.
bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes) return false;
  // A block is given its room once; a second call (a test that runs
  // programs one after another) replaces it.
  free(g_platAreaBase[area]);
  g_platAreaBase[area] = static_cast<uint8_t*>(calloc(bytes == 0 ? 1 : bytes, 1));
  return g_platAreaBase[area] != nullptr;
}

#else

namespace {

// Each block at its largest, in memory that is zero when the program
// starts and takes pages only where it is used: no allocator is started
// for a program's areas.
uint8_t g_areaRoom[kAreaCount][kAreaMaxBytes];
uint32_t g_areaGiven[kAreaCount];

}  // namespace

bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes) return false;
  // A second call gives the block anew, all zero again.
  memset(g_areaRoom[area], 0, g_areaGiven[area]);
  g_areaGiven[area] = bytes;
  g_platAreaBase[area] = g_areaRoom[area];
  return true;
}

#endif
