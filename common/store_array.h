// Tables in the platform store, outside the data segment: blocks of the
// store handed out and taken back by size class, arrays of plain records
// and runs of bytes in them. A record is copied out and in whole: only
// the copy a caller holds is near. When the store cannot grow, the program
// ends through OutOfMemory().
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/byte_text.h"
#include "common/out_of_memory.h"
#include "platform/platform.h"

// A block of at least `bytes` bytes; `granted` gets its real size, which
// StoreGive needs back. Blocks given back are handed out again, first fit.
uint32_t StoreTake(uint32_t bytes, uint32_t* granted);
void StoreGive(uint32_t offset, uint32_t granted);
// Copies `bytes` bytes from one offset of the store to another (the two
// ranges apart), and fills bytes with zero.
void StoreCopy(uint32_t from, uint32_t to, uint32_t bytes);
void StoreZero(uint32_t at, uint32_t bytes);

// A growable block of the store: the part of StoreArray and StoreBytes
// that does not depend on the record.
class StoreBlock {
 public:
  StoreBlock() = default;
  StoreBlock(const StoreBlock&) = delete;
  StoreBlock& operator=(const StoreBlock&) = delete;
  StoreBlock(StoreBlock&& o) noexcept : at_(o.at_), room_(o.room_) { o.at_ = o.room_ = 0; }
  StoreBlock& operator=(StoreBlock&& o) noexcept;
  ~StoreBlock();

  uint32_t at() const { return at_; }
  // Room for at least `bytes` bytes, the first `keep` of them kept.
  void Need(uint32_t bytes, uint32_t keep);

 private:
  uint32_t at_ = 0;
  uint32_t room_ = 0;
};

// What StoreArray and StoreBytes share: their block, how much of it is in
// use and how much it holds. Moving one hands its block over and leaves
// the source empty.
template <typename Count>
class StoreRun {
 protected:
  StoreRun() = default;
  StoreRun(StoreRun&& o) noexcept
      : block_(static_cast<StoreBlock&&>(o.block_)), size_(o.size_), capacity_(o.capacity_) {
    o.size_ = o.capacity_ = 0;
  }
  StoreRun& operator=(StoreRun&& o) noexcept {
    if (this != &o) {
      block_ = static_cast<StoreBlock&&>(o.block_);
      size_ = o.size_;
      capacity_ = o.capacity_;
      o.size_ = o.capacity_ = 0;
    }
    return *this;
  }

  StoreBlock block_;
  Count size_ = 0;
  Count capacity_ = 0;
};

// Plain records (copied as bytes) by index.
template <typename T>
class StoreArray : public StoreRun<size_t> {
 public:
  StoreArray() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T Get(size_t i) const {
    T record;
    PlatStoreRead(Offset(i), &record, sizeof(T));
    return record;
  }
  void Set(size_t i, const T& record) { PlatStoreWrite(Offset(i), &record, sizeof(T)); }
  void Add(const T& record) {
    if (size_ == capacity_) Grow(size_ + 1);
    Set(size_++, record);
  }
  // n records, the new ones all zero bytes.
  void ResizeZeroed(size_t n) {
    if (n > capacity_) Grow(n);
    if (n > size_) StoreZero(Offset(size_), static_cast<uint32_t>((n - size_) * sizeof(T)));
    size_ = n;
  }
  void Clear() { size_ = 0; }

 private:
  static_assert(sizeof(T) < 0x10000, "a record is copied in one piece");
  uint32_t Offset(size_t i) const { return block_.at() + static_cast<uint32_t>(i * sizeof(T)); }
  // Growing by half again keeps appending linear; a block usually grows
  // where it lies.
  void Grow(size_t need) {
    size_t n = capacity_ < 16 ? 16 : capacity_ + capacity_ / 2;
    if (n < need) n = need;
    if (n > 0xFFFFFFFFu / sizeof(T)) OutOfMemory();
    block_.Need(static_cast<uint32_t>(n * sizeof(T)), static_cast<uint32_t>(size_ * sizeof(T)));
    capacity_ = n;
  }
};

// Runs of bytes (texts) appended one after the other and found again by
// their offset.
class StoreBytes : public StoreRun<uint32_t> {
 public:
  StoreBytes() = default;
  uint32_t size() const { return size_; }
  // Appends the bytes; returns where they begin.
  uint32_t Add(const char* bytes, size_t n);
  uint32_t Add(const ByteText& t) { return Add(t.data(), t.size()); }
  ByteText Get(uint32_t at, size_t n) const;
  // Copies out and overwrites bytes already added.
  void Read(uint32_t at, void* out, uint16_t n) const { PlatStoreRead(block_.at() + at, out, n); }
  void Put(uint32_t at, const void* bytes, uint16_t n) {
    if (at + n <= size_) PlatStoreWrite(block_.at() + at, bytes, n);
  }
  bool Equals(uint32_t at, const char* bytes, size_t n) const;
  void Clear() { size_ = 0; }
};
