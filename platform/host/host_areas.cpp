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

// Room for every block at its largest, in memory that is zero when the
// program starts and takes pages only where it is used: no allocator is
// started for a program's areas. The blocks lie one after another, so
// that a small program's all share a page or two.
uint8_t g_areaRoom[kAreaCount * kAreaMaxBytes];
uint32_t g_areaUsed;
uint32_t g_areaGiven[kAreaCount];

}  // namespace

bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes) return false;
  uint8_t*& base = g_platAreaBase[area];
  if (base != nullptr && bytes <= g_areaGiven[area]) {
    // A second call gives the block anew, all zero again.
    memset(base, 0, g_areaGiven[area]);
    return true;
  }
  uint32_t room = bytes < 16 ? 16 : (bytes + 15) & ~15u;
  if (room > sizeof g_areaRoom - g_areaUsed) return false;
  base = g_areaRoom + g_areaUsed;
  g_areaUsed += room;
  g_areaGiven[area] = room;
  return true;
}

#endif

// Words of 16 bytes, two at a time, the last two ending where the text
// ends (so they may cover bytes an earlier one wrote); 9 to 16 bytes as
// two words of 8 that overlap. The two ranges are apart or the same, so no
// word is read after a write could have changed it.
void HostAreaCopyLong(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count <= 16) {
    uint64_t head, tail;
    memcpy(&head, from, 8);
    memcpy(&tail, from + count - 8, 8);
    memcpy(to, &head, 8);
    memcpy(to + count - 8, &tail, 8);
    return;
  }
  using Chunk = uint8_t __attribute__((vector_size(16)));
  Chunk a, b;
  if (count <= 32) {
    memcpy(&a, from, 16);
    memcpy(&b, from + count - 16, 16);
    memcpy(to, &a, 16);
    memcpy(to + count - 16, &b, 16);
    return;
  }
  Chunk lastA, lastB;
  memcpy(&lastA, from + count - 32, 16);
  memcpy(&lastB, from + count - 16, 16);
  for (uint32_t i = 0; i + 32 < count; i += 32) {
    memcpy(&a, from + i, 16);
    memcpy(&b, from + i + 16, 16);
    memcpy(to + i, &a, 16);
    memcpy(to + i + 16, &b, 16);
  }
  memcpy(to + count - 32, &lastA, 16);
  memcpy(to + count - 16, &lastB, 16);
}
