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

// The Linux remover also knows the DOS distribution, which is installed
// beside the Linux product and is as much the product's own: the files
// built for DOS, the DOS remover as WENTRAX.EXE and the DOS
// self-extractor's program.
#ifdef VARNEL_PRODUCT_DIGESTS_DOS
const KnownFile kBuiltDos[] = {
#define PRODUCT_DIGEST(name, size, hash, crc) {name, {size, hash, crc}},
#define SFX_STUB_DIGEST(size, hash, crc)
#include VARNEL_PRODUCT_DIGESTS_DOS
#undef PRODUCT_DIGEST
#undef SFX_STUB_DIGEST
    {nullptr, {}},
};

const KnownFile kStubDos[] = {
#define PRODUCT_DIGEST(name, size, hash, crc)
#define SFX_STUB_DIGEST(size, hash, crc) {"", {size, hash, crc}},
#include VARNEL_PRODUCT_DIGESTS_DOS
#undef PRODUCT_DIGEST
#undef SFX_STUB_DIGEST
    {nullptr, {}},
};
#endif

// One system's distribution: its files and its self-extractor's program.
// An archive is the product's only when all it holds comes from one of
// them, and a self-extractor only when its program and its archive do.
struct Distribution {
  const KnownFile* files;
  const KnownFile* stub;
};

const Distribution kDistributions[] = {
    {kBuilt, kStub},
#ifdef VARNEL_PRODUCT_DIGESTS_DOS
    {kBuiltDos, kStubDos},
#endif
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

// What the product file of that name holds as built in that
// distribution. WENTRAX.EXE is the remover's own file unless the table
// gives another system's remover under the name.
bool ExpectedDigest(const Distribution& from, const char* name, FileDigest* out) {
  for (const KnownFile* k = from.files; k->name != nullptr; ++k) {
    if (strcmp(k->name, name) == 0) {
      *out = k->digest;
      return true;
    }
  }
  return strcmp(name, kOwnName) == 0 && OwnDigest(out);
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
bool HoldsTheProduct(const Distribution& from, int handle, uint32_t at, uint32_t end) {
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
    if (index < 0 || seen[index] || IsArchiveName(m.name) ||
        !ExpectedDigest(from, m.name, &expected) || expected.size != m.originalSize ||
        expected.crc != m.crc || !MemberIs(handle, m, expected)) {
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
  if (archiveAt >= size - kSfxTrailer) return false;
  for (const Distribution& from : kDistributions) {
    const KnownFile& stub = from.stub[0];
    if (stub.name == nullptr || archiveAt != stub.digest.size) continue;
    FileDigest found;
    if (DigestRange(handle, 0, archiveAt, &found) && DigestsEqual(found, stub.digest) &&
        HoldsTheProduct(from, handle, archiveAt, size - kSfxTrailer)) {
      return true;
    }
  }
  return false;
}

// A plain product file: the file as built in one of the distributions. The
// file is read only when some form of that name has its size, and once.
bool IsOurPlainFile(int handle, const char* name, uint32_t size) {
  bool read = false;
  FileDigest found;
  for (const Distribution& from : kDistributions) {
    FileDigest expected;
    if (!ExpectedDigest(from, name, &expected) || expected.size != size) continue;
    if (!read) {
      if (!DigestRange(handle, 0, UINT64_MAX, &found)) return false;
      read = true;
    }
    if (DigestsEqual(found, expected)) return true;
  }
  return false;
}

}  // namespace

bool IsOurProductFile(int folder, const char* name, PlatFolderId* identity) {
  int handle = -1;
  if (PlatFolderOpenFile(folder, name, &handle, identity) != 0) return false;
  uint32_t size = 0;
  bool ours = false;
  if (PlatFileSize(handle, &size) == 0 && size < 0x7FFFFFFF) {
    if (strcmp(name, kLzhName) == 0) {
      for (const Distribution& from : kDistributions) {
        if (!ours) ours = HoldsTheProduct(from, handle, 0, size);
      }
    } else if (strcmp(name, kSfxName) == 0) {
      ours = IsOurSelfExtractor(handle, size);
    } else {
      ours = IsOurPlainFile(handle, name, size);
    }
  }
  PlatClose(handle);
  return ours;
}
