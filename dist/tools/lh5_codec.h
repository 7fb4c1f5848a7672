// The -lh5- method of LZH archives: LZSS over an 8 KiB window (matches of
// 3 to 256 bytes), its output coded in blocks, each with three static
// Huffman codes of its own: one for literals and match lengths, one for
// match distances, and one that codes the first code's lengths.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

// Appends the packed form of `size` bytes to `out`.
void Lh5Encode(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

// Unpacks `packedSize` bytes into exactly `originalSize` bytes at `out`.
// False when the packed bytes are damaged: a code that no tree holds, a
// match reaching before the start or past the end, or bits missing.
bool Lh5Decode(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t originalSize);
