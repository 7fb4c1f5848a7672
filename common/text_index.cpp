#include "common/text_index.h"

#include <string.h>

// FNV-1a: cheap, and spreads names that differ in one letter.
uint32_t TextIndex::Hash(const char* key, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; i++) {
    h ^= static_cast<uint8_t>(key[i]);
    h *= 16777619u;
  }
  return h;
}

// The slot that holds the key, or the free slot where it would go.
size_t TextIndex::SlotOf(const char* key, size_t length, uint32_t hash) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return i;
    if (slot.hash == hash && slot.keyLength == length &&
        memcmp(keys_.data() + slot.keyOffset, key, length) == 0)
      return i;
  }
}

bool TextIndex::Find(const char* key, size_t length, int* value) const {
  if (count_ == 0) return false;
  const Slot& slot = slots_[SlotOf(key, length, Hash(key, length))];
  if (!slot.used) return false;
  *value = slot.value;
  return true;
}

void TextIndex::Rehash(size_t slotCount) {
  RecordArray<Slot> old(static_cast<RecordArray<Slot>&&>(slots_));
  slots_.resize(slotCount, Slot{0, 0, 0, 0, false});
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    size_t mask = slotCount - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool TextIndex::Add(const char* key, size_t length, int value) {
  if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
  uint32_t hash = Hash(key, length);
  Slot& slot = slots_[SlotOf(key, length, hash)];
  if (slot.used) return false;
  slot = Slot{hash, static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(length), value, true};
  keys_.append(key, length);
  count_++;
  return true;
}

void TextIndex::Clear() {
  slots_.clear();
  keys_.clear();
  count_ = 0;
}
