/*
 * Reads an LZH archive through a read function, one member at a time, without holding a whole
 * member itself. LzhNextEntry checks the header at an offset, fills an entry and moves the offset
 * to the next header; LzhUnpackEntry then streams that entry's bytes through a CRC sum to the
 * caller's sink. The sink gets bytes before the CRC can be compared, so a caller must treat its
 * output as provisional until kNone comes back. The entry refers back to the archive, which must
 * stay readable until the member is unpacked. The header buffer and the CRC table are static and
 * shared by all calls.
 */
#include "dist/tools/lzh_stream.h"

#include <string.h>

#include "common/byte_order.h"
#include "remover/lzh_unpack.h"

namespace {

// ---- The level-2 header -------------------------------------------------

// The fixed part, then extension headers, each made of a type byte, its
// data and the size of the next one (0 after the last).
constexpr uint32_t kBaseHeader = 26;
// These match the order in which LzhWrite puts the fields. Bytes 19 (attribute) and 23 (OS id) are
// not looked at.
constexpr size_t kAtMethod = 2, kAtPacked = 7, kAtOriginal = 11, kAtTime = 15, kAtLevel = 20,
                 kAtDataCrc = 21, kAtFirstExtension = 24;
constexpr uint8_t kExtCommon = 0x00;  // the header's own CRC-16
constexpr uint8_t kExtName = 0x01;
constexpr uint8_t kExtDirectory = 0x02;
constexpr uint8_t kExtUnixMode = 0x50;

// The extension headers: the name, the mode and the header's CRC.
LzhFault ReadExtensions(const uint8_t* h, size_t headerSize, LzhEntry* e) {
  // Each size stands before the extension it describes, the first one in the last two bytes of the
  // fixed part, so `at` and `size` always move on together.
  size_t at = kAtFirstExtension + 2;
  size_t size = GetU16(h + kAtFirstExtension);
  bool named = false, checked = false;
  while (size != 0) {
    // Three bytes are the least: a type and the next size. The caller ensures headerSize >= 26 and
    // this test keeps `at` within it, so the subtraction can't wrap, and each pass advances by 3
    // or more.
    if (size < 3 || size > headerSize - at) return LzhFault::kDamagedHeader;
    const uint8_t* x = h + at;
    const size_t dataSize = size - 3;
    switch (x[0]) {
      case kExtCommon:
        if (dataSize >= 2) {
          // The CRC of the whole header with its own field taken as 0.
          static const uint8_t zero[2] = {0, 0};
          // With the extension at 26, this sums bytes 0 to 26, then two zeros for the field at 27
          // and 28, then everything from 29 on.
          uint16_t crc = LzhCrc16(h, at + 1);
          crc = LzhCrc16(zero, 2, crc);
          crc = LzhCrc16(h + at + 3, headerSize - at - 3, crc);
          if (crc != GetU16(x + 1)) return LzhFault::kHeaderCrc;
          checked = true;
        }
        break;
      case kExtName:
        // One byte of the buffer is kept for the closing 0. The length is stored as well, so a
        // zero byte inside a name still reaches LzhNameIsSafe in LzhRead and is refused there.
        if (dataSize >= sizeof e->name) return LzhFault::kDamagedHeader;
        memcpy(e->name, x + 1, dataSize);
        e->name[dataSize] = 0;
        e->nameLength = dataSize;
        named = true;
        break;
      case kExtDirectory:
        // An empty directory name means the folder itself and is let through.
        if (dataSize != 0) return LzhFault::kInDirectory;
        break;
      case kExtUnixMode:
        if (dataSize >= 2) e->mode = GetU16(x + 1);
        break;
      default:
        break;  // other extensions carry nothing an unpacker needs
    }
    at += size;
    size = GetU16(x + size - 2);
  }
  if (!named) return LzhFault::kNoName;
  if (!checked) return LzhFault::kNoHeaderCrc;
  return LzhFault::kNone;
}

// ---- Unpacking --------------------------------------------------------

bool ReadMemory(const void* context, uint32_t at, uint8_t* into, uint32_t count) {
  // Checks no bounds: callers ask only for ranges they have already held against the archive's
  // size.
  memcpy(into, static_cast<const uint8_t*>(context) + at, count);
  return true;
}

// The packed bytes of one member, read in order from wherever the archive
// is, by the unpacker the remover uses too.
struct PackedSource {
  const LzhBytes* archive;
  uint32_t at;
  uint32_t left;
};

bool ReadPacked(void* context, uint8_t* buffer, uint32_t want, uint32_t* got) {
  PackedSource* p = static_cast<PackedSource*>(context);
  // At the end of the member this hands out 0 bytes and still succeeds; false means that the
  // archive could not be read.
  const uint32_t n = p->left < want ? p->left : want;
  if (n != 0 && !p->archive->read(p->archive->context, p->at, buffer, n)) return false;
  p->at += n;
  p->left -= n;
  *got = n;
  return true;
}

// A sink that may say stop; once it has, the rest is not handed to it.
struct StoppableSink {
  LzhSink sink;
  void* context;
  bool stopped;
};

// Has no result to give the unpacker, so a refusal is kept in `stopped`, which Unpack turns into
// false afterwards.
void HandOn(void* context, const uint8_t* bytes, uint32_t count) {
  StoppableSink* s = static_cast<StoppableSink*>(context);
  if (!s->stopped && !s->sink(s->context, bytes, count)) s->stopped = true;
}

bool Unpack(const char* method, const LzhBytes& archive, uint32_t packedAt, uint64_t packedSize,
            uint64_t originalSize, LzhSink sink, void* context) {
  // Tested before the casts below, which would cut a size of 2^32 down to 0.
  if (packedSize > UINT32_MAX || originalSize > UINT32_MAX) return false;
  PackedSource from = {&archive, packedAt, static_cast<uint32_t>(packedSize)};
  StoppableSink to = {sink, context, false};
  return LzhUnpack(method, UnpackSource{ReadPacked, &from}, static_cast<uint32_t>(packedSize),
                   static_cast<uint32_t>(originalSize), UnpackSink{HandOn, &to}) &&
         !to.stopped;
}

struct CrcSink {
  LzhSink sink;
  void* context;
  uint16_t crc;
};

bool SumAndPass(void* context, const uint8_t* bytes, size_t count) {
  CrcSink* s = static_cast<CrcSink*>(context);
  s->crc = LzhCrc16(bytes, count, s->crc);
  return s->sink(s->context, bytes, count);
}

}  // namespace

// Passing an earlier result as `crc` continues that sum, as ReadExtensions does over three pieces.
// The table is made on the first call.
uint16_t LzhCrc16(const uint8_t* data, size_t size, uint16_t crc) {
  static uint16_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
      table[i] = static_cast<uint16_t>(c);
    }
    made = true;
  }
  // Each data byte uses up the low eight bits of the sum: they choose the table entry, and the
  // upper eight move down.
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

// Texts that begin with "is" need the member's name before them; LzhRead builds "member NAME is
// cut short".
const char* LzhFaultText(LzhFault fault) {
  switch (fault) {
    case LzhFault::kNone:
      return "no fault";
    case LzhFault::kNoEndMark:
      return "archive ends without its end mark";
    case LzhFault::kDamagedHeader:
      return "damaged header";
    case LzhFault::kLevel:
      return "header level other than 2";
    case LzhFault::kMethod:
      return "member packed with a method other than -lh0- and -lh5-";
    case LzhFault::kHeaderCrc:
      return "header CRC does not match";
    case LzhFault::kNoHeaderCrc:
      return "header without its CRC";
    case LzhFault::kNoName:
      return "member without a name";
    case LzhFault::kInDirectory:
      return "member in a directory";
    case LzhFault::kMemberTooLarge:
      return "is too large";
    case LzhFault::kMemberCutShort:
      return "is cut short";
    case LzhFault::kMemberDamaged:
      return "is damaged";
    case LzhFault::kMemberCrc:
      return "is damaged (CRC)";
  }
  return "damaged";
}

LzhBytes LzhBytesInMemory(const uint8_t* archive, size_t size) {
  // Offsets are 32 bits wide, so a larger archive is seen only up to that limit.
  return LzhBytes{ReadMemory, archive,
                  size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size)};
}

// `*at` moves only when a member is returned; after kEnd or kDamaged it still points at the same
// place.
LzhStep LzhNextEntry(const LzhBytes& archive, uint32_t* at, LzhEntry* entry, LzhFault* fault) {
  // The header is read whole into a block of its own, so that it is the
  // same whether the archive is in memory or in a file.
  static uint8_t h[kLzhLargestHeader];
  *fault = LzhFault::kNone;
  // Cleared first because LzhRead takes the name before it looks at the fault.
  entry->name[0] = 0;
  entry->nameLength = 0;
  entry->mode = 0;
  const uint32_t start = *at;
  const uint32_t size = archive.size;
  if (start >= size || !archive.read(archive.context, start, h, 1)) {
    *fault = LzhFault::kNoEndMark;
    return LzhStep::kDamaged;
  }
  // Tested before the fixed part is read, since the end mark may be the archive's last byte.
  if (h[0] == 0) return LzhStep::kEnd;
  // 0 can only mean too few bytes or a failed read here: the low byte of the size is known not to
  // be 0.
  const uint32_t headerSize =
      size - start < kBaseHeader || !archive.read(archive.context, start, h, kBaseHeader)
          ? 0
          : GetU16(h);
  if (headerSize == 0) {
    *fault = LzhFault::kDamagedHeader;
  } else if (h[kAtLevel] != 2) {
    *fault = LzhFault::kLevel;
  } else if (headerSize < kBaseHeader || headerSize > size - start ||
             headerSize > kLzhLargestHeader ||
             !archive.read(archive.context, start + kBaseHeader, h + kBaseHeader,
                           headerSize - kBaseHeader)) {
    *fault = LzhFault::kDamagedHeader;
  } else {
    entry->stored = memcmp(h + kAtMethod, "-lh0-", 5) == 0;
    if (!entry->stored && memcmp(h + kAtMethod, "-lh5-", 5) != 0) *fault = LzhFault::kMethod;
  }
  // Must come after the size checks above, on which its bounds depend.
  if (*fault == LzhFault::kNone) *fault = ReadExtensions(h, headerSize, entry);
  if (*fault != LzhFault::kNone) return LzhStep::kDamaged;
  entry->packedSize = GetU32(h + kAtPacked);
  entry->originalSize = GetU32(h + kAtOriginal);
  entry->unixTime = GetU32(h + kAtTime);
  entry->crc = GetU16(h + kAtDataCrc);
  const uint32_t body = start + headerSize;
  entry->archive = archive;
  entry->packedAt = body;
  // The packed size is compared with what remains rather than added to `body`, where the sum could
  // wrap. With 100 bytes and a body at 60, a packed size of 41 is cut short. A stored member's two
  // sizes must also agree.
  if (entry->originalSize > kLzhLargestMember) {
    *fault = LzhFault::kMemberTooLarge;
  } else if (entry->packedSize > size - body ||
             (entry->stored && entry->packedSize != entry->originalSize)) {
    *fault = LzhFault::kMemberCutShort;
  }
  if (*fault != LzhFault::kNone) return LzhStep::kDamaged;
  *at = body + entry->packedSize;
  return LzhStep::kMember;
}

bool Lh5DecodeTo(const uint8_t* packed, size_t packedSize, uint64_t originalSize, LzhSink sink,
                 void* context) {
  const LzhBytes bytes = LzhBytesInMemory(packed, packedSize);
  // No CRC is checked on this path. The full `packedSize` goes along, so one beyond 32 bits is
  // refused in Unpack.
  return Unpack("-lh5-", bytes, 0, packedSize, originalSize, sink, context);
}

LzhFault LzhUnpackEntry(const LzhEntry& entry, LzhSink sink, void* context) {
  // A sink that refuses bytes also ends as kMemberDamaged, so a sink must record its own reason,
  // as FileSink does with `full` and `failed`.
  CrcSink sum = {sink, context, 0};
  if (!Unpack(entry.stored ? "-lh0-" : "-lh5-", entry.archive, entry.packedAt, entry.packedSize,
              entry.originalSize, SumAndPass, &sum)) {
    return LzhFault::kMemberDamaged;
  }
  return sum.crc == entry.crc ? LzhFault::kNone : LzhFault::kMemberCrc;
}
