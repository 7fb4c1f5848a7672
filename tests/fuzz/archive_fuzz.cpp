// Any bytes as an archive for the remover: every header is read within the
// archive, the walk of the headers always moves on, and a member that
// unpacks gives exactly the bytes its header declares.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "remover/lzh_members.h"
#include "remover/lzh_unpack.h"

namespace {

void Check(bool holds) {
  if (!holds) abort();
}

struct Memory {
  const uint8_t* data;
  uint32_t size;
  uint32_t at;  // of the sequential reads
};

bool ReadAt(void* context, uint32_t at, uint8_t* buffer, uint32_t count, uint32_t* got) {
  const Memory* m = static_cast<const Memory*>(context);
  *got = 0;
  if (at > m->size) return false;
  const uint32_t n = count < m->size - at ? count : m->size - at;
  memcpy(buffer, m->data + at, n);
  *got = n;
  return true;
}

bool ReadOn(void* context, uint8_t* buffer, uint32_t want, uint32_t* got) {
  Memory* m = static_cast<Memory*>(context);
  const bool ok = ReadAt(context, m->at, buffer, want, got);
  m->at += *got;
  return ok;
}

void Count(void* context, const uint8_t* bytes, uint32_t n) {
  Check(bytes != nullptr || n == 0);
  *static_cast<uint64_t*>(context) += n;
}

// Members larger than this are not unpacked, so that one input stays quick.
constexpr uint32_t kLargestUnpacked = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  static LzhArchive archive;
  Memory memory{data, static_cast<uint32_t>(size), 0};
  LzhBegin(&archive, LzhFile{ReadAt, &memory, static_cast<uint32_t>(size)});
  uint32_t at = 0;
  for (;;) {
    LzhMemberHeader m;
    const LzhHeaderResult result = LzhReadHeader(&archive, at, &m);
    if (result != kLzhMember) break;
    Check(m.dataAt > at && m.next >= m.dataAt && m.next <= size);
    Check(uint64_t{m.dataAt} + m.packedSize == m.next);
    Check(strlen(m.name) > 0 && strlen(m.name) < sizeof m.name);
    if (m.originalSize <= kLargestUnpacked) {
      memory.at = m.dataAt;
      uint64_t unpacked = 0;
      if (LzhUnpack(m.method, UnpackSource{ReadOn, &memory}, m.packedSize, m.originalSize,
                    UnpackSink{Count, &unpacked})) {
        Check(unpacked == m.originalSize);
      }
      Check(memory.at <= m.next);
    }
    at = m.next;
  }
  return 0;
}
