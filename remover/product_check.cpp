#include "remover/product_check.h"

#include <string.h>

#include "platform/platform.h"
#include "remover/file_digest.h"
#include "remover/product_files.h"

namespace {

struct KnownFile {
  const char* name;
  FileDigest digest;
};

// The product files as built, and the self-extractor's program. A build
// without the distribution knows none of them and recognises only the
// remover's own file.
const KnownFile kBuilt[] = {
#ifdef VARNEL_PRODUCT_DIGESTS
#define PRODUCT_DIGEST(name, size, hash, crc) {name, {size, hash, crc}},
#define SFX_STUB_DIGEST(size, hash, crc)
#include VARNEL_PRODUCT_DIGESTS
#undef PRODUCT_DIGEST
#undef SFX_STUB_DIGEST
#endif
    {nullptr, {}},
};

const KnownFile kStub[] = {
#ifdef VARNEL_PRODUCT_DIGESTS
#define PRODUCT_DIGEST(name, size, hash, crc)
#define SFX_STUB_DIGEST(size, hash, crc) {"", {size, hash, crc}},
#include VARNEL_PRODUCT_DIGESTS
#undef PRODUCT_DIGEST
#undef SFX_STUB_DIGEST
#endif
    {nullptr, {}},
};

constexpr char kOwnName[] = "WENTRAX.EXE";
constexpr char kLzhName[] = "VARNEL14.LZH";
constexpr char kSfxName[] = "VARNEL14.EXE";
constexpr uint8_t kSfxMark[4] = {'V', 'S', 'F', 'X'};
constexpr uint32_t kSfxTrailer = 8;

bool IsArchiveName(const char* name) {
  return strcmp(name, kLzhName) == 0 || strcmp(name, kSfxName) == 0;
}

// Digest of `count` bytes of an open file from `from` on (all of the rest
// when count is UINT64_MAX). False on a read error.
bool DigestRange(int handle, uint32_t from, uint64_t count, FileDigest* d) {
  uint32_t position = 0;
  if (PlatSeek(handle, static_cast<int32_t>(from), kSeekStart, &position) != 0) return false;
  static uint8_t buffer[65536];
  while (count > 0) {
    const uint32_t want = count < sizeof buffer ? static_cast<uint32_t>(count) : sizeof buffer;
    uint32_t got = 0;
    if (PlatRead(handle, buffer, want, &got) != 0) return false;
    if (got == 0) return count == UINT64_MAX || count == 0;
    DigestAdd(d, buffer, got);
    if (count != UINT64_MAX) count -= got;
  }
  return true;
}

// The remover's own file, read once.
bool OwnDigest(FileDigest* out) {
  static int state = 0;  // 0 not read, 1 read, -1 unreadable
  static FileDigest own;
  if (state == 0) {
    int handle = -1;
    state = -1;
    if (PlatOpenOwnFile(&handle) == 0) {
      if (DigestRange(handle, 0, UINT64_MAX, &own)) state = 1;
      PlatClose(handle);
    }
  }
  *out = own;
  return state == 1;
}

// What the product file of that name holds as built.
bool ExpectedDigest(const char* name, FileDigest* out) {
  if (strcmp(name, kOwnName) == 0) return OwnDigest(out);
  for (const KnownFile* k = kBuilt; k->name != nullptr; ++k) {
    if (strcmp(k->name, name) == 0) {
      *out = k->digest;
      return true;
    }
  }
  return false;
}

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadAt(int handle, uint64_t at, uint8_t* buf, uint32_t n) {
  if (at > 0x7FFFFFFF) return false;
  uint32_t position = 0;
  uint32_t got = 0;
  return PlatSeek(handle, static_cast<int32_t>(at), kSeekStart, &position) == 0 &&
         PlatRead(handle, buf, n, &got) == 0 && got == n;
}

// One member's header, of level 0, 1 or 2: its name, original size, CRC
// and where the next member begins. False for anything else.
struct Member {
  char name[256];
  uint32_t size;
  uint16_t crc;
  uint64_t next;
};

// Reads the extended headers of levels 1 and 2, which start with the
// size `first` at `at`; a file name there replaces the base header's, a
// folder name makes the member none of ours. Gives their total length.
bool ReadExtendedHeaders(int handle, uint64_t at, uint32_t first, uint64_t end, Member* m,
                         uint64_t* length) {
  uint32_t size = first;
  *length = 0;
  static uint8_t header[65536];
  while (size != 0) {
    if (size < 3 || at + size > end || !ReadAt(handle, at, header, size)) return false;
    const uint8_t type = header[0];
    const uint32_t dataSize = size - 3;
    if (type == 0x01) {
      if (dataSize == 0 || dataSize >= sizeof m->name) return false;
      memcpy(m->name, header + 1, dataSize);
      m->name[dataSize] = '\0';
    } else if (type == 0x02 && dataSize > 0) {
      return false;
    }
    at += size;
    *length += size;
    size = Get16(header + size - 2);
  }
  return true;
}

bool ReadMember(int handle, uint64_t at, uint64_t end, Member* m) {
  uint8_t base[256 + 26];
  if (at + 26 > end || !ReadAt(handle, at, base, 26)) return false;
  const uint8_t level = base[20];
  const uint32_t packed = Get32(base + 7);
  m->size = Get32(base + 11);
  if (level == 0 || level == 1) {
    const uint32_t headerSize = base[0];
    const uint32_t nameLength = base[21];
    if (headerSize + 2 < 24 + nameLength + (level == 1 ? 3 : 0) || at + headerSize + 2 > end ||
        !ReadAt(handle, at, base, headerSize + 2)) {
      return false;
    }
    memcpy(m->name, base + 22, nameLength);
    m->name[nameLength] = '\0';
    m->crc = static_cast<uint16_t>(Get16(base + 22 + nameLength));
    if (level == 0) {
      m->next = at + headerSize + 2 + packed;
    } else {
      // The skip size counts the extended headers and the packed data.
      uint64_t extended = 0;
      if (!ReadExtendedHeaders(handle, at + headerSize + 2, Get16(base + headerSize), end, m,
                               &extended)) {
        return false;
      }
      m->next = at + headerSize + 2 + packed;
    }
  } else if (level == 2) {
    const uint32_t total = Get16(base);
    m->crc = static_cast<uint16_t>(Get16(base + 21));
    m->name[0] = '\0';
    uint64_t extended = 0;
    if (!ReadExtendedHeaders(handle, at + 26, Get16(base + 24), end, m, &extended) ||
        total < 26 + extended) {
      return false;
    }
    m->next = at + total + packed;
  } else {
    return false;
  }
  return m->next <= end && m->name[0] != '\0';
}

// An LZH archive from `at` to `end` that holds every product file but the
// archives exactly once, each as built, and nothing else.
bool HoldsTheProduct(int handle, uint64_t at, uint64_t end) {
  bool seen[kProductFileCount] = {};
  int members = 0;
  for (;;) {
    uint8_t first = 0;
    if (at >= end || !ReadAt(handle, at, &first, 1)) return false;
    if (first == 0) break;
    Member m;
    if (!ReadMember(handle, at, end, &m)) return false;
    int index = -1;
    for (int i = 0; i < kProductFileCount; ++i) {
      if (strcmp(ProductFileName(i), m.name) == 0) index = i;
    }
    FileDigest expected;
    if (index < 0 || seen[index] || IsArchiveName(m.name) || !ExpectedDigest(m.name, &expected) ||
        expected.size != m.size || expected.crc != m.crc) {
      return false;
    }
    seen[index] = true;
    ++members;
    at = m.next;
  }
  return at + 1 == end && members == kProductFileCount - 2;
}

bool IsOurSelfExtractor(int handle, uint32_t size) {
  uint8_t trailer[kSfxTrailer];
  if (size < kSfxTrailer || !ReadAt(handle, size - kSfxTrailer, trailer, kSfxTrailer) ||
      memcmp(trailer, kSfxMark, sizeof kSfxMark) != 0) {
    return false;
  }
  const uint32_t archiveAt = Get32(trailer + 4);
  if (archiveAt >= size - kSfxTrailer || kStub[0].name == nullptr || archiveAt != kStub[0].digest.size) return false;
  FileDigest stub;
  return DigestRange(handle, 0, archiveAt, &stub) && DigestsEqual(stub, kStub[0].digest) &&
         HoldsTheProduct(handle, archiveAt, size - kSfxTrailer);
}

}  // namespace

bool IsOurProductFile(int folder, const char* name) {
  int handle = -1;
  if (PlatFolderOpenFile(folder, name, &handle) != 0) return false;
  uint32_t size = 0;
  bool ours = false;
  if (PlatFileSize(handle, &size) == 0 && size < 0x7FFFFFFF) {
    if (strcmp(name, kLzhName) == 0) {
      ours = HoldsTheProduct(handle, 0, size);
    } else if (strcmp(name, kSfxName) == 0) {
      ours = IsOurSelfExtractor(handle, size);
    } else {
      FileDigest expected, found;
      ours = ExpectedDigest(name, &expected) && expected.size == size &&
             DigestRange(handle, 0, UINT64_MAX, &found) && DigestsEqual(found, expected);
    }
  }
  PlatClose(handle);
  return ours;
}
