// TextIndex: a hash index from texts to ints. Each key is held once; adding
// a key that is there already keeps its first value. The keys live packed
// in one text and the slots in one array, so the index makes no allocation
// per key. When no memory is left the program ends through OutOfMemory().
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/byte_text.h"
#include "common/record_array.h"

class TextIndex {
 public:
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
  struct Slot {
    uint32_t hash;
    uint32_t keyOffset;  // in keys_
    uint32_t keyLength;
    int value;
    bool used;
  };
  static uint32_t Hash(const char* key, size_t length);
  size_t SlotOf(const char* key, size_t length, uint32_t hash) const;
  void Rehash(size_t slotCount);

  RecordArray<Slot> slots_;  // a power of two of them, at most half used: probes stay short
  ByteText keys_;
  size_t count_ = 0;
};
