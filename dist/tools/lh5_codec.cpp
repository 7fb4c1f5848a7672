#include "dist/tools/lh5_codec.h"

#include <string.h>

#include <algorithm>
#include <queue>

#include "dist/tools/lzh_stream.h"

namespace {

constexpr int kWindow = 8192;  // largest distance
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // literals and lengths
constexpr int kNT = 19;  // the code of the literal/length code's lengths
constexpr int kNP = 14;  // distance classes: bit lengths 0 to 13
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kPBits = 4;
constexpr int kMaxCodeLength = 16;
constexpr size_t kBlockCodes = 32768;  // codes in one block at most
constexpr int kHashSize = 1 << 15;
constexpr int kChainLimit = 96;  // candidates tried for one match

// ---- Bits, most significant first -------------------------------------

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Put(int count, uint32_t value) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++bits_ == 8) {
        out_->push_back(acc_);
        acc_ = 0;
        bits_ = 0;
      }
    }
  }
  void Flush() {
    if (bits_ != 0) Put(8 - bits_, 0);
  }

 private:
  std::vector<uint8_t>* out_;
  uint8_t acc_ = 0;
  int bits_ = 0;
};

// ---- Huffman codes ----------------------------------------------------

// Code lengths for the frequencies, none longer than kMaxCodeLength. Unused
// symbols get 0. While the lengths come out too long the frequencies are
// halved (keeping every used symbol at 1 or more), which flattens the tree.
std::vector<uint8_t> CodeLengths(std::vector<uint32_t> freq) {
  const int n = static_cast<int>(freq.size());
  std::vector<uint8_t> lengths(freq.size(), 0);
  for (;;) {
    struct Node {
      uint64_t weight;
      int index;
      bool operator>(const Node& o) const {
        return weight != o.weight ? weight > o.weight : index > o.index;
      }
    };
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
    std::vector<int> parent(static_cast<size_t>(2 * n), -1);
    int next = n;
    for (int i = 0; i < n; ++i) {
      if (freq[static_cast<size_t>(i)] != 0) heap.push({freq[static_cast<size_t>(i)], i});
    }
    if (heap.size() < 2) return lengths;  // 0 or 1 symbol: no code needed
    while (heap.size() > 1) {
      const Node a = heap.top();
      heap.pop();
      const Node b = heap.top();
      heap.pop();
      parent[static_cast<size_t>(a.index)] = next;
      parent[static_cast<size_t>(b.index)] = next;
      heap.push({a.weight + b.weight, next++});
    }
    int longest = 0;
    for (int i = 0; i < n; ++i) {
      if (freq[static_cast<size_t>(i)] == 0) continue;
      int depth = 0;
      for (int p = parent[static_cast<size_t>(i)]; p != -1; p = parent[static_cast<size_t>(p)])
        ++depth;
      lengths[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(depth, 255));
      longest = std::max(longest, depth);
    }
    if (longest <= kMaxCodeLength) return lengths;
    for (uint32_t& f : freq) {
      if (f != 0) f = (f + 1) / 2;
    }
  }
}

// Canonical codes: shorter codes first, equal lengths in symbol order.
std::vector<uint16_t> CodesFor(const std::vector<uint8_t>& lengths) {
  uint32_t count[kMaxCodeLength + 2] = {};
  for (uint8_t l : lengths) count[l]++;
  count[0] = 0;
  uint32_t start[kMaxCodeLength + 2] = {};
  for (int l = 1; l <= kMaxCodeLength; ++l) start[l + 1] = (start[l] + count[l]) << 1;
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] != 0) codes[i] = static_cast<uint16_t>(start[lengths[i]]++);
  }
  return codes;
}

int UsedSymbol(const std::vector<uint32_t>& freq) {
  for (size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] != 0) return static_cast<int>(i);
  }
  return 0;
}

// ---- Writing a block --------------------------------------------------

struct Token {
  uint16_t code;      // a literal (0 to 255) or 256 + length - 3
  uint16_t distance;  // 1 to kWindow for a match
};

int DistanceClass(uint32_t p) {  // p = distance - 1: its bit length
  int c = 0;
  while (p != 0) {
    ++c;
    p >>= 1;
  }
  return c;
}

// The lengths of one tree in the short form: 3 bits up to 6, longer ones
// as 7 and a run of 1 bits ended by 0. With `special` >= 0, after that
// many lengths a 2-bit count of the zero lengths that follow (up to 3).
void WriteShortLengths(BitWriter* w, const std::vector<uint8_t>& lengths, int nbits, int special) {
  int n = static_cast<int>(lengths.size());
  while (n > 0 && lengths[static_cast<size_t>(n - 1)] == 0) --n;
  w->Put(nbits, static_cast<uint32_t>(n));
  for (int i = 0; i < n;) {
    const int k = lengths[static_cast<size_t>(i++)];
    if (k <= 6) {
      w->Put(3, static_cast<uint32_t>(k));
    } else {
      w->Put(k - 3, (1u << (k - 3)) - 2);
    }
    if (i == special) {
      int zeros = 0;
      while (i < 6 && i < n && lengths[static_cast<size_t>(i)] == 0) {
        ++i;
        ++zeros;
      }
      w->Put(2, static_cast<uint32_t>(zeros));
    }
  }
}

// Frequencies of the symbols that code the literal/length code's lengths:
// 0 one zero length, 1 a run of 3 to 18 zeros (4 more bits), 2 a run of 20
// or more (9 more bits), k + 2 the length k.
std::vector<uint32_t> LengthCodeFrequencies(const std::vector<uint8_t>& cLen, int n) {
  std::vector<uint32_t> f(kNT, 0);
  for (int i = 0; i < n;) {
    const int k = cLen[static_cast<size_t>(i++)];
    if (k != 0) {
      f[static_cast<size_t>(k) + 2]++;
      continue;
    }
    int run = 1;
    while (i < n && cLen[static_cast<size_t>(i)] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      f[0] += static_cast<uint32_t>(run);
    } else if (run <= 18) {
      f[1]++;
    } else if (run == 19) {
      f[0]++;
      f[1]++;
    } else {
      f[2]++;
    }
  }
  return f;
}

void WriteCodeLengths(BitWriter* w, const std::vector<uint8_t>& cLen, int n,
                      const std::vector<uint8_t>& tLen, const std::vector<uint16_t>& tCode) {
  auto put = [&](int s) { w->Put(tLen[static_cast<size_t>(s)], tCode[static_cast<size_t>(s)]); };
  w->Put(kCBits, static_cast<uint32_t>(n));
  for (int i = 0; i < n;) {
    const int k = cLen[static_cast<size_t>(i++)];
    if (k != 0) {
      put(k + 2);
      continue;
    }
    int run = 1;
    while (i < n && cLen[static_cast<size_t>(i)] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int j = 0; j < run; ++j) put(0);
    } else if (run <= 18) {
      put(1);
      w->Put(4, static_cast<uint32_t>(run - 3));
    } else if (run == 19) {
      put(0);
      put(1);
      w->Put(4, 15);
    } else {
      put(2);
      w->Put(kCBits, static_cast<uint32_t>(run - 20));
    }
  }
}

void WriteBlock(BitWriter* w, const Token* tokens, size_t count) {
  std::vector<uint32_t> cFreq(kNC, 0), pFreq(kNP, 0);
  for (size_t i = 0; i < count; ++i) {
    cFreq[tokens[i].code]++;
    if (tokens[i].code >= 256) pFreq[static_cast<size_t>(DistanceClass(tokens[i].distance - 1u))]++;
  }
  w->Put(16, static_cast<uint32_t>(count));

  const std::vector<uint8_t> cLen = CodeLengths(cFreq);
  const std::vector<uint16_t> cCode = CodesFor(cLen);
  int cUsed = 0;
  for (uint32_t f : cFreq) cUsed += f != 0 ? 1 : 0;
  if (cUsed <= 1) {
    w->Put(kTBits, 0);
    w->Put(kTBits, 0);
    w->Put(kCBits, 0);
    w->Put(kCBits, static_cast<uint32_t>(UsedSymbol(cFreq)));
  } else {
    int n = kNC;
    while (n > 0 && cLen[static_cast<size_t>(n - 1)] == 0) --n;
    const std::vector<uint32_t> tFreq = LengthCodeFrequencies(cLen, n);
    const std::vector<uint8_t> tLen = CodeLengths(tFreq);
    int tUsed = 0;
    for (uint32_t f : tFreq) tUsed += f != 0 ? 1 : 0;
    if (tUsed <= 1) {
      w->Put(kTBits, 0);
      w->Put(kTBits, static_cast<uint32_t>(UsedSymbol(tFreq)));
    } else {
      WriteShortLengths(w, tLen, kTBits, 3);
    }
    WriteCodeLengths(w, cLen, n, tLen, CodesFor(tLen));
  }

  const std::vector<uint8_t> pLen = CodeLengths(pFreq);
  const std::vector<uint16_t> pCode = CodesFor(pLen);
  int pUsed = 0;
  for (uint32_t f : pFreq) pUsed += f != 0 ? 1 : 0;
  if (pUsed <= 1) {
    w->Put(kPBits, 0);
    w->Put(kPBits, static_cast<uint32_t>(UsedSymbol(pFreq)));
  } else {
    WriteShortLengths(w, pLen, kPBits, -1);
  }

  for (size_t i = 0; i < count; ++i) {
    const Token& t = tokens[i];
    w->Put(cLen[t.code], cCode[t.code]);
    if (t.code < 256) continue;
    const uint32_t p = t.distance - 1u;
    const int c = DistanceClass(p);
    w->Put(pLen[static_cast<size_t>(c)], pCode[static_cast<size_t>(c)]);
    if (c > 1) w->Put(c - 1, p & ((1u << (c - 1)) - 1));
  }
}

// ---- Finding matches --------------------------------------------------

class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size)
      : data_(data), size_(size), head_(kHashSize, -1), prev_(size, -1) {}

  // Enters every position before `upTo` into the chains.
  void InsertUpTo(size_t upTo) {
    for (; inserted_ < upTo && inserted_ + kMinMatch <= size_; ++inserted_) {
      const uint32_t h = Hash(inserted_);
      prev_[inserted_] = head_[h];
      head_[h] = static_cast<int32_t>(inserted_);
    }
  }

  // The longest match for position `at` (entered already), as its length
  // (0 when shorter than kMinMatch) and distance.
  int Longest(size_t at, int* distance) const {
    if (at + kMinMatch > size_) return 0;
    const int limit = static_cast<int>(std::min<size_t>(kMaxMatch, size_ - at));
    int best = 0;
    int tries = kChainLimit;
    for (int32_t cand = prev_[at]; cand >= 0 && tries-- > 0;
         cand = prev_[static_cast<size_t>(cand)]) {
      const size_t c = static_cast<size_t>(cand);
      if (at - c > static_cast<size_t>(kWindow)) break;
      if (data_[c + static_cast<size_t>(best)] != data_[at + static_cast<size_t>(best)]) continue;
      int len = 0;
      while (len < limit &&
             data_[c + static_cast<size_t>(len)] == data_[at + static_cast<size_t>(len)])
        ++len;
      if (len > best) {
        best = len;
        *distance = static_cast<int>(at - c);
        if (best == limit) break;
      }
    }
    return best >= kMinMatch ? best : 0;
  }

 private:
  uint32_t Hash(size_t at) const {
    return ((static_cast<uint32_t>(data_[at]) << 10) ^ (static_cast<uint32_t>(data_[at + 1]) << 5) ^
            data_[at + 2]) &
           (kHashSize - 1);
  }
  const uint8_t* data_;
  size_t size_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  size_t inserted_ = 0;
};

}  // namespace

void Lh5Encode(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  std::vector<Token> tokens;
  MatchFinder finder(data, size);
  size_t at = 0;
  while (at < size) {
    finder.InsertUpTo(at + 1);
    int distance = 0;
    int length = finder.Longest(at, &distance);
    if (length != 0 && length < kMaxMatch && at + 1 < size) {
      // One step of lazy matching: a longer match one byte on wins.
      finder.InsertUpTo(at + 2);
      int nextDistance = 0;
      if (finder.Longest(at + 1, &nextDistance) > length) length = 0;
    }
    if (length == 0) {
      tokens.push_back({data[at], 0});
      ++at;
    } else {
      tokens.push_back(
          {static_cast<uint16_t>(256 + length - kMinMatch), static_cast<uint16_t>(distance)});
      at += static_cast<size_t>(length);
    }
  }
  BitWriter w(out);
  for (size_t i = 0; i < tokens.size(); i += kBlockCodes) {
    WriteBlock(&w, tokens.data() + i, std::min(kBlockCodes, tokens.size() - i));
  }
  w.Flush();
}

bool Lh5Decode(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t originalSize) {
  struct Into {
    uint8_t* at;
    static bool Take(void* context, const uint8_t* bytes, size_t count) {
      Into* into = static_cast<Into*>(context);
      memcpy(into->at, bytes, count);
      into->at += count;
      return true;
    }
  } into = {out};
  return Lh5DecodeTo(packed, packedSize, originalSize, Into::Take, &into);
}
