// Any block, name and value through SetEnvironmentString, checked against
// a model of the list: on success the block holds the old strings less the
// first one of the name, the new string last (unless the value is empty),
// the closing empty string and zeros to its end; on failure it is
// unchanged, and it fails only when it must.
//
// Input: name length, value length, block size (two bytes, low first),
// then the name, the value and the block's first bytes (zeros after them).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/text.h"
#include "runtime/environment_block.h"

namespace {

void Check(bool holds) {
  if (!holds) abort();
}

// The strings before the closing empty string; false when there is none.
bool ListOf(const uint8_t* block, size_t size, std::vector<std::string>* out, size_t* end) {
  out->clear();
  size_t pos = 0;
  while (pos < size) {
    if (block[pos] == 0) {
      *end = pos;
      return true;
    }
    size_t start = pos;
    while (pos < size && block[pos] != 0) pos++;
    if (pos == size) return false;
    out->emplace_back(reinterpret_cast<const char*>(block + start), pos - start);
    pos++;
  }
  return false;
}

bool HoldsZero(const Text& t) { return memchr(t.ch, 0, t.len) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t nameLen = data[0];
  size_t valueLen = data[1];
  size_t blockSize = data[2] | (static_cast<size_t>(data[3]) << 8);
  if (size < 4 + nameLen + valueLen) return 0;
  Text name, value;
  TextSet(&name, data + 4, static_cast<int>(nameLen));
  TextSet(&value, data + 4 + nameLen, static_cast<int>(valueLen));
  const uint8_t* rest = data + 4 + nameLen + valueLen;
  size_t restLen = size - 4 - nameLen - valueLen;

  // The block lies in memory of exactly its size, so a byte touched past
  // its end is caught.
  uint8_t* block = static_cast<uint8_t*>(malloc(blockSize == 0 ? 1 : blockSize));
  memset(block, 0, blockSize == 0 ? 1 : blockSize);
  memcpy(block, rest, restLen < blockSize ? restLen : blockSize);
  std::vector<uint8_t> before(block, block + blockSize);

  // What the list must become.
  std::string key;
  for (int i = 0; i < name.len; i++) key.push_back(static_cast<char>(UpcaseCp437(name.ch[i])));
  if (key.empty() || key.back() != '=') key.push_back('=');
  std::vector<std::string> list;
  size_t end = 0;
  bool wellFormed = blockSize > 0 && ListOf(before.data(), blockSize, &list, &end);
  std::vector<std::string> expected = list;
  for (size_t i = 0; i < expected.size(); i++) {
    if (expected[i].compare(0, key.size(), key) == 0) {
      expected.erase(expected.begin() + static_cast<long>(i));
      break;
    }
  }
  if (value.len > 0) expected.push_back(key + std::string(reinterpret_cast<char*>(value.ch), value.len));
  size_t needed = 1;
  for (const std::string& s : expected) needed += s.size() + 1;
  bool mustWork = wellFormed && name.len > 0 && !HoldsZero(name) && !HoldsZero(value) &&
                  needed <= blockSize;

  bool ok = SetEnvironmentString(blockSize == 0 ? nullptr : block, static_cast<uint32_t>(blockSize),
                                 &name, &value);
  Check(ok == mustWork);
  if (!ok) {
    Check(blockSize == 0 || memcmp(before.data(), block, blockSize) == 0);
  } else {
    std::vector<std::string> after;
    size_t newEnd = 0;
    Check(ListOf(block, blockSize, &after, &newEnd));
    Check(after == expected);
    for (size_t i = newEnd; i < blockSize; i++) Check(block[i] == 0);
  }
  free(block);
  return 0;
}
