// Copies within an area block: every length a text can have, between
// offsets of different alignment, must change the target's bytes alone.
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// The highest byte a copy writes is at 608 + 254 = 862, so 1024 bytes leave a margin behind the
// target where a stray write shows.
constexpr uint32_t kBlockBytes = 1024;

// Writes a pattern into the area and returns the same bytes as the picture to compare with. As 7
// is odd, the values repeat after 256 bytes and not sooner, so a byte taken from a slightly wrong
// offset differs.
std::vector<uint8_t> Fill() {
  std::vector<uint8_t> bytes(kBlockBytes);
  for (uint32_t i = 0; i < kBlockBytes; i++) bytes[i] = static_cast<uint8_t>(i * 7u + 1u);
  PlatAreaPut(kAreaVariables, 0, bytes.data(), kBlockBytes);
  return bytes;
}

std::vector<uint8_t> Block() {
  std::vector<uint8_t> bytes(kBlockBytes);
  PlatAreaGet(kAreaVariables, 0, bytes.data(), kBlockBytes);
  return bytes;
}

TEST(AreaCopy, EveryTextLengthChangesTheTargetAlone) {
  ASSERT_TRUE(PlatAreaAllocate(kAreaVariables, kBlockBytes));
  for (uint32_t from : {3u, 16u}) {
    for (uint32_t to : {601u, 608u}) {
      for (uint32_t n = 0; n <= 255; n++) {
        // Refilled for every length, since the copy before would have left nearly all the right
        // bytes at the target already.
        std::vector<uint8_t> want = Fill();
        for (uint32_t i = 0; i < n; i++) want[to + i] = want[from + i];
        PlatAreaCopy(kAreaVariables, to, from, static_cast<uint16_t>(n));
        ASSERT_EQ(Block(), want) << n << " bytes from " << from << " to " << to;
      }
    }
  }
}

TEST(AreaCopy, ACopyOntoItselfChangesNothing) {
  ASSERT_TRUE(PlatAreaAllocate(kAreaVariables, kBlockBytes));
  for (uint32_t n = 0; n <= 255; n++) {
    std::vector<uint8_t> want = Fill();
    PlatAreaCopy(kAreaVariables, 5, 5, static_cast<uint16_t>(n));
    ASSERT_EQ(Block(), want) << n << " bytes";
  }
}

}  // namespace
