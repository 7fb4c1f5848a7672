// The store: bytes kept across growth, bytes gained zero, copies past its
// end harmless. The store is one per process, so the cases run in order
// in one test, each growing it further.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

uint8_t Pattern(uint32_t offset) { return static_cast<uint8_t>(offset * 13u + (offset >> 11)); }

// Fills [from, to) in pieces of an odd size.
void Fill(uint32_t from, uint32_t to) {
  std::vector<uint8_t> piece(777);
  for (uint32_t at = from; at < to; at += 777) {
    uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(777, to - at));
    for (uint16_t i = 0; i < n; i++) piece[i] = Pattern(at + i);
    PlatStoreWrite(at, piece.data(), n);
  }
}

// The first offset below `to` that reads back wrong; `to` when none does.
uint32_t FirstWrong(uint32_t to) {
  std::vector<uint8_t> piece(0xFFFF);
  for (uint32_t at = 0; at < to; at += 0xFFFF) {
    uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, to - at));
    PlatStoreRead(at, piece.data(), n);
    for (uint16_t i = 0; i < n; i++)
      if (piece[i] != Pattern(at + i)) return at + i;
  }
  return to;
}

TEST(Store, KeepsBytesAcrossGrowthAndGuardsItsEnd) {
  // Growth from nothing through several reallocations, each step checked
  // over everything written before it.
  const uint32_t steps[] = {1, 4095, 4097, 70000, 65536 * 5 + 3, 3'000'001};
  uint32_t held = 0;
  for (uint32_t size : steps) {
    ASSERT_TRUE(PlatStoreReserve(size)) << size;
    uint8_t gained[64];
    uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(sizeof gained, size - held));
    PlatStoreRead(held, gained, n);
    for (uint16_t i = 0; i < n; i++) EXPECT_EQ(gained[i], 0) << "gained byte " << held + i;
    Fill(held, size);
    held = size;
    EXPECT_EQ(FirstWrong(held), held) << "after growing to " << size;
  }

  // Asking for less than is held changes nothing.
  ASSERT_TRUE(PlatStoreReserve(10));
  EXPECT_EQ(FirstWrong(held), held);

  // A copy that runs past the end: the part inside is copied, the rest
  // reads as zero and is not written.
  uint8_t bytes[32];
  memset(bytes, 0xA5, sizeof bytes);
  PlatStoreWrite(held - 8, bytes, sizeof bytes);
  memset(bytes, 0x5A, sizeof bytes);
  PlatStoreRead(held - 8, bytes, sizeof bytes);
  for (int i = 0; i < 32; i++) EXPECT_EQ(bytes[i], i < 8 ? 0xA5 : 0) << i;
  // Wholly outside, at the largest offset.
  memset(bytes, 0x5A, sizeof bytes);
  PlatStoreWrite(UINT32_MAX - 4, bytes, sizeof bytes);
  PlatStoreRead(UINT32_MAX - 4, bytes, sizeof bytes);
  for (uint8_t b : bytes) EXPECT_EQ(b, 0);

  // The bytes written past the end before do not come back when the
  // store grows over them.
  ASSERT_TRUE(PlatStoreReserve(held + 32));
  PlatStoreRead(held, bytes, sizeof bytes);
  for (uint8_t b : bytes) EXPECT_EQ(b, 0);
}

}  // namespace
