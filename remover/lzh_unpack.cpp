#include "remover/lzh_unpack.h"

#include <stdlib.h>
#include <string.h>

namespace {

// -lh4- to -lh7-: LZSS over a window of 2^bits bytes (matches of 3 to 256
// bytes), coded in blocks, each with three Huffman codes of its own: one
// for the literals and match lengths, one for the match distances (by
// their bit length), and one that codes the first one's code lengths.
constexpr int kMinMatch = 3;
constexpr int kLiteralsAndLengths = 256 + 256 - kMinMatch + 1;  // 510
constexpr int kLengthCodes = 19;
constexpr int kLongestCode = 16;
constexpr uint32_t kInputBlock = 4096;

// A canonical Huffman code by the count of codes of each length and the
// symbols in code order: shorter codes first, equal lengths in symbol
// order, as LZH archives assign them.
struct Code {
  int single;  // the one symbol of a code without bits, or -1
  uint16_t count[kLongestCode + 1];
  uint16_t symbol[kLiteralsAndLengths];
};

struct Unpacker {
  UnpackSource in;
  uint32_t packedLeft;  // packed bytes not yet taken from the source
  uint8_t input[kInputBlock];
  uint32_t inputAt;
  uint32_t inputLength;
  uint32_t bits;  // bits not yet taken, the next one highest
  int bitCount;
  bool failed;  // bits missing or a read error

  uint8_t* window;
  uint32_t windowMask;
  uint32_t at;       // where the next byte goes in the window
  uint32_t flushed;  // window bytes up to here have gone to the sink
  UnpackSink out;

  Code lengthCode, literalCode, distanceCode;
};

Unpacker g_u;

// The next byte of the packed data; past its end (or after a read error)
// the member is damaged.
bool NextByte(Unpacker* u, uint8_t* byte) {
  if (u->inputAt == u->inputLength) {
    if (u->packedLeft == 0) return false;
    const uint32_t want = u->packedLeft < kInputBlock ? u->packedLeft : kInputBlock;
    uint32_t got = 0;
    if (!u->in.read(u->in.context, u->input, want, &got) || got == 0 || got > want) return false;
    u->packedLeft -= got;
    u->inputAt = 0;
    u->inputLength = got;
  }
  *byte = u->input[u->inputAt++];
  return true;
}

// The next `count` bits (0 to 16), first bit highest.
uint32_t Take(Unpacker* u, int count) {
  while (u->bitCount < count) {
    uint8_t byte = 0;
    if (!NextByte(u, &byte)) u->failed = true;
    u->bits |= static_cast<uint32_t>(byte) << (24 - u->bitCount);
    u->bitCount += 8;
  }
  if (count == 0) return 0;
  const uint32_t value = u->bits >> (32 - count);
  u->bits <<= count;
  u->bitCount -= count;
  return value;
}

// A code from its lengths (0: the symbol is unused). False when the lengths
// are too long or more than the code space holds.
bool BuildCode(const uint8_t* lengths, int n, Code* c) {
  c->single = -1;
  for (int l = 0; l <= kLongestCode; ++l) c->count[l] = 0;
  for (int i = 0; i < n; ++i) {
    if (lengths[i] > kLongestCode) return false;
    ++c->count[lengths[i]];
  }
  int32_t left = 1;
  for (int l = 1; l <= kLongestCode; ++l) {
    left = left * 2 - c->count[l];
    if (left < 0) return false;
  }
  uint16_t start[kLongestCode + 2];
  start[1] = 0;
  for (int l = 1; l <= kLongestCode; ++l)
    start[l + 1] = static_cast<uint16_t>(start[l] + c->count[l]);
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) c->symbol[start[lengths[i]]++] = static_cast<uint16_t>(i);
  }
  return true;
}

void SingleCode(int symbol, Code* c) {
  for (int l = 0; l <= kLongestCode; ++l) c->count[l] = 0;
  c->single = symbol;
}

// The next symbol, or -1 for bits that no code begins with.
int Decode(Unpacker* u, const Code& c) {
  if (c.single >= 0) return c.single;
  int32_t code = 0, first = 0, index = 0;
  for (int l = 1; l <= kLongestCode; ++l) {
    code |= static_cast<int32_t>(Take(u, 1));
    const int32_t count = c.count[l];
    if (code - first < count) return c.symbol[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

// The lengths of the length code or of the distance code: the count of
// lengths in `countBits` bits (0: one symbol that takes no bits), then each
// length in 3 bits, 7 meaning 7 and one more for each 1 bit that follows
// (ended by a 0). With `special` >= 0, after that many lengths a 2-bit
// count of zero lengths follows.
bool ReadShortLengths(Unpacker* u, int n, int countBits, int special, Code* c) {
  const int count = static_cast<int>(Take(u, countBits));
  if (count == 0) {
    const int symbol = static_cast<int>(Take(u, countBits));
    if (symbol >= n) return false;
    SingleCode(symbol, c);
    return true;
  }
  if (count > n) return false;
  uint8_t lengths[kLengthCodes] = {};
  for (int i = 0; i < count;) {
    int k = static_cast<int>(Take(u, 3));
    if (k == 7) {
      while (Take(u, 1) == 1) {
        if (++k > kLongestCode) return false;
      }
    }
    if (u->failed) return false;
    lengths[i++] = static_cast<uint8_t>(k);
    if (i == special) {
      int zeros = static_cast<int>(Take(u, 2));
      while (zeros-- > 0 && i < count) lengths[i++] = 0;
    }
  }
  return BuildCode(lengths, n, c);
}

// The lengths of the literal and length code, each coded by the length
// code: 0 one zero length, 1 a run of 3 to 18, 2 a run of 20 to 531, and
// k > 2 the length k - 2.
bool ReadLiteralLengths(Unpacker* u) {
  const int count = static_cast<int>(Take(u, 9));
  if (count == 0) {
    const int symbol = static_cast<int>(Take(u, 9));
    if (symbol >= kLiteralsAndLengths) return false;
    SingleCode(symbol, &u->literalCode);
    return true;
  }
  if (count > kLiteralsAndLengths) return false;
  uint8_t lengths[kLiteralsAndLengths] = {};
  for (int i = 0; i < count;) {
    const int s = Decode(u, u->lengthCode);
    if (s < 0 || u->failed) return false;
    if (s > 2) {
      lengths[i++] = static_cast<uint8_t>(s - 2);
      continue;
    }
    const int run = s == 0   ? 1
                    : s == 1 ? static_cast<int>(Take(u, 4)) + 3
                             : static_cast<int>(Take(u, 9)) + 20;
    if (i + run > count) return false;
    i += run;  // the lengths are 0 already
  }
  return BuildCode(lengths, kLiteralsAndLengths, &u->literalCode);
}

// Hands the window's bytes from `flushed` to `at` on.
void Flush(Unpacker* u) {
  if (u->at > u->flushed) u->out.write(u->out.context, u->window + u->flushed, u->at - u->flushed);
  u->flushed = u->at;
}

void Put(Unpacker* u, uint8_t byte) {
  u->window[u->at++] = byte;
  if (u->at > u->windowMask) {
    Flush(u);
    u->at = 0;
    u->flushed = 0;
  }
}

bool Stored(Unpacker* u, uint32_t size) {
  while (size > 0) {
    if (u->inputAt == u->inputLength) {
      uint8_t byte = 0;
      if (!NextByte(u, &byte)) return false;
      --u->inputAt;
    }
    uint32_t n = u->inputLength - u->inputAt;
    if (n > size) n = size;
    u->out.write(u->out.context, u->input + u->inputAt, n);
    u->inputAt += n;
    size -= n;
  }
  return true;
}

bool Unpack(Unpacker* u, int windowBits, uint32_t originalSize) {
  // -lh4- shares the distance code of -lh5-; its window then refuses the
  // longest distances.
  const int distanceCodes = windowBits <= 13 ? 14 : windowBits + 1;
  const int distanceCountBits = windowBits <= 13 ? 4 : 5;
  uint32_t produced = 0;  // bytes unpacked so far (the window holds the last of them)
  uint32_t blockLeft = 0;
  while (produced < originalSize) {
    if (blockLeft == 0) {
      blockLeft = Take(u, 16);
      if (blockLeft == 0) blockLeft = 65536;
      if (!ReadShortLengths(u, kLengthCodes, 5, 3, &u->lengthCode) || !ReadLiteralLengths(u) ||
          !ReadShortLengths(u, distanceCodes, distanceCountBits, -1, &u->distanceCode)) {
        return false;
      }
    }
    --blockLeft;
    const int c = Decode(u, u->literalCode);
    if (c < 0) return false;
    if (c < 256) {
      Put(u, static_cast<uint8_t>(c));
      ++produced;
    } else {
      const uint32_t length = static_cast<uint32_t>(c) - 256 + kMinMatch;
      const int p = Decode(u, u->distanceCode);
      if (p < 0) return false;
      const uint32_t distance =
          p <= 1 ? static_cast<uint32_t>(p) + 1 : (uint32_t{1} << (p - 1)) + Take(u, p - 1) + 1;
      if (distance > produced || distance > u->windowMask + 1 || length > originalSize - produced) {
        return false;
      }
      uint32_t from = (u->at - distance) & u->windowMask;
      for (uint32_t k = 0; k < length; ++k) {
        Put(u, u->window[from]);
        from = (from + 1) & u->windowMask;
      }
      produced += length;
    }
    if (u->failed) return false;
  }
  Flush(u);
  return true;
}

}  // namespace

int LzhMethodWindowBits(const char* method) {
  if (memcmp(method, "-lh", 3) != 0 || method[4] != '-') return -1;
  switch (method[3]) {
    case '0':
      return 0;
    case '4':
      return 12;
    case '5':
      return 13;
    case '6':
      return 15;
    case '7':
      return 16;
    default:
      return -1;
  }
}

bool LzhUnpack(const char* method, UnpackSource in, uint32_t packedSize, uint32_t originalSize,
               UnpackSink out) {
  const int windowBits = LzhMethodWindowBits(method);
  if (windowBits < 0) return false;
  Unpacker* u = &g_u;
  u->in = in;
  u->out = out;
  u->packedLeft = packedSize;
  u->inputAt = u->inputLength = 0;
  u->bits = 0;
  u->bitCount = 0;
  u->failed = false;
  if (windowBits == 0) return packedSize == originalSize && Stored(u, originalSize);
  // A window larger than memory can be addressed in (a 16-bit program's
  // 64 KiB) is refused rather than cut.
  const uint32_t windowSize = uint32_t{1} << windowBits;
  if (sizeof(size_t) < 4 && windowSize > 0xFFFFu) return false;
  u->window = static_cast<uint8_t*>(malloc(static_cast<size_t>(windowSize)));
  if (u->window == nullptr) return false;
  u->windowMask = windowSize - 1;
  u->at = u->flushed = 0;
  const bool ok = Unpack(u, windowBits, originalSize);
  free(u->window);
  u->window = nullptr;
  return ok;
}
