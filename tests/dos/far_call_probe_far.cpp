/*
 * Supplies the second segment's half of the calls; FarTriple and FarDepth call back into the
 * first.
 */
#include "tests/dos/far_call_probe.h"

uint64_t FarMix(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  return (static_cast<uint64_t>(a ^ (d << 8)) << 32) | (b + c * 3u + e * 7u);
}

Triple FarTriple(int32_t a, int32_t b) { return Triple{a, b, NearAdd(a, b)}; }

int32_t FarDepth(int32_t n) { return n == 0 ? 1000 : 1 + NearDepth(n - 1); }
