// Byte copies a word at a time, for the C library functions that the
// static programs built against musl take from platform/musl/string_ops.cpp.
// Every function loads what it needs before the stores that could overwrite
// it, so overlapping ranges are copied as memmove defines.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace byte_copy {

inline uint64_t Load8(const unsigned char* p) {
  uint64_t w;
  __builtin_memcpy(&w, p, 8);
  return w;
}
inline void Store8(unsigned char* p, uint64_t w) { __builtin_memcpy(p, &w, 8); }

// Fewer than 8 bytes: the two ends (and for 1 to 3 bytes the middle) are
// read first, then written.
inline void CopyShort(unsigned char* d, const unsigned char* s, size_t n) {
  if (n >= 4) {
    uint32_t head, tail;
    __builtin_memcpy(&head, s, 4);
    __builtin_memcpy(&tail, s + n - 4, 4);
    __builtin_memcpy(d, &head, 4);
    __builtin_memcpy(d + n - 4, &tail, 4);
    return;
  }
  if (n == 0) return;
  unsigned char first = s[0], middle = s[n / 2], last = s[n - 1];
  d[0] = first;
  d[n / 2] = middle;
  d[n - 1] = last;
}

// At least 8 bytes, front to back: right when d <= s or the ranges do not
// meet. The last word is read first and written last.
inline void CopyForward(unsigned char* d, const unsigned char* s, size_t n) {
  uint64_t last = Load8(s + n - 8);
  for (size_t i = 0; i + 8 <= n; i += 8) Store8(d + i, Load8(s + i));
  Store8(d + n - 8, last);
}

// At least 8 bytes, back to front: right when d > s. The first word is read
// first and written last.
inline void CopyBackward(unsigned char* d, const unsigned char* s, size_t n) {
  uint64_t first = Load8(s);
  for (size_t i = n; i >= 8; i -= 8) Store8(d + i - 8, Load8(s + i - 8));
  Store8(d, first);
}

[[gnu::always_inline]] inline void Move(void* dst, const void* src, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (n < 8)
    CopyShort(d, s, n);
  else if (d <= s || d >= s + n)
    CopyForward(d, s, n);
  else
    CopyBackward(d, s, n);
}

}  // namespace byte_copy
