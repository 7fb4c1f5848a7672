// Host executables (ELF, 64-bit, little-endian): whether one is whole (the
// program header table, every loaded segment and the section header table
// it names lie inside the file), and where its own bytes end.
#include <stdint.h>

#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

bool PlatExecutableFits(const uint8_t* head, uint32_t headLength, uint32_t fileSize) {
  static const uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  if (headLength < 4) return true;
  for (int i = 0; i < 4; i++)
    if (head[i] != kMagic[i]) return true;
  // A header cut short is judged only when the file ends inside it.
  if (headLength < 64) return fileSize > headLength;
  if (head[4] != 2 || head[5] != 1) return true;  // another class: not judged
  uint64_t phoff = Get(head + 0x20, 8);
  uint64_t shoff = Get(head + 0x28, 8);
  uint64_t phentsize = Get(head + 0x36, 2);
  uint64_t phnum = Get(head + 0x38, 2);
  uint64_t shentsize = Get(head + 0x3A, 2);
  uint64_t shnum = Get(head + 0x3C, 2);
  if (shnum > 0 && !Inside(shoff, shnum * shentsize, fileSize)) return false;
  if (phnum > 0 && !Inside(phoff, phnum * phentsize, fileSize)) return false;
  if (phentsize < 0x28) return phnum == 0;
  for (uint64_t k = 0; k < phnum; k++) {
    uint64_t at = phoff + k * phentsize;
    if (!Inside(at, 0x28, headLength)) break;  // the rest of the table is not at hand
    const uint8_t* ph = head + at;
    if (Get(ph, 4) == 1 && !Inside(Get(ph + 0x08, 8), Get(ph + 0x20, 8), fileSize)) return false;
  }
  return true;
}

bool PlatExecutableEnd(const uint8_t* head, uint32_t headLength, uint32_t* end) {
  static const uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  if (headLength < 64 || head[4] != 2 || head[5] != 1) return false;
  for (int i = 0; i < 4; i++)
    if (head[i] != kMagic[i]) return false;
  uint64_t phoff = Get(head + 0x20, 8);
  uint64_t shoff = Get(head + 0x28, 8);
  uint64_t phentsize = Get(head + 0x36, 2);
  uint64_t phnum = Get(head + 0x38, 2);
  uint64_t shentsize = Get(head + 0x3A, 2);
  uint64_t shnum = Get(head + 0x3C, 2);
  if (phentsize < 0x28 || phoff > headLength || phnum * phentsize > headLength - phoff) {
    return false;
  }
  // The tables and every segment's bytes; the linker puts the section
  // header table last.
  uint64_t last = 64;
  if (shnum > 0 && shoff + shnum * shentsize > last) last = shoff + shnum * shentsize;
  if (phoff + phnum * phentsize > last) last = phoff + phnum * phentsize;
  for (uint64_t k = 0; k < phnum; k++) {
    const uint8_t* ph = head + phoff + k * phentsize;
    uint64_t segmentEnd = Get(ph + 0x08, 8) + Get(ph + 0x20, 8);
    if (segmentEnd > last) last = segmentEnd;
  }
  *end = last > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(last);
  return true;
}
