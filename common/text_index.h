// TextIndex: a hash index from texts to ints. Each key is held once; adding
// a key that is there already keeps its first value. Slots and keys live in
// the platform store, the keys packed one after the other, so the index
// takes no near memory however many keys it holds. When the store cannot
// grow the program ends through OutOfMemory().
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/byte_text.h"
#include "common/store_array.h"

class TextIndex {
 public:
  TextIndex() = default;
  TextIndex(TextIndex&& o) noexcept
      : slots_(static_cast<StoreArray<Slot>&&>(o.slots_)),
        keys_(static_cast<StoreBytes&&>(o.keys_)),
        count_(o.count_) {
    o.count_ = 0;
  }
  TextIndex& operator=(TextIndex&& o) noexcept {
    if (this != &o) {
      slots_ = static_cast<StoreArray<Slot>&&>(o.slots_);
      keys_ = static_cast<StoreBytes&&>(o.keys_);
      count_ = o.count_;
      o.count_ = 0;
    }
    return *this;
  }

  // The value of the key, or false when the key is not in the index.
  bool Find(const char* key, size_t length, int* value) const;
  bool Find(const ByteText& key, int* value) const { return Find(key.data(), key.size(), value); }
  bool Contains(const ByteText& key) const {
    int unused;
    return Find(key, &unused);
  }
  // Adds the key with its value; false (and the old value kept) when the
  // key is there already.
  bool Add(const char* key, size_t length, int value);
  bool Add(const ByteText& key, int value) { return Add(key.data(), key.size(), value); }
  size_t Count() const { return count_; }
  void Clear();

 private:
  // 8 bytes: the slots are most of an index's memory. Each key is kept
  // in keys_ after two bytes of its length (keys are cut to 65,535 bytes).
  struct Slot {
    uint32_t key;  // the key's offset in keys_ plus 1; 0: a free slot
    int32_t value;
  };
  bool KeyIs(const Slot& slot, const char* key, size_t length) const;
  static uint32_t Hash(const char* key, size_t length);
  // The slot that holds the key, or the free slot where it would go.
  size_t SlotOf(const char* key, size_t length, uint32_t hash, Slot* slot) const;
  void Rehash(size_t slotCount);

  StoreArray<Slot> slots_;  // a power of two of them, at most half used: probes stay short
  StoreBytes keys_;
  size_t count_ = 0;
};
