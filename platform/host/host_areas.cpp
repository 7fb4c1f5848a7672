// The blocks of a running program's areas on the host: plain memory, each
// reached by its offsets through the inline accessors of platform.h.
#include <stdlib.h>
#include <string.h>

#include "platform/bulk_storage.h"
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
PLAT_BULK(g_areaRoom) uint8_t g_areaRoom[kAreaCount * kAreaMaxBytes];
uint32_t g_areaUsed;
uint32_t g_areaGiven[kAreaCount];
// A small program's blocks lie among the small state instead, on a page
// that every start touches anyway.
uint8_t g_smallRoom[512];
uint32_t g_smallUsed;

}  // namespace

bool PlatAreaAllocate(PlatArea area, uint32_t bytes) {
  if (area >= kAreaCount || bytes > kAreaMaxBytes) return false;
  uint8_t*& base = g_platAreaBase[area];
  uint32_t room = (bytes + 15) & ~15u;
  if (base != nullptr) {
    if (bytes <= g_areaGiven[area]) {
      // A second call gives the block anew, all zero again.
      memset(base, 0, g_areaGiven[area]);
      return true;
    }
    if (room > sizeof g_areaRoom - g_areaUsed) return false;
  } else if (room <= sizeof g_smallRoom - g_smallUsed) {
    base = g_smallRoom + g_smallUsed;
    g_smallUsed += room;
    g_areaGiven[area] = room;
    return true;
  }
  // The room holds every block at its largest, so a block's first room is
  // always there (and still all zero).
  base = g_areaRoom + g_areaUsed;
  g_areaUsed += room;
  g_areaGiven[area] = room;
  return true;
}

#endif

bool PlatAreaAllocateTwo(PlatArea first, uint32_t firstBytes, PlatArea second,
                         uint32_t secondBytes) {
  return PlatAreaAllocate(first, firstBytes) && PlatAreaAllocate(second, secondBytes);
}

// Two words that overlap where the text is shorter than both, or for
// more than 32 bytes words of 16, two at a time, the last two ending where
// the text ends. The two ranges are apart or the same, so no word is read
// after a write could have changed it.
template <typename Word>
static inline void CopyTwoWords(uint8_t* to, const uint8_t* from, uint32_t count) {
  Word head, tail;
  memcpy(&head, from, sizeof head);
  memcpy(&tail, from + count - sizeof tail, sizeof tail);
  memcpy(to, &head, sizeof head);
  memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

void HostAreaCopy(uint8_t* to, const uint8_t* from, uint32_t count) {
  using Chunk = uint8_t __attribute__((vector_size(16)));
  if (count > 16) {
    if (count <= 32) return CopyTwoWords<Chunk>(to, from, count);
    Chunk lastA, lastB, a, b;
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
  } else if (count >= 8) {
    CopyTwoWords<uint64_t>(to, from, count);
  } else if (count >= 4) {
    CopyTwoWords<uint32_t>(to, from, count);
  } else if (count >= 2) {
    CopyTwoWords<uint16_t>(to, from, count);
  } else if (count == 1) {
    to[0] = from[0];
  }
}
