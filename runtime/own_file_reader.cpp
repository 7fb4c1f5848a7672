#include "runtime/own_file_reader.h"

#include <string.h>

#include "platform/bulk_storage.h"
#include "platform/platform.h"

namespace {

#ifdef VARNEL_DOS
constexpr uint32_t kReadRoom = 512;
uint8_t g_readRoom[kReadRoom];
#else
// Both areas at their largest (in the file a value takes no more than its
// room), the sections between them and the signature. It lies behind the
// small state and starts a page, so that the first read touches one page.
constexpr uint32_t kReadRoom = 2 * 65536 + 64;
PLAT_BULK(g_readRoom) alignas(4096) uint8_t g_readRoom[kReadRoom];
#endif
// How much of the file's end the first read takes: enough for most
// programs, few pages of the room touched.
constexpr uint32_t kTailRead = kReadRoom < 4096 ? kReadRoom : 4096;
// The part of the room that readers use (ReaderLimitRoom).
uint32_t g_roomUsed = kReadRoom;

// Sets the end of the bytes at hand: what the buffer holds, up to the
// limit.
void SetEnd(OwnFileReader* r) {
  uint32_t room = r->limit > r->bufferStart ? r->limit - r->bufferStart : 0;
  r->end = r->buffer + (r->bufferLength < room ? r->bufferLength : room);
  if (r->end < r->next) r->end = r->next;
}

// Bytes left before the limit.
uint32_t BeforeLimit(const OwnFileReader* r) {
  uint32_t at = ReaderPosition(r);
  return at < r->limit ? r->limit - at : 0;
}

// Reads what the room and the limit allow into the emptied buffer.
bool Refill(OwnFileReader* r) {
  uint32_t want = BeforeLimit(r);
  if (want > r->capacity) want = r->capacity;
  uint32_t got = 0;
  uint32_t at = ReaderPosition(r);
  if (PlatRead(r->handle, r->buffer, want, &got) != 0 || got == 0) return false;
  r->bufferStart = at;
  r->bufferLength = got;
  r->next = r->buffer;
  SetEnd(r);
  return true;
}

// Makes the next n bytes lie in the buffer, one after another: the bytes
// at hand move to its front and the file fills the rest (as much as the
// room and the limit allow). The file stays positioned at the buffer's end.
bool Gather(OwnFileReader* r, uint32_t n) {
  uint32_t used = static_cast<uint32_t>(r->next - r->buffer);
  uint32_t kept = r->bufferLength - used;
  if (kept > 0) memmove(r->buffer, r->next, kept);
  r->bufferStart += used;
  r->bufferLength = kept;
  r->next = r->buffer;
  uint32_t want = BeforeLimit(r);
  if (want > r->capacity) want = r->capacity;
  bool ok = true;
  while (ok && r->bufferLength < n) {
    uint32_t got = 0;
    ok = PlatRead(r->handle, r->buffer + r->bufferLength, want - r->bufferLength, &got) == 0 &&
         got != 0;
    r->bufferLength += got;
  }
  SetEnd(r);
  return ok;
}

// Whether n bytes may be handed out in one piece from here at all.
bool Fits(const OwnFileReader* r, uint32_t n) { return n <= BeforeLimit(r) && n <= r->capacity; }

}  // namespace

void ReaderLimitRoom(uint32_t bytes) {
  g_roomUsed = bytes != 0 && bytes < kReadRoom ? bytes : kReadRoom;
}

void ReaderStart(OwnFileReader* r, int handle, uint32_t position, uint32_t limit) {
  r->buffer = g_readRoom;
  r->capacity = g_roomUsed;
  r->handle = handle;
  r->limit = limit;
  r->bufferStart = position;
  r->bufferLength = 0;
  r->next = r->end = r->buffer;
}

bool ReaderStartAtEnd(OwnFileReader* r, int handle, uint32_t* size) {
  uint32_t tail = kTailRead < g_roomUsed ? kTailRead : g_roomUsed, at = 0, got = 0;
  // The seek back from the end gives the file's length too; a file shorter
  // than the read (never a program behind a model) is read whole.
  if (PlatSeek(handle, -static_cast<int32_t>(tail), kSeekEnd, &at) == 0 &&
      at <= 0x7FFFFFFFu - tail) {
    *size = at + tail;
  } else if (PlatFileSize(handle, size) == 0 && *size < tail &&
             PlatSeek(handle, 0, kSeekStart, &at) == 0) {
    tail = *size;
    at = 0;
  } else {
    return false;
  }
  ReaderStart(r, handle, at, *size);
  if (PlatRead(handle, r->buffer, tail, &got) != 0 || got != tail) return false;
  // The limit is the file's end: every byte read is at hand.
  r->bufferLength = tail;
  r->end = r->buffer + tail;
  return true;
}

const uint8_t* ReaderLastFour(const OwnFileReader* r) { return r->buffer + r->bufferLength - 4; }

bool ReaderMoveTo(OwnFileReader* r, uint32_t position, uint32_t limit) {
  r->limit = limit;
  if (position >= r->bufferStart && position - r->bufferStart < r->bufferLength) {
    r->next = r->buffer + (position - r->bufferStart);
    SetEnd(r);
    return true;
  }
  uint32_t at = 0;
  if (PlatSeek(r->handle, static_cast<int32_t>(position), kSeekStart, &at) != 0) return false;
  r->bufferStart = position;
  r->bufferLength = 0;
  r->next = r->end = r->buffer;
  return true;
}

const uint8_t* ReaderPeekGathered(OwnFileReader* r, uint32_t n) {
  return Fits(r, n) && Gather(r, n) ? r->next : nullptr;
}

const uint8_t* ReaderTakeGathered(OwnFileReader* r, uint32_t n) {
  const uint8_t* p = ReaderPeekGathered(r, n);
  if (p != nullptr) r->next += n;
  return p;
}

bool ReaderRead(OwnFileReader* r, uint8_t* out, uint32_t n) {
  if (n > BeforeLimit(r)) return false;
  while (n > 0) {
    if (r->next == r->buffer + r->bufferLength && !Refill(r)) return false;
    uint32_t take = static_cast<uint32_t>(r->buffer + r->bufferLength - r->next);
    if (take > n) take = n;
    if (out != nullptr) {
      memcpy(out, r->next, take);
      out += take;
    }
    r->next += take;
    n -= take;
  }
  SetEnd(r);
  return true;
}
