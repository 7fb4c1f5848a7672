/*
 * Finds and adds keys by open addressing: a key's hash picks the first slot, and SlotOf walks on
 * to the key or a free slot. Add grows the table before it probes, so a free slot exists and the
 * walk ends. Single keys are not removed, so a free slot proves the key absent.
 */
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

bool TextIndex::KeyIs(const Slot& slot, const char* key, size_t length) const {
  uint16_t stored = 0;
  keys_.Read(slot.key - 1, &stored, sizeof stored);
  return stored == length && keys_.Equals(slot.key - 1 + sizeof stored, key, length);
}

size_t TextIndex::SlotOf(const char* key, size_t length, uint32_t hash, Slot* slot) const {
  // Needs a power of two: 16 slots give mask 15, and slot 15 is followed by 0.
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    *slot = slots_.Get(i);
    if (slot->key == 0 || KeyIs(*slot, key, length)) return i;
  }
}

bool TextIndex::Find(const char* key, size_t length, int* value) const {
  // Also covers an index without slots, where the mask would wrap around.
  if (count_ == 0) return false;
  // The same cut as in Add, or an overlong key would not be found again.
  if (length > 0xFFFF) length = 0xFFFF;
  Slot slot;
  SlotOf(key, length, Hash(key, length), &slot);
  if (slot.key == 0) return false;
  *value = slot.value;
  return true;
}

void TextIndex::Rehash(size_t slotCount) {
  // Moving the slots out leaves slots_ empty, so the resize zeroes, and thereby frees, each new
  // slot.
  StoreArray<Slot> old(static_cast<StoreArray<Slot>&&>(slots_));
  slots_.ResizeZeroed(slotCount);
  size_t mask = slotCount - 1;
  for (size_t k = 0; k < old.size(); k++) {
    Slot slot = old.Get(k);
    if (slot.key == 0) continue;
    // The slot's place comes from its key's hash, read again.
    uint16_t length = 0;
    keys_.Read(slot.key - 1, &length, sizeof length);
    ByteText key = keys_.Get(slot.key - 1 + sizeof length, length);
    size_t i = Hash(key.data(), key.size()) & mask;
    while (slots_.Get(i).key != 0) i = (i + 1) & mask;
    slots_.Set(i, slot);
  }
}

bool TextIndex::Add(const char* key, size_t length, int value) {
  // With 16 slots the ninth key doubles them: 9 * 2 > 16.
  if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
  if (length > 0xFFFF) length = 0xFFFF;
  Slot slot;
  size_t i = SlotOf(key, length, Hash(key, length), &slot);
  if (slot.key != 0) return false;
  uint16_t stored = static_cast<uint16_t>(length);
  uint32_t at = keys_.Add(reinterpret_cast<const char*>(&stored), sizeof stored);
  keys_.Add(key, length);
  // Plus 1, so that a key at offset 0 does not read as a free slot.
  slots_.Set(i, Slot{at + 1, value});
  count_++;
  return true;
}

void TextIndex::Clear() {
  slots_.Clear();
  keys_.Clear();
  count_ = 0;
}
