/*
 * Keeps a text, or a stack of paths, in one heap block that grows through Reserve. Reserve changes
 * the caller's pointer and capacity only once realloc has succeeded, so a failed append or push
 * leaves the old content whole. Growing may move the block, so pointers into it must not be kept
 * across an append or push.
 */
#include "remover/path_buffer.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Makes room for `need` bytes in a block, doubling it as it grows.
bool Reserve(char** data, size_t* capacity, size_t need) {
  if (need <= *capacity) return true;
  size_t grown = *capacity < 64 ? 64 : *capacity;
  while (grown < need) {
    // Sizes are 64 times a power of two, so without this check the last doubling would wrap to 0
    // and the loop never end.
    if (grown > static_cast<size_t>(-1) / 2) return false;
    grown *= 2;
  }
  void* block = realloc(*data, grown);
  if (block == nullptr) return false;
  *data = static_cast<char*>(block);
  *capacity = grown;
  return true;
}

}  // namespace

bool PathClear(PathText* t) {
  if (!Reserve(&t->data, &t->capacity, 1)) return false;
  t->length = 0;
  t->data[0] = '\0';
  return true;
}

bool PathAppend(PathText* t, const char* s, size_t n) {
  // Keeps length + n + 1, the 1 being for the NUL, from wrapping to a small size.
  if (n > static_cast<size_t>(-1) - t->length - 1) return false;
  if (!Reserve(&t->data, &t->capacity, t->length + n + 1)) return false;
  memcpy(t->data + t->length, s, n);
  t->length += n;
  t->data[t->length] = '\0';
  return true;
}

bool PathAppendC(PathText* t, const char* s) { return PathAppend(t, s, strlen(s)); }

void PathRelease(PathText* t) {
  free(t->data);
  *t = PathText{};
}

bool StackPush(PathStack* s, const char* a, size_t aLength, const char* b, const char* c) {
  const size_t bLength = b == nullptr ? 0 : strlen(b);
  const size_t cLength = c == nullptr ? 0 : strlen(c);
  const size_t length = aLength + bLength + cLength;
  if (length < aLength) return false;
  const size_t need = s->used + length + sizeof(size_t);
  if (need < s->used) return false;
  if (!Reserve(&s->data, &s->capacity, need)) return false;
  char* at = s->data + s->used;
  memcpy(at, a, aLength);
  if (bLength > 0) memcpy(at + aLength, b, bLength);
  if (cLength > 0) memcpy(at + aLength + bLength, c, cLength);
  // The length may fall on an unaligned address, hence memcpy. With an 8-byte size_t, "GAMES"
  // pushed on an empty stack has its length at offset 5 and makes used 13.
  memcpy(at + length, &length, sizeof(size_t));
  s->used = need;
  ++s->count;
  return true;
}

bool StackPop(PathStack* s, PathText* out) {
  if (s->count == 0) return false;
  size_t length = 0;
  memcpy(&length, s->data + s->used - sizeof(size_t), sizeof(size_t));
  const char* start = s->data + s->used - sizeof(size_t) - length;
  // The entry leaves the stack only after it has been copied.
  if (!PathClear(out) || !PathAppend(out, start, length)) return false;
  s->used -= length + sizeof(size_t);
  --s->count;
  return true;
}

void StackRelease(PathStack* s) {
  free(s->data);
  *s = PathStack{};
}
