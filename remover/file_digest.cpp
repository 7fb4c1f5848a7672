#include "remover/file_digest.h"

void DigestAdd(FileDigest* d, const uint8_t* bytes, size_t n) {
  uint64_t hash = d->hash;
  uint16_t crc = d->crc;
  for (size_t i = 0; i < n; ++i) {
    hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    crc = static_cast<uint16_t>(crc ^ bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc =
          (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
  }
  d->hash = hash;
  d->crc = crc;
  d->size += n;
}

bool DigestsEqual(const FileDigest& a, const FileDigest& b) {
  return a.size == b.size && a.hash == b.hash && a.crc == b.crc;
}
