// The few C library functions that the runtime and the DOS platform use,
// and the 64-bit division helpers that GCC calls for 32-bit targets.
#include <stdint.h>
#include <string.h>

void* memcpy(void* to, const void* from, size_t n) {
  uint8_t* d = to;
  const uint8_t* s = from;
  while (n-- > 0) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  uint8_t* d = to;
  const uint8_t* s = from;
  if (d < s) {
    while (n-- > 0) *d++ = *s++;
  } else {
    while (n-- > 0) d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int value, size_t n) {
  uint8_t* d = to;
  while (n-- > 0) *d++ = (uint8_t)value;
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* x = a;
  const uint8_t* y = b;
  for (size_t i = 0; i < n; i++)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

size_t strnlen(const char* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] != 0) n++;
  return n;
}

int strcmp(const char* a, const char* b) {
  const uint8_t* x = (const uint8_t*)a;
  const uint8_t* y = (const uint8_t*)b;
  while (*x != 0 && *x == *y) {
    x++;
    y++;
  }
  return *x == *y ? 0 : *x < *y ? -1 : 1;
}

char* strchr(const char* s, int c) {
  for (;; s++) {
    if (*s == (char)c) return (char*)s;
    if (*s == 0) return 0;
  }
}

// Shell sort: no memory beyond one element's swap, and no recursion on a
// stack that shares 64 KiB with the data.
static void SwapBytes(uint8_t* a, uint8_t* b, size_t size) {
  while (size-- > 0) {
    const uint8_t t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  uint8_t* b = base;
  size_t gap = 1;
  while (gap < count / 3) gap = gap * 3 + 1;
  for (; gap > 0; gap /= 3) {
    for (size_t i = gap; i < count; i++) {
      for (size_t j = i; j >= gap && compare(b + (j - gap) * size, b + j * size) > 0; j -= gap)
        SwapBytes(b + (j - gap) * size, b + j * size, size);
    }
  }
}

// Shift-and-subtract division of 64-bit values.
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) {
  uint64_t q = 0, r = 0;
  if (d == 0) {
    if (rem != 0) *rem = n;
    return ~(uint64_t)0;
  }
  for (int i = 63; i >= 0; i--) {
    r = (r << 1) | ((n >> i) & 1);
    if (r >= d) {
      r -= d;
      q |= (uint64_t)1 << i;
    }
  }
  if (rem != 0) *rem = r;
  return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, 0); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* rem) {
  int negQ = (n < 0) != (d < 0);
  uint64_t un = n < 0 ? 0 - (uint64_t)n : (uint64_t)n;
  uint64_t ud = d < 0 ? 0 - (uint64_t)d : (uint64_t)d;
  uint64_t r;
  uint64_t q = __udivmoddi4(un, ud, &r);
  if (rem != 0) *rem = n < 0 ? -(int64_t)r : (int64_t)r;
  return negQ ? -(int64_t)q : (int64_t)q;
}

int64_t __divdi3(int64_t n, int64_t d) { return __divmoddi4(n, d, 0); }

int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  __divmoddi4(n, d, &r);
  return r;
}

// A static object with a destructor registers it at its construction. A
// DOS program ends through PlatExit and never returns from main, so the
// destructors are never run and nothing needs to be kept.
void* __dso_handle = 0;
int __cxa_atexit(void (*destructor)(void*), void* object, void* dso) {
  (void)destructor;
  (void)object;
  (void)dso;
  return 0;
}
