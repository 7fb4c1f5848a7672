// The word-at-a-time copies behind memcpy and memmove of the musl build,
// against a byte-by-byte copy through a buffer, for every length around
// the word size and every overlap in both directions.
#include "platform/musl/byte_copy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> Pattern(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; i++) v[i] = static_cast<unsigned char>(i * 7 + 1);
  return v;
}

// memmove of `n` bytes from offset `from` to offset `to` inside one buffer,
// as a byte copy through a separate buffer does it.
std::vector<unsigned char> Expected(std::vector<unsigned char> buf, size_t from, size_t to,
                                    size_t n) {
  std::vector<unsigned char> tmp(buf.begin() + from, buf.begin() + from + n);
  for (size_t i = 0; i < n; i++) buf[to + i] = tmp[i];
  return buf;
}

TEST(ByteCopy, EveryOverlapAndLengthMatchesAByteCopy) {
  const size_t kRoom = 320;
  for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 100u, 255u}) {
    for (size_t from = 0; from <= 20; from++) {
      for (size_t to = 0; to <= 20; to++) {
        std::vector<unsigned char> buf = Pattern(kRoom);
        std::vector<unsigned char> want = Expected(buf, from, to, n);
        byte_copy::Move(buf.data() + to, buf.data() + from, n);
        ASSERT_EQ(buf, want) << "n " << n << " from " << from << " to " << to;
      }
    }
  }
}

TEST(ByteCopy, SeparateBuffersAtAnyAlignment) {
  std::vector<unsigned char> src = Pattern(300);
  for (size_t n : {6u, 8u, 13u, 64u, 255u, 280u}) {
    for (size_t shift = 0; shift < 8; shift++) {
      std::vector<unsigned char> dst(300 + 16, 0xEE);
      byte_copy::Move(dst.data() + shift, src.data() + (7 - shift), n);
      for (size_t i = 0; i < dst.size(); i++) {
        bool inside = i >= shift && i < shift + n;
        ASSERT_EQ(dst[i], inside ? src[i - shift + 7 - shift] : 0xEE)
            << "n " << n << " shift " << shift << " byte " << i;
      }
    }
  }
}

}  // namespace
