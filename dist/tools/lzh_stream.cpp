#include "dist/tools/lzh_stream.h"

#include <string.h>

namespace {

// ---- The level-2 header -------------------------------------------------

// The fixed part, then extension headers, each made of a type byte, its
// data and the size of the next one (0 after the last).
constexpr size_t kBaseHeader = 26;
constexpr size_t kAtMethod = 2, kAtPacked = 7, kAtOriginal = 11, kAtTime = 15, kAtLevel = 20,
                 kAtDataCrc = 21, kAtFirstExtension = 24;
constexpr uint8_t kExtCommon = 0x00;  // the header's own CRC-16
constexpr uint8_t kExtName = 0x01;
constexpr uint8_t kExtDirectory = 0x02;
constexpr uint8_t kExtUnixMode = 0x50;

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

// The extension headers: the name, the mode and the header's CRC.
LzhFault ReadExtensions(const uint8_t* h, size_t headerSize, LzhEntry* e) {
  size_t at = kAtFirstExtension + 2;
  size_t size = Get16(h + kAtFirstExtension);
  bool named = false, checked = false;
  while (size != 0) {
    if (size < 3 || size > headerSize - at) return LzhFault::kDamagedHeader;
    const uint8_t* x = h + at;
    const size_t dataSize = size - 3;
    switch (x[0]) {
      case kExtCommon:
        if (dataSize >= 2) {
          // The CRC of the whole header with its own field taken as 0.
          static const uint8_t zero[2] = {0, 0};
          uint16_t crc = LzhCrc16(h, at + 1);
          crc = LzhCrc16(zero, 2, crc);
          crc = LzhCrc16(h + at + 3, headerSize - at - 3, crc);
          if (crc != Get16(x + 1)) return LzhFault::kHeaderCrc;
          checked = true;
        }
        break;
      case kExtName:
        if (dataSize >= sizeof e->name) return LzhFault::kDamagedHeader;
        memcpy(e->name, x + 1, dataSize);
        e->name[dataSize] = 0;
        e->nameLength = dataSize;
        named = true;
        break;
      case kExtDirectory:
        if (dataSize != 0) return LzhFault::kInDirectory;
        break;
      case kExtUnixMode:
        if (dataSize >= 2) e->mode = static_cast<uint16_t>(Get16(x + 1));
        break;
      default:
        break;  // other extensions carry nothing an unpacker needs
    }
    at += size;
    size = Get16(x + size - 2);
  }
  if (!named) return LzhFault::kNoName;
  if (!checked) return LzhFault::kNoHeaderCrc;
  return LzhFault::kNone;
}

// ---- -lh5- ----------------------------------------------------------------

constexpr uint32_t kWindow = 8192;  // the farthest distance, and the window
constexpr int kMinMatch = 3;
constexpr int kNC = 256 + 256 - kMinMatch + 1;  // literals and match lengths
constexpr int kNT = 19;                         // the code of the first code's lengths
constexpr int kNP = 14;                         // distance classes: bit lengths 0 to 13
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kPBits = 4;
constexpr int kMaxCodeLength = 16;

// Bits, most significant first. Past the end it gives 0 bits and counts
// them, so that a cut is seen once the symbol is decoded.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) { Fill(); }
  // The next `count` (at most 16) bits, without taking them.
  uint32_t Peek(int count) const {
    return count == 0 ? 0 : static_cast<uint32_t>(buffer_ >> (64 - count));
  }
  void Skip(int count) {
    buffer_ <<= count;
    held_ -= count;
    consumed_ += static_cast<uint64_t>(count);
    if (held_ < 32) Fill();
  }
  uint32_t Take(int count) {
    const uint32_t v = Peek(count);
    Skip(count);
    return v;
  }
  uint32_t Bit() { return Take(1); }
  // True while no bit beyond the packed data has been taken.
  bool Whole() const { return consumed_ <= static_cast<uint64_t>(size_) * 8; }

 private:
  void Fill() {
    while (held_ <= 56) {
      const uint64_t byte = at_ < size_ ? data_[at_] : 0;
      ++at_;
      buffer_ |= byte << (56 - held_);
      held_ += 8;
    }
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint64_t buffer_ = 0;
  int held_ = 0;
  uint64_t consumed_ = 0;
};

// A canonical prefix code (shorter codes first, equal lengths in symbol
// order), decoded a bit at a time: for each length, how many codes have it,
// and the symbols in code order.
struct Code {
  int single;  // the one symbol of a code without bits, or -1
  uint16_t count[kMaxCodeLength + 1];
  uint16_t symbol[kNC];
};

// False when the lengths are no prefix code (over-full); an incomplete code
// is taken, its missing codes being damage when they are met.
bool BuildCode(const uint8_t* lengths, int n, Code* c) {
  c->single = -1;
  memset(c->count, 0, sizeof c->count);
  for (int i = 0; i < n; ++i) {
    if (lengths[i] > kMaxCodeLength) return false;
    c->count[lengths[i]]++;
  }
  c->count[0] = 0;
  int32_t left = 1;
  uint16_t offset[kMaxCodeLength + 2] = {};
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    left = (left << 1) - c->count[l];
    if (left < 0) return false;
    offset[l + 1] = static_cast<uint16_t>(offset[l] + c->count[l]);
  }
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) c->symbol[offset[lengths[i]]++] = static_cast<uint16_t>(i);
  }
  return true;
}

void SingleCode(int symbol, Code* c) { c->single = symbol; }

// The next symbol, or -1 for bits that no code begins with.
int Decode(BitReader* in, const Code& c) {
  if (c.single >= 0) return c.single;
  int32_t code = 0, first = 0, index = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    code |= static_cast<int32_t>(in->Bit());
    const int32_t count = c.count[l];
    if (code - first < count) return c.symbol[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

// The short form of a code's lengths: the count, then each length in 3
// bits (7 and up as 7 followed by a run of 1 bits), with a 2-bit run of
// zeros after the `special`-th length.
bool ReadShortLengths(BitReader* in, int n, int nbits, int special, Code* c) {
  const int count = static_cast<int>(in->Take(nbits));
  if (count == 0) {
    const int symbol = static_cast<int>(in->Take(nbits));
    if (symbol >= n) return false;
    SingleCode(symbol, c);
    return true;
  }
  if (count > n) return false;
  uint8_t lengths[kNT] = {};
  for (int i = 0; i < count;) {
    int k = static_cast<int>(in->Peek(3));
    if (k == 7) {
      uint32_t mask = 1u << 12;
      const uint32_t look = in->Peek(16);
      while ((look & mask) != 0) {
        mask >>= 1;
        ++k;
        if (mask == 0) return false;
      }
      in->Skip(k - 3);
    } else {
      in->Skip(3);
    }
    lengths[i++] = static_cast<uint8_t>(k);
    if (i == special) {
      int zeros = static_cast<int>(in->Take(2));
      while (zeros-- > 0 && i < count) lengths[i++] = 0;
    }
  }
  return BuildCode(lengths, n, c);
}

// The literal and length code's lengths, coded with the length code.
bool ReadCodeLengths(BitReader* in, const Code& lengthCode, Code* c) {
  const int count = static_cast<int>(in->Take(kCBits));
  if (count == 0) {
    const int symbol = static_cast<int>(in->Take(kCBits));
    if (symbol >= kNC) return false;
    SingleCode(symbol, c);
    return true;
  }
  if (count > kNC) return false;
  uint8_t lengths[kNC] = {};
  for (int i = 0; i < count;) {
    const int s = Decode(in, lengthCode);
    if (s < 0) return false;
    if (s > 2) {
      lengths[i++] = static_cast<uint8_t>(s - 2);
      continue;
    }
    const int run = s == 0   ? 1
                    : s == 1 ? static_cast<int>(in->Take(4)) + 3
                             : static_cast<int>(in->Take(kCBits)) + 20;
    if (i + run > count) return false;
    i += run;  // the lengths are 0 already
  }
  return BuildCode(lengths, kNC, c);
}

// The last 8 KiB unpacked: what matches copy from, and what waits to be
// handed out.
struct Window {
  uint8_t bytes[kWindow];
  uint64_t produced = 0;
  uint64_t handed = 0;  // always a multiple of kWindow until the end
  LzhSink sink;
  void* context;

  bool Put(uint8_t b) {
    bytes[produced % kWindow] = b;
    ++produced;
    if (produced - handed < kWindow) return true;
    handed = produced;
    return sink(context, bytes, kWindow);
  }
  bool Finish() {
    const size_t rest = static_cast<size_t>(produced - handed);
    handed = produced;
    return rest == 0 || sink(context, bytes, rest);
  }
};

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
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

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

LzhStep LzhNextEntry(const uint8_t* archive, size_t size, size_t* at, LzhEntry* entry,
                     LzhFault* fault) {
  *fault = LzhFault::kNone;
  entry->name[0] = 0;
  entry->nameLength = 0;
  entry->mode = 0;
  const size_t start = *at;
  if (start >= size) {
    *fault = LzhFault::kNoEndMark;
    return LzhStep::kDamaged;
  }
  if (archive[start] == 0) return LzhStep::kEnd;
  const uint8_t* h = archive + start;
  const size_t headerSize = size - start < kBaseHeader ? 0 : Get16(h);
  if (headerSize == 0) {
    *fault = LzhFault::kDamagedHeader;
  } else if (h[kAtLevel] != 2) {
    *fault = LzhFault::kLevel;
  } else if (headerSize < kBaseHeader || headerSize > size - start) {
    *fault = LzhFault::kDamagedHeader;
  } else {
    entry->stored = memcmp(h + kAtMethod, "-lh0-", 5) == 0;
    if (!entry->stored && memcmp(h + kAtMethod, "-lh5-", 5) != 0) *fault = LzhFault::kMethod;
  }
  if (*fault == LzhFault::kNone) *fault = ReadExtensions(h, headerSize, entry);
  if (*fault != LzhFault::kNone) return LzhStep::kDamaged;
  entry->packedSize = Get32(h + kAtPacked);
  entry->originalSize = Get32(h + kAtOriginal);
  entry->unixTime = Get32(h + kAtTime);
  entry->crc = static_cast<uint16_t>(Get16(h + kAtDataCrc));
  const size_t body = start + headerSize;
  entry->packed = archive + body;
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
  BitReader in(packed, packedSize);
  Code lengthCode, cCode, pCode;
  Window out;
  out.sink = sink;
  out.context = context;
  uint32_t remaining = 0;
  while (out.produced < originalSize) {
    if (remaining == 0) {
      remaining = in.Take(16);
      if (remaining == 0) remaining = 65536;
      if (!ReadShortLengths(&in, kNT, kTBits, 3, &lengthCode) ||
          !ReadCodeLengths(&in, lengthCode, &cCode) ||
          !ReadShortLengths(&in, kNP, kPBits, -1, &pCode)) {
        return false;
      }
    }
    --remaining;
    const int c = Decode(&in, cCode);
    if (c < 0) return false;
    if (c < 256) {
      if (!out.Put(static_cast<uint8_t>(c))) return false;
    } else {
      const uint64_t length = static_cast<uint64_t>(c) - 256 + kMinMatch;
      const int pc = Decode(&in, pCode);
      if (pc < 0) return false;
      const uint64_t distance =
          pc <= 1 ? static_cast<uint64_t>(pc) + 1 : (uint64_t{1} << (pc - 1)) + in.Take(pc - 1) + 1;
      if (distance > out.produced || length > originalSize - out.produced) return false;
      for (uint64_t k = 0; k < length; ++k) {
        if (!out.Put(out.bytes[(out.produced - distance) % kWindow])) return false;
      }
    }
    if (!in.Whole()) return false;
  }
  // The last block ends with the last byte: a block that claims more codes
  // is damaged.
  return remaining == 0 && out.Finish();
}

LzhFault LzhUnpackEntry(const LzhEntry& entry, LzhSink sink, void* context) {
  CrcSink sum = {sink, context, 0};
  if (entry.stored) {
    for (uint32_t done = 0; done < entry.originalSize;) {
      const uint32_t n = entry.originalSize - done < kWindow ? entry.originalSize - done : kWindow;
      if (!SumAndPass(&sum, entry.packed + done, n)) return LzhFault::kMemberDamaged;
      done += n;
    }
  } else if (!Lh5DecodeTo(entry.packed, entry.packedSize, entry.originalSize, SumAndPass, &sum)) {
    return LzhFault::kMemberDamaged;
  }
  return sum.crc == entry.crc ? LzhFault::kNone : LzhFault::kMemberCrc;
}
