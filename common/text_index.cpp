#include "common/text_index.h"

// FNV-1a: cheap, and spreads names that differ in one letter.
uint32_t TextIndex::Hash(const char* key, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; i++) {
    h ^= static_cast<uint8_t>(key[i]);
    h *= 16777619u;
  }
  return h;
}

size_t TextIndex::SlotOf(const char* key, size_t length, uint32_t hash, Slot* slot) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    *slot = slots_.Get(i);
    if (slot->used == 0) return i;
    if (slot->hash == hash && slot->keyLength == length && keys_.Equals(slot->keyOffset, key, length))
      return i;
  }
}

bool TextIndex::Find(const char* key, size_t length, int* value) const {
  if (count_ == 0) return false;
  Slot slot;
  SlotOf(key, length, Hash(key, length), &slot);
  if (slot.used == 0) return false;
  *value = slot.value;
  return true;
}

void TextIndex::Rehash(size_t slotCount) {
  StoreArray<Slot> old(static_cast<StoreArray<Slot>&&>(slots_));
  slots_.ResizeZeroed(slotCount);
  size_t mask = slotCount - 1;
  for (size_t k = 0; k < old.size(); k++) {
    Slot slot = old.Get(k);
    if (slot.used == 0) continue;
    size_t i = slot.hash & mask;
    while (slots_.Get(i).used != 0) i = (i + 1) & mask;
    slots_.Set(i, slot);
  }
}

bool TextIndex::Add(const char* key, size_t length, int value) {
  if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
  uint32_t hash = Hash(key, length);
  Slot slot;
  size_t i = SlotOf(key, length, hash, &slot);
  if (slot.used != 0) return false;
  uint32_t at = keys_.Add(key, length);
  slots_.Set(i, Slot{1, hash, at, static_cast<uint32_t>(length), value});
  count_++;
  return true;
}

void TextIndex::Clear() {
  slots_.Clear();
  keys_.Clear();
  count_ = 0;
}
