// The store on the host: one block of plain memory that grows by doubling,
// so that a table growing a record at a time is copied rarely.
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace {

uint8_t* g_store;
uint32_t g_held;      // bytes the callers asked for
uint32_t g_capacity;  // bytes of the block, zero beyond g_held

}  // namespace

bool PlatStoreReserve(uint32_t bytes) {
  if (bytes <= g_held) return true;
  if (bytes > g_capacity) {
    uint32_t capacity = g_capacity < 4096 ? 4096 : g_capacity;
    while (capacity < bytes) capacity = capacity > 0x7FFFFFFFu ? bytes : capacity * 2;
    void* grown = realloc(g_store, capacity);
    if (grown == nullptr) return false;
    g_store = static_cast<uint8_t*>(grown);
    memset(g_store + g_capacity, 0, capacity - g_capacity);
    g_capacity = capacity;
  }
  g_held = bytes;
  return true;
}

void PlatStoreRead(uint32_t offset, void* out, uint16_t count) {
  uint8_t* to = static_cast<uint8_t*>(out);
  uint32_t inside = offset >= g_held ? 0 : g_held - offset;
  if (inside > count) inside = count;
  if (inside != 0) memcpy(to, g_store + offset, inside);
  memset(to + inside, 0, count - inside);
}

void PlatStoreWrite(uint32_t offset, const void* in, uint16_t count) {
  uint32_t inside = offset >= g_held ? 0 : g_held - offset;
  if (inside > count) inside = count;
  if (inside != 0) memcpy(g_store + offset, in, inside);
}
