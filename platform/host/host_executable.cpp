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

bool IsElf(const uint8_t* head, uint32_t headLength) {
  static const uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  if (headLength < 4) return false;
  for (int i = 0; i < 4; i++)
    if (head[i] != kMagic[i]) return false;
  return true;
}

// Where the header of a 64-bit little-endian ELF places its two tables.
struct ElfTables {
  uint64_t phoff, phentsize, phnum;
  uint64_t shoff, shentsize, shnum;
};

// False for another class or byte order, or a header cut short.
bool ReadElfTables(const uint8_t* head, uint32_t headLength, ElfTables* t) {
  if (headLength < 64 || head[4] != 2 || head[5] != 1) return false;
  t->phoff = Get(head + 0x20, 8);
  t->shoff = Get(head + 0x28, 8);
  t->phentsize = Get(head + 0x36, 2);
  t->phnum = Get(head + 0x38, 2);
  t->shentsize = Get(head + 0x3A, 2);
  t->shnum = Get(head + 0x3C, 2);
  return true;
}

}  // namespace

bool PlatExecutableFits(const uint8_t* head, uint32_t headLength, uint32_t fileSize) {
  if (!IsElf(head, headLength)) return true;
  // A header cut short is judged only when the file ends inside it.
  if (headLength < 64) return fileSize > headLength;
  ElfTables t;
  if (!ReadElfTables(head, headLength, &t)) return true;  // another class: not judged
  if (t.shnum > 0 && !Inside(t.shoff, t.shnum * t.shentsize, fileSize)) return false;
  if (t.phnum > 0 && !Inside(t.phoff, t.phnum * t.phentsize, fileSize)) return false;
  if (t.phentsize < 0x28) return t.phnum == 0;
  for (uint64_t k = 0; k < t.phnum; k++) {
    uint64_t at = t.phoff + k * t.phentsize;
    if (!Inside(at, 0x28, headLength)) break;  // the rest of the table is not at hand
    const uint8_t* ph = head + at;
    if (Get(ph, 4) == 1 && !Inside(Get(ph + 0x08, 8), Get(ph + 0x20, 8), fileSize)) return false;
  }
  return true;
}

bool PlatExecutableEnd(const uint8_t* head, uint32_t headLength, uint32_t* end) {
  ElfTables t;
  if (!IsElf(head, headLength) || !ReadElfTables(head, headLength, &t)) return false;
  if (t.phentsize < 0x28 || !Inside(t.phoff, t.phnum * t.phentsize, headLength)) return false;
  // The tables and every segment's bytes; the linker puts the section
  // header table last.
  uint64_t last = 64;
  const uint64_t sectionTableEnd = t.shoff + t.shnum * t.shentsize;
  if (t.shnum > 0 && sectionTableEnd > last) last = sectionTableEnd;
  if (t.phoff + t.phnum * t.phentsize > last) last = t.phoff + t.phnum * t.phentsize;
  for (uint64_t k = 0; k < t.phnum; k++) {
    const uint8_t* ph = head + t.phoff + k * t.phentsize;
    uint64_t segmentEnd = Get(ph + 0x08, 8) + Get(ph + 0x20, 8);
    if (segmentEnd > last) last = segmentEnd;
  }
  *end = last > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(last);
  return true;
}
