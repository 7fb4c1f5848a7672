// FARCALL.EXE: calls between the two code segments of a DOS program, with
// the kinds of signature the crossing must carry unchanged. The functions
// named Far* are in far_call_probe_far.cpp, built into the second code
// segment; the Near* ones are in far_call_probe.cpp, in the first.
#pragma once
#include <stdint.h>

struct Triple {
  int32_t a;
  int32_t b;
  int32_t sum;
};

// Five arguments (two of them on the stack), a 64-bit result (eax:edx).
uint64_t FarMix(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
// A record returned through a hidden pointer, made with a call back into
// the first segment.
Triple FarTriple(int32_t a, int32_t b);
int32_t NearAdd(int32_t a, int32_t b);
// Crossings inside crossings: each calls the other until n is 0.
int32_t FarDepth(int32_t n);
int32_t NearDepth(int32_t n);
