#include "runtime/own_file_reader.h"

#include <string.h>

#include "platform/platform.h"

namespace {

#ifdef VARNEL_DOS
constexpr uint32_t kReadRoom = 512;
#else
// Both areas at their largest (in the file a value takes no more than its
// room), the sections between them and the signature.
constexpr uint32_t kReadRoom = 2 * 65536 + 64;
#endif
uint8_t g_readRoom[kReadRoom];

}  // namespace

void ReaderStart(OwnFileReader* r, int handle, uint32_t position, uint32_t limit) {
  r->buffer = g_readRoom;
  r->capacity = kReadRoom;
  r->handle = handle;
  r->position = position;
  r->limit = limit;
  r->bufferStart = position;
  r->bufferLength = 0;
}

static bool Refill(OwnFileReader* r) {
  uint32_t want = r->limit - r->position;
  if (want > r->capacity) want = r->capacity;
  uint32_t got = 0;
  if (PlatRead(r->handle, r->buffer, want, &got) != 0 || got == 0) return false;
  r->bufferStart = r->position;
  r->bufferLength = got;
  return true;
}

bool ReaderRead(OwnFileReader* r, uint8_t* out, uint32_t n) {
  if (r->position > r->limit || n > r->limit - r->position) return false;
  while (n > 0) {
    uint32_t used = r->position - r->bufferStart;
    if (used >= r->bufferLength) {
      if (!Refill(r)) return false;
      used = 0;
    }
    uint32_t take = r->bufferLength - used;
    if (take > n) take = n;
    if (out != nullptr) {
      memcpy(out, r->buffer + used, take);
      out += take;
    }
    r->position += take;
    n -= take;
  }
  return true;
}
