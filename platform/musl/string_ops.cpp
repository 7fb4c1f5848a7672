// memcpy and memmove for the static programs built against musl, which
// take these instead of the C library's. The interpreter copies a text (at
// most 255 bytes) in nearly every command; musl's copy starts a string
// instruction for each, which costs more than the copy itself. A word at a
// time is several times faster for such lengths and no slower for long ones.
//
// Built without the compiler's loop-to-library-call pattern, so that these
// loops never become calls to themselves.
#include "platform/musl/byte_copy.h"

extern "C" void* memcpy(void* dst, const void* src, size_t n) {
  byte_copy::Move(dst, src, n);
  return dst;
}

extern "C" void* memmove(void* dst, const void* src, size_t n) {
  byte_copy::Move(dst, src, n);
  return dst;
}
