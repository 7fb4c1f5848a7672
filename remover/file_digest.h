// What the remover knows of a file's content: its size, a 64-bit hash of
// its bytes (FNV-1a) and the CRC-16 that LZH archives record for their
// members. The build computes the same figures for every product file.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct FileDigest {
  uint64_t size = 0;
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a offset basis: no bytes yet
  uint16_t crc = 0;
};

// Takes the next bytes of a file into its digest.
void DigestAdd(FileDigest* d, const uint8_t* bytes, size_t n);

bool DigestsEqual(const FileDigest& a, const FileDigest& b);
