#include "remover/product_check.h"

#include <string.h>

#include "common/byte_order.h"
#include "platform/platform.h"
#include "remover/file_digest.h"
#include "remover/lzh_members.h"
#include "remover/lzh_unpack.h"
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
  // A 16-bit program's constants, data, stack and heap share 64 KiB.
#ifdef VARNEL_DOS
  static uint8_t buffer[4096];
#else
  static uint8_t buffer[65536];
#endif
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

// `count` bytes from `at` on, fewer only at the end of the file.
bool ReadAt(void* context, uint32_t at, uint8_t* buffer, uint32_t count, uint32_t* got) {
  const int handle = *static_cast<const int*>(context);
  uint32_t position = 0;
  *got = 0;
  if (at > 0x7FFFFFFF || PlatSeek(handle, static_cast<int32_t>(at), kSeekStart, &position) != 0) {
    return false;
  }
  while (*got < count) {
    uint32_t n = 0;
    if (PlatRead(handle, buffer + *got, count - *got, &n) != 0) return false;
    if (n == 0) break;
    *got += n;
  }
  return true;
}

bool ReadOn(void* context, uint8_t* buffer, uint32_t want, uint32_t* got) {
  return PlatRead(*static_cast<const int*>(context), buffer, want, got) == 0;
}

void TakeIntoDigest(void* context, const uint8_t* bytes, uint32_t n) {
  DigestAdd(static_cast<FileDigest*>(context), bytes, n);
}

// Whether the member unpacks to exactly the bytes of the product file.
bool MemberIs(int handle, const LzhMemberHeader& m, const FileDigest& expected) {
  uint32_t position = 0;
  if (m.dataAt > 0x7FFFFFFF ||
      PlatSeek(handle, static_cast<int32_t>(m.dataAt), kSeekStart, &position) != 0) {
    return false;
  }
  FileDigest found;
  const UnpackSource in{ReadOn, &handle};
  const UnpackSink out{TakeIntoDigest, &found};
  return LzhUnpack(m.method, in, m.packedSize, m.originalSize, out) && DigestsEqual(found, expected);
}

// An LZH archive from `at` to `end` that holds every product file but the
// archives exactly once, each unpacking to the product file as built, and
// nothing else. What the headers say is checked first, so only a member
// that bears a product file's name, size and CRC is unpacked.
bool HoldsTheProduct(int handle, uint32_t at, uint32_t end) {
  static LzhArchive archive;
  LzhBegin(&archive, LzhFile{ReadAt, &handle, end});
  bool seen[kProductFileCount] = {};
  int members = 0;
  for (;;) {
    LzhMemberHeader m;
    const LzhHeaderResult result = LzhReadHeader(&archive, at, &m);
    if (result == kLzhEnd) break;
    if (result != kLzhMember || m.inFolder) return false;
    int index = -1;
    for (int i = 0; i < kProductFileCount; ++i) {
      if (strcmp(ProductFileName(i), m.name) == 0) index = i;
    }
    FileDigest expected;
    if (index < 0 || seen[index] || IsArchiveName(m.name) || !ExpectedDigest(m.name, &expected) ||
        expected.size != m.originalSize || expected.crc != m.crc || !MemberIs(handle, m, expected)) {
      return false;
    }
    seen[index] = true;
    ++members;
    at = m.next;
  }
  return uint64_t{at} + 1 == end && members == kProductFileCount - 2;
}

bool IsOurSelfExtractor(int handle, uint32_t size) {
  uint8_t trailer[kSfxTrailer];
  uint32_t got = 0;
  if (size < kSfxTrailer || !ReadAt(&handle, size - kSfxTrailer, trailer, kSfxTrailer, &got) ||
      got != kSfxTrailer ||
      memcmp(trailer, kSfxMark, sizeof kSfxMark) != 0) {
    return false;
  }
  const uint32_t archiveAt = GetU32(trailer + 4);
  if (archiveAt >= size - kSfxTrailer || kStub[0].name == nullptr ||
      archiveAt != kStub[0].digest.size) {
    return false;
  }
  FileDigest stub;
  return DigestRange(handle, 0, archiveAt, &stub) && DigestsEqual(stub, kStub[0].digest) &&
         HoldsTheProduct(handle, archiveAt, size - kSfxTrailer);
}

}  // namespace

bool IsOurProductFile(int folder, const char* name, PlatFolderId* identity) {
  int handle = -1;
  if (PlatFolderOpenFile(folder, name, &handle, identity) != 0) return false;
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
