#include "common/store_array.h"

#include <string.h>

#include "common/out_of_memory.h"

namespace {

// Blocks given back, by offset and size, adjacent ones joined; a block
// below the store's end is cut from the first one large enough. A block
// given back when the list is full is not used again.
struct FreeBlock {
  uint32_t at;
  uint32_t size;
};
constexpr int kFreeSlots = 64;
FreeBlock g_free[kFreeSlots];
int g_freeCount = 0;
// The store's end: where a block that no free one serves is cut from. The
// first bytes are never handed out, so that offset 0 names no block.
uint32_t g_top = 16;

uint32_t Rounded(uint32_t bytes) {
  uint32_t r = (bytes + 15u) & ~15u;
  if (r < bytes) OutOfMemory();
  return r;
}

void Remove(int i) { g_free[i] = g_free[--g_freeCount]; }

}  // namespace

uint32_t StoreTake(uint32_t bytes, uint32_t* granted) {
  uint32_t size = Rounded(bytes == 0 ? 1 : bytes);
  *granted = size;
  for (int i = 0; i < g_freeCount; i++) {
    if (g_free[i].size < size) continue;
    uint32_t at = g_free[i].at;
    g_free[i].at += size;
    g_free[i].size -= size;
    if (g_free[i].size == 0) Remove(i);
    return at;
  }
  uint32_t at = g_top;
  if (at + size < at || !PlatStoreReserve(at + size)) OutOfMemory();
  g_top = at + size;
  return at;
}

void StoreGive(uint32_t offset, uint32_t granted) {
  if (granted == 0) return;
  // Joined with free neighbours on either side.
  for (int i = 0; i < g_freeCount;) {
    if (g_free[i].at + g_free[i].size == offset) {
      offset = g_free[i].at;
      granted += g_free[i].size;
      Remove(i);
    } else if (offset + granted == g_free[i].at) {
      granted += g_free[i].size;
      Remove(i);
    } else {
      i++;
    }
  }
  if (offset + granted == g_top) {
    g_top = offset;  // the end of the store comes back
    return;
  }
  if (g_freeCount < kFreeSlots) g_free[g_freeCount++] = FreeBlock{offset, granted};
}

// Grows a block where it lies: at the store's end, or into a free block
// right after it.
static bool GrowInPlace(uint32_t at, uint32_t room, uint32_t size) {
  if (at + room == g_top) {
    if (at + size < at || !PlatStoreReserve(at + size)) return false;
    g_top = at + size;
    return true;
  }
  for (int i = 0; i < g_freeCount; i++) {
    if (g_free[i].at != at + room || room + g_free[i].size < size) continue;
    uint32_t used = size - room;
    g_free[i].at += used;
    g_free[i].size -= used;
    if (g_free[i].size == 0) Remove(i);
    return true;
  }
  return false;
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
  if (room_ != 0) {
    uint32_t size = Rounded(bytes);
    if (GrowInPlace(at_, room_, size)) {
      room_ = size;
      return;
    }
  }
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
    uint32_t room = capacity_ < 256 ? 256 : capacity_ + capacity_ / 2;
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
