/*
 * Folds a file's bytes, taken in order and in pieces of any length, into a running size, hash and
 * CRC, and compares two such results.
 */
#include "remover/file_digest.h"

namespace {

// CRC-16 (polynomial A001h, bits taken low first) a byte at a time.
struct CrcTable {
  uint16_t entry[256];
  constexpr CrcTable() : entry() {
    for (int byte = 0; byte < 256; ++byte) {
      uint16_t crc = static_cast<uint16_t>(byte);
      for (int bit = 0; bit < 8; ++bit) {
        // Byte 80h shifts down to 1 in seven steps, and the eighth gives A001h, its entry.
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
      }
      entry[byte] = crc;
    }
  }
};

constexpr CrcTable kCrc;

}  // namespace

void DigestAdd(FileDigest* d, const uint8_t* bytes, size_t n) {
  uint64_t hash = d->hash;
  uint16_t crc = d->crc;
  for (size_t i = 0; i < n; ++i) {
    // FNV-1a needs the XOR before the multiplication, whose product wraps modulo 2^64.
    hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrc.entry[(crc ^ bytes[i]) & 0xFF]);
  }
  d->hash = hash;
  d->crc = crc;
  d->size += n;
}

bool DigestsEqual(const FileDigest& a, const FileDigest& b) {
  return a.size == b.size && a.hash == b.hash && a.crc == b.crc;
}
