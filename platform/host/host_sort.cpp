// Sorting for directory listings: a heap sort, a few hundred bytes where
// the C library's qsort takes about 2 KB of every program that lists a
// folder. Equal elements keep no particular order.
#include <stddef.h>
#include <stdint.h>

#include "platform/host/host_internal.h"

namespace {

void Swap(uint8_t* a, uint8_t* b, size_t size) {
  for (size_t i = 0; i < size; i++) {
    uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Moves element `at` down the heap of the first `count` elements until
// neither child is larger.
void SiftDown(uint8_t* base, size_t at, size_t count, size_t size,
              int (*compare)(const void*, const void*)) {
  for (;;) {
    size_t largest = at, left = 2 * at + 1, right = left + 1;
    if (left < count && compare(base + left * size, base + largest * size) > 0) largest = left;
    if (right < count && compare(base + right * size, base + largest * size) > 0) largest = right;
    if (largest == at) return;
    Swap(base + at * size, base + largest * size, size);
    at = largest;
  }
}

}  // namespace

void HostSort(void* elements, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  uint8_t* base = static_cast<uint8_t*>(elements);
  for (size_t i = count / 2; i-- > 0;) SiftDown(base, i, count, size, compare);
  for (size_t end = count; end > 1; end--) {
    Swap(base, base + (end - 1) * size, size);
    SiftDown(base, 0, end - 1, size, compare);
  }
}
