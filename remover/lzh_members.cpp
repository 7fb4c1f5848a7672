#include "remover/lzh_members.h"

#include <string.h>

#include "common/byte_order.h"

namespace {

// The fixed parts of the headers: levels 0 and 1 start with the size of
// the rest of the base header and its checksum, level 2 with the size of
// the whole header, extension headers included.
constexpr uint32_t kAtMethod = 2, kAtPacked = 7, kAtOriginal = 11, kAtLevel = 20;
constexpr uint32_t kAtNameLength = 21, kAtName = 22;  // levels 0 and 1
constexpr uint32_t kLevel2Base = 26, kAtLevel2Crc = 21, kAtLevel2FirstExtension = 24;
constexpr uint32_t kLevel1ExtensionsLimit = 65536;
constexpr uint8_t kExtensionName = 0x01;
constexpr uint8_t kExtensionFolder = 0x02;

// Copies `n` (at most the buffer's size) bytes from `from`. False when
// they do not all lie before the archive's end or cannot be read.
// The block of the file in the buffer is read again only when a wanted
// range leaves it.
bool ReadArchiveBytes(LzhArchive* b, uint32_t from, uint8_t* out, uint32_t n) {
  const uint64_t end = uint64_t{from} + n;
  if (n > sizeof b->buffer || end > b->file.end) return false;
  if (from < b->bufferAt || end > uint64_t{b->bufferAt} + b->bufferLength) {
    const uint32_t left = b->file.end - from;
    const uint32_t want = left < sizeof b->buffer ? left : static_cast<uint32_t>(sizeof b->buffer);
    uint32_t got = 0;
    if (!b->file.readAt(b->file.context, from, b->buffer, want, &got) || got > want) {
      b->bufferLength = 0;
      return false;
    }
    b->bufferAt = from;
    b->bufferLength = got;
    if (got < n) return false;
  }
  memcpy(out, b->buffer + (from - b->bufferAt), n);
  return true;
}

// Walks the chain of extension headers from `from`, the first of size
// `size`, which must end (a size of 0) before `limit`. Each is its type,
// its data and the size of the next one. A name there replaces the base
// header's; a folder name marks the member as none of a plain file's.
// Gives where the chain ended.
bool ReadExtensions(LzhArchive* b, uint32_t from, uint32_t size, uint64_t limit, LzhMemberHeader* m,
                    uint32_t* ended) {
  uint64_t at = from;
  while (size != 0) {
    if (size < 3 || at + size > limit) return false;
    const uint32_t here = static_cast<uint32_t>(at);
    uint8_t type = 0;
    uint8_t next[2];
    if (!ReadArchiveBytes(b, here, &type, 1) || !ReadArchiveBytes(b, here + size - 2, next, 2))
      return false;
    const uint32_t dataSize = size - 3;
    if (type == kExtensionName) {
      if (dataSize == 0 || dataSize >= sizeof m->name ||
          !ReadArchiveBytes(b, here + 1, reinterpret_cast<uint8_t*>(m->name), dataSize)) {
        return false;
      }
      m->name[dataSize] = '\0';
    } else if (type == kExtensionFolder && dataSize > 0) {
      m->inFolder = true;
    }
    at += size;
    size = GetU16(next);
  }
  *ended = static_cast<uint32_t>(at);
  return true;
}

uint8_t Checksum(const uint8_t* p, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += p[i];
  return static_cast<uint8_t>(sum);
}

}  // namespace

void LzhBegin(LzhArchive* archive, const LzhFile& file) {
  archive->file = file;
  archive->bufferAt = 0;
  archive->bufferLength = 0;
}

LzhHeaderResult LzhReadHeader(LzhArchive* b, uint32_t at, LzhMemberHeader* m) {
  *m = LzhMemberHeader{};
  uint8_t base[257];
  if (!ReadArchiveBytes(b, at, base, 1)) return kLzhDamaged;
  if (base[0] == 0) return kLzhEnd;
  if (!ReadArchiveBytes(b, at, base, 22)) return kLzhDamaged;
  memcpy(m->method, base + kAtMethod, 5);
  m->method[5] = '\0';
  m->packedSize = GetU32(base + kAtPacked);
  m->originalSize = GetU32(base + kAtOriginal);
  const uint8_t level = base[kAtLevel];
  uint64_t next = 0;
  if (level == 0 || level == 1) {
    const uint32_t length = base[0] + 2u;
    const uint32_t nameLength = base[kAtNameLength];
    const uint32_t fixed = kAtName + nameLength + 2 + (level == 1 ? 3 : 0);
    if (length < fixed || !ReadArchiveBytes(b, at, base, length) ||
        Checksum(base + 2, length - 2) != base[1]) {
      return kLzhDamaged;
    }
    memcpy(m->name, base + kAtName, nameLength);
    m->name[nameLength] = '\0';
    m->crc = GetU16(base + kAtName + nameLength);
    m->dataAt = at + length;
    next = uint64_t{at} + length + m->packedSize;
    if (level == 1) {
      // The skip size counts the extension headers and the packed bytes.
      uint64_t limit = uint64_t{m->dataAt} + m->packedSize;
      if (limit > uint64_t{m->dataAt} + kLevel1ExtensionsLimit)
        limit = uint64_t{m->dataAt} + kLevel1ExtensionsLimit;
      uint32_t ended = 0;
      if (!ReadExtensions(b, m->dataAt, GetU16(base + length - 2), limit, m, &ended))
        return kLzhDamaged;
      m->packedSize -= ended - m->dataAt;
      m->dataAt = ended;
    }
  } else if (level == 2) {
    if (!ReadArchiveBytes(b, at, base, kLevel2Base)) return kLzhDamaged;
    const uint32_t length = GetU16(base);
    m->crc = GetU16(base + kAtLevel2Crc);
    uint32_t ended = 0;
    if (length < kLevel2Base ||
        !ReadExtensions(b, at + kLevel2Base, GetU16(base + kAtLevel2FirstExtension),
                        uint64_t{at} + length, m, &ended)) {
      return kLzhDamaged;
    }
    m->dataAt = at + length;
    next = uint64_t{at} + length + m->packedSize;
  } else {
    return kLzhDamaged;
  }
  if (next > b->file.end || m->name[0] == '\0') return kLzhDamaged;
  m->next = static_cast<uint32_t>(next);
  return kLzhMember;
}
