// malloc and free on DOS, for code that gives memory back (the remover's
// growing paths and tables). Blocks come from the same heap as
// PlatAllocate, which only grows; a freed block goes on a list and is
// handed out again whole to a request it fits, first fit.
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace {

struct Block {
  uint32_t size;  // bytes usable after the header
  Block* next;    // the next free block, while on the free list
};

Block* g_free;

Block* HeaderOf(void* p) { return reinterpret_cast<Block*>(static_cast<uint8_t*>(p) - sizeof(Block)); }

}  // namespace

extern "C" void* malloc(size_t n) {
  if (n == 0) n = 1;
  if (n > 0xFFF0u) return nullptr;  // more than the data segment holds
  const uint32_t size = (static_cast<uint32_t>(n) + 7u) & ~7u;
  for (Block** link = &g_free; *link != nullptr; link = &(*link)->next) {
    Block* b = *link;
    // A block much larger than asked for is kept for a larger request.
    if (b->size >= size && b->size <= size * 2 + 64) {
      *link = b->next;
      return b + 1;
    }
  }
  Block* b = static_cast<Block*>(PlatAllocate(size + sizeof(Block)));
  if (b == nullptr) return nullptr;
  b->size = size;
  return b + 1;
}

extern "C" void free(void* p) {
  if (p == nullptr) return;
  Block* b = HeaderOf(p);
  b->next = g_free;
  g_free = b;
}

extern "C" void* calloc(size_t count, size_t size) {
  if (size != 0 && count > 0xFFF0u / size) return nullptr;
  void* p = malloc(count * size);
  if (p != nullptr) memset(p, 0, count * size);
  return p;
}

extern "C" void* realloc(void* p, size_t n) {
  if (p == nullptr) return malloc(n);
  Block* old = HeaderOf(p);
  if (n <= old->size) return p;
  void* grown = malloc(n);
  if (grown == nullptr) return nullptr;  // the old block stays as it was
  memcpy(grown, p, old->size);
  free(p);
  return grown;
}
