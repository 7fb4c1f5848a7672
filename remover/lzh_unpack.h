// Unpacking of LZH archive members as a stream, in little memory: the
// packed bytes are read a block at a time and the unpacked bytes handed on
// a window at a time, so a member of any size costs the same memory. The
// remover uses it to take the digest of what an archive really holds.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Where the packed bytes come from: up to `want` bytes into `buffer`, how
// many in *got (0 at the end). False on a read error.
struct UnpackSource {
  bool (*read)(void* context, uint8_t* buffer, uint32_t want, uint32_t* got);
  void* context;
};

// Where the unpacked bytes go, a run at a time, in order.
struct UnpackSink {
  void (*write)(void* context, const uint8_t* bytes, uint32_t n);
  void* context;
};

// The window of an LZH method given by its five-byte id ("-lh5-"): 0 for
// -lh0- (stored), 12, 13, 15 or 16 bits for -lh4- to -lh7-, -1 for any
// other method (a folder entry, or a method this reader does not know).
int LzhMethodWindowBits(const char* method);

// Unpacks one member: `packedSize` bytes from `in` into exactly
// `originalSize` bytes to `out`. False when the member is damaged (a code
// that no tree holds, a match reaching before the start or past the end,
// packed bits missing), for an unknown method, or when `in` fails.
bool LzhUnpack(const char* method, UnpackSource in, uint32_t packedSize, uint32_t originalSize,
               UnpackSink out);
