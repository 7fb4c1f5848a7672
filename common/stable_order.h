// StableOrder: the order of n records by a comparison, equal records kept
// in the order they came (a merge sort over their indexes, n log n).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/record_array.h"

// Fills `order` with 0 .. n-1 sorted so that less(order[i+1], order[i]) is
// never true, where less compares two record indexes.
template <typename Less>
void StableOrder(RecordArray<uint32_t>& order, size_t n, Less less) {
  order.resize(n);
  for (size_t i = 0; i < n; i++) order[i] = static_cast<uint32_t>(i);
  RecordArray<uint32_t> scratch;
  scratch.resize(n);
  uint32_t* from = order.data();
  uint32_t* to = scratch.data();
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t low = 0; low < n; low += 2 * width) {
      size_t mid = low + width < n ? low + width : n;
      size_t high = low + 2 * width < n ? low + 2 * width : n;
      size_t a = low, b = mid, k = low;
      while (a < mid && b < high) to[k++] = less(from[b], from[a]) ? from[b++] : from[a++];
      while (a < mid) to[k++] = from[a++];
      while (b < high) to[k++] = from[b++];
    }
    uint32_t* t = from;
    from = to;
    to = t;
  }
  if (from != order.data())
    for (size_t i = 0; i < n; i++) order[i] = from[i];
}
