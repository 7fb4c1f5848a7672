// The MZ header of a DOS executable gives the size of its load image: the
// word at offset 4 counts 512-byte pages, the word at offset 2 the bytes in
// the last of them (0 for a whole page). What a file holds behind the image
// was appended to it. Header-only, for the compiler and the DOS platform.
#pragma once
#include <stdint.h>

#include "common/byte_order.h"

inline constexpr uint32_t kMzPageBytes = 512;

// The image size from the first `length` bytes of a file; false when they
// are no MZ header or one that counts no page.
inline bool MzImageSize(const uint8_t* head, uint32_t length, uint32_t* size) {
  if (length < 6 || head[0] != 'M' || head[1] != 'Z') return false;
  uint32_t last = GetU16(head + 2);
  uint32_t pages = GetU16(head + 4);
  if (pages == 0) return false;
  *size = last == 0 ? pages * kMzPageBytes : (pages - 1u) * kMzPageBytes + last;
  return true;
}
