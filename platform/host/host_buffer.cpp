// The growable byte buffer and the fixed host path of the host files.
#include <stdlib.h>
#include <string.h>

#include "platform/host/host_internal.h"

namespace {

// Makes room for `need` bytes and the zero byte behind them, doubling the
// block as it grows.
bool Reserve(HostBuffer* b, size_t need) {
  // A failure sticks: later appends do nothing until HostBufferClear or HostBufferTake resets it,
  // so callers can check `failed` once at the end.
  if (b->failed) return false;
  // Callers pass length + n, so a sum below length has wrapped around; the largest size_t would
  // wrap in need + 1.
  if (need < b->length || need == static_cast<size_t>(-1)) {
    b->failed = true;
    return false;
  }
  if (need + 1 <= b->capacity) return true;
  // With capacity 64 and need 100, one doubling gives 128, enough for the 101 bytes wanted.
  size_t grown = b->capacity < 64 ? 64 : b->capacity;
  while (grown < need + 1) {
    if (grown > static_cast<size_t>(-1) / 2) {
      b->failed = true;
      return false;
    }
    grown *= 2;
  }
  // When realloc fails the old block stays valid and still belongs to b, so data is replaced only
  // after success.
  void* block = realloc(b->data, grown);
  if (block == nullptr) {
    b->failed = true;
    return false;
  }
  b->data = static_cast<char*>(block);
  b->capacity = grown;
  return true;
}

}  // namespace

HostBuffer::~HostBuffer() { free(data); }

void HostBufferAppend(HostBuffer* b, const void* bytes, size_t n) {
  if (!Reserve(b, b->length + n)) return;
  if (n > 0) memcpy(b->data + b->length, bytes, n);
  b->length += n;
  b->data[b->length] = '\0';
}

void HostBufferAppendC(HostBuffer* b, const char* s) { HostBufferAppend(b, s, strlen(s)); }

void HostBufferAppendByte(HostBuffer* b, char c) { HostBufferAppend(b, &c, 1); }

char* HostBufferExtend(HostBuffer* b, size_t n) {
  if (!Reserve(b, b->length + n)) return nullptr;
  char* at = b->data + b->length;
  // The extra byte is the closing zero. The returned pointer holds only until the buffer next
  // grows, which may move the block.
  memset(at, 0, n + 1);
  b->length += n;
  return at;
}

// Keeps the block and its capacity for reuse.
void HostBufferClear(HostBuffer* b) {
  b->length = 0;
  b->failed = false;
  if (b->data != nullptr) b->data[0] = '\0';
}

const char* HostBufferText(const HostBuffer* b) { return b->data != nullptr ? b->data : ""; }

// The caller now owns the block and must free it; it is null if nothing was ever reserved.
char* HostBufferTake(HostBuffer* b) {
  char* block = b->data;
  b->data = nullptr;
  b->length = 0;
  b->capacity = 0;
  b->failed = false;
  return block;
}

// The entries point into the block of `strings`, which must outlive the vector and stay unchanged;
// calloc's extra entry is the closing null.
char** HostStringVector(const HostBuffer* strings, size_t count) {
  char** v = static_cast<char**>(calloc(count + 1, sizeof(char*)));
  if (v == nullptr) return nullptr;
  size_t at = 0;
  for (size_t i = 0; i < count && at < strings->length; ++i) {
    v[i] = strings->data + at;
    at += strlen(strings->data + at) + 1;
  }
  return v;
}

void HostPathSet(HostPath* p, const char* s, size_t n) {
  // A longer text is cut without notice, unlike in HostPathJoin, which refuses it and leaves the
  // path as it was.
  if (n >= kHostPathRoom) n = kHostPathRoom - 1;
  memmove(p->text, s, n);
  p->text[n] = '\0';
  p->length = n;
}

void HostPathSetC(HostPath* p, const char* s) { HostPathSet(p, s, strlen(s)); }

bool HostPathJoin(HostPath* p, const char* name, size_t n) {
  bool slash = p->length > 0 && p->text[p->length - 1] != '/';
  size_t need = p->length + (slash ? 1 : 0) + n;
  if (need >= kHostPathRoom) return false;
  if (slash) p->text[p->length++] = '/';
  memmove(p->text + p->length, name, n);
  p->length += n;
  p->text[p->length] = '\0';
  return true;
}
