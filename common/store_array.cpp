#include "common/store_array.h"

#include <string.h>

#include "common/out_of_memory.h"

namespace {

constexpr int kSmallestClass = 6;  // 64 bytes
constexpr int kClasses = 32;
// The first block of each size class that was given back (0: none); each
// free block holds the offset of the next in its first four bytes.
uint32_t g_free[kClasses];
// The store's end: where a block that no free one serves is cut from. The
// first bytes are never handed out, so that offset 0 names no block.
uint32_t g_top = 16;

int ClassOf(uint32_t bytes) {
  int k = kSmallestClass;
  while (k < kClasses - 1 && (uint32_t{1} << k) < bytes) k++;
  return k;
}

}  // namespace

uint32_t StoreTake(uint32_t bytes, uint32_t* granted) {
  int k = ClassOf(bytes);
  uint32_t size = uint32_t{1} << k;
  if (size < bytes) OutOfMemory();
  *granted = size;
  if (g_free[k] != 0) {
    uint32_t at = g_free[k];
    PlatStoreRead(at, &g_free[k], sizeof g_free[k]);
    return at;
  }
  uint32_t at = g_top;
  if (at + size < at || !PlatStoreReserve(at + size)) OutOfMemory();
  g_top = at + size;
  return at;
}

void StoreGive(uint32_t offset, uint32_t granted) {
  if (granted == 0) return;
  int k = ClassOf(granted);
  PlatStoreWrite(offset, &g_free[k], sizeof g_free[k]);
  g_free[k] = offset;
}

void StoreCopy(uint32_t from, uint32_t to, uint32_t bytes) {
  uint8_t buffer[512];
  while (bytes > 0) {
    uint16_t n = bytes < sizeof buffer ? static_cast<uint16_t>(bytes) : uint16_t{sizeof buffer};
    PlatStoreRead(from, buffer, n);
    PlatStoreWrite(to, buffer, n);
    from += n;
    to += n;
    bytes -= n;
  }
}

void StoreZero(uint32_t at, uint32_t bytes) {
  uint8_t zeros[256];
  memset(zeros, 0, sizeof zeros);
  while (bytes > 0) {
    uint16_t n = bytes < sizeof zeros ? static_cast<uint16_t>(bytes) : uint16_t{sizeof zeros};
    PlatStoreWrite(at, zeros, n);
    at += n;
    bytes -= n;
  }
}

StoreBlock& StoreBlock::operator=(StoreBlock&& o) noexcept {
  if (this != &o) {
    StoreGive(at_, room_);
    at_ = o.at_;
    room_ = o.room_;
    o.at_ = o.room_ = 0;
  }
  return *this;
}

StoreBlock::~StoreBlock() { StoreGive(at_, room_); }

void StoreBlock::Need(uint32_t bytes, uint32_t keep) {
  if (bytes <= room_) return;
  uint32_t granted = 0;
  uint32_t at = StoreTake(bytes, &granted);
  if (keep > 0) StoreCopy(at_, at, keep);
  StoreGive(at_, room_);
  at_ = at;
  room_ = granted;
}

uint32_t StoreBytes::Add(const char* bytes, size_t n) {
  uint32_t at = size_;
  if (n > 0xFFFFFFFFu - size_) OutOfMemory();
  uint32_t end = size_ + static_cast<uint32_t>(n);
  if (end > capacity_) {
    uint32_t room = capacity_ < 256 ? 256 : capacity_ * 2;
    if (room < end) room = end;
    block_.Need(room, size_);
    capacity_ = room;
  }
  for (size_t done = 0; done < n;) {
    uint16_t part = n - done < 0x8000 ? static_cast<uint16_t>(n - done) : uint16_t{0x8000};
    PlatStoreWrite(block_.at() + at + static_cast<uint32_t>(done), bytes + done, part);
    done += part;
  }
  size_ = end;
  return at;
}

ByteText StoreBytes::Get(uint32_t at, size_t n) const {
  ByteText t;
  t.resize(n);
  for (size_t done = 0; done < n;) {
    uint16_t part = n - done < 0x8000 ? static_cast<uint16_t>(n - done) : uint16_t{0x8000};
    PlatStoreRead(block_.at() + at + static_cast<uint32_t>(done), t.data() + done, part);
    done += part;
  }
  return t;
}

bool StoreBytes::Equals(uint32_t at, const char* bytes, size_t n) const {
  char part[64];
  for (size_t done = 0; done < n;) {
    uint16_t k = n - done < sizeof part ? static_cast<uint16_t>(n - done) : uint16_t{sizeof part};
    PlatStoreRead(block_.at() + at + static_cast<uint32_t>(done), part, k);
    if (memcmp(part, bytes + done, k) != 0) return false;
    done += k;
  }
  return true;
}
