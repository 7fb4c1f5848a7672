// Little-endian words and double words, as DOS, the program format and the
// product's files store them. Header-only and dependent on nothing, so that
// every layer reads and writes them the same way.
#pragma once
#include <stdint.h>

[[gnu::always_inline]] inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
[[gnu::always_inline]] inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
[[gnu::always_inline]] inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
[[gnu::always_inline]] inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
[[gnu::always_inline]] inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
