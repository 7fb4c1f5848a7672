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
// How much of the file's end the first read takes: enough for most
// programs, few pages of the room touched.
constexpr uint32_t kTailRead = kReadRoom < 4096 ? kReadRoom : 4096;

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

bool ReaderStartAtEnd(OwnFileReader* r, int handle, uint32_t* size) {
  uint32_t tail = kTailRead, at = 0, got = 0;
  // The seek back from the end gives the file's length too; a file shorter
  // than the read (never a program behind a model) is read whole.
  if (PlatSeek(handle, -static_cast<int32_t>(kTailRead), kSeekEnd, &at) == 0 &&
      at <= 0x7FFFFFFFu - kTailRead) {
    *size = at + kTailRead;
  } else if (PlatFileSize(handle, size) == 0 && *size < kTailRead &&
             PlatSeek(handle, 0, kSeekStart, &at) == 0) {
    tail = *size;
    at = 0;
  } else {
    return false;
  }
  ReaderStart(r, handle, at, *size);
  if (PlatRead(handle, r->buffer, tail, &got) != 0 || got != tail) return false;
  r->bufferLength = tail;
  return true;
}

const uint8_t* ReaderLastFour(const OwnFileReader* r) { return r->buffer + r->bufferLength - 4; }

bool ReaderMoveTo(OwnFileReader* r, uint32_t position, uint32_t limit) {
  r->limit = limit;
  if (position >= r->bufferStart && position - r->bufferStart < r->bufferLength) {
    r->position = position;
    return true;
  }
  uint32_t at = 0;
  if (PlatSeek(r->handle, static_cast<int32_t>(position), kSeekStart, &at) != 0) return false;
  r->position = r->bufferStart = position;
  r->bufferLength = 0;
  return true;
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

// Makes the next n bytes lie in the buffer, one after another: the bytes
// at hand move to its front and the file fills the rest (as much as the
// room and the limit allow). The file stays positioned at the buffer's end.
static bool Gather(OwnFileReader* r, uint32_t n) {
  uint32_t used = r->position - r->bufferStart;
  uint32_t kept = used < r->bufferLength ? r->bufferLength - used : 0;
  if (kept > 0) memmove(r->buffer, r->buffer + used, kept);
  r->bufferStart = r->position;
  r->bufferLength = kept;
  uint32_t want = r->limit - r->position;
  if (want > r->capacity) want = r->capacity;
  while (r->bufferLength < n) {
    uint32_t got = 0;
    if (PlatRead(r->handle, r->buffer + r->bufferLength, want - r->bufferLength, &got) != 0 ||
        got == 0)
      return false;
    r->bufferLength += got;
  }
  return true;
}

// Where the next n bytes lie when the buffer holds them within the limit
// (the common case: on the host the buffer takes the whole program), else
// nullptr.
[[gnu::always_inline]] static inline const uint8_t* AtHand(const OwnFileReader* r, uint32_t n) {
  uint32_t used = r->position - r->bufferStart;
  if (r->position > r->limit || n > r->limit - r->position || used > r->bufferLength ||
      n > r->bufferLength - used)
    return nullptr;
  return r->buffer + used;
}

// The next n bytes gathered into the buffer, or nullptr.
static const uint8_t* Gathered(OwnFileReader* r, uint32_t n) {
  if (r->position > r->limit || n > r->limit - r->position || n > r->capacity) return nullptr;
  return Gather(r, n) ? r->buffer : nullptr;
}

const uint8_t* ReaderPeek(OwnFileReader* r, uint32_t n) {
  const uint8_t* p = AtHand(r, n);
  return p != nullptr ? p : Gathered(r, n);
}

const uint8_t* ReaderTake(OwnFileReader* r, uint32_t n) {
  const uint8_t* p = AtHand(r, n);
  if (p == nullptr && (p = Gathered(r, n)) == nullptr) return nullptr;
  r->position += n;
  return p;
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
