// RecordArray<T>: a growable array of records in one block of malloc'd
// memory. Records are moved as bytes when the block grows, so a record must
// not point into itself (plain records and ByteText qualify). When no
// memory is left the program ends through OutOfMemory().
#pragma once
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "common/out_of_memory.h"

// Placement construction without the C++ library's <new>.
struct RecordPlace {};
inline void* operator new(size_t, void* where, RecordPlace) noexcept { return where; }
inline void operator delete(void*, void*, RecordPlace) noexcept {}

template <typename T>
class RecordArray {
 public:
  RecordArray() = default;
  explicit RecordArray(size_t n) { resize(n); }
  RecordArray(size_t n, const T& fill) { resize(n, fill); }
  RecordArray(const RecordArray& o) { *this = o; }
  RecordArray(RecordArray&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  RecordArray& operator=(const RecordArray& o) {
    if (this == &o) return *this;
    clear();
    reserve(o.size_);
    for (size_t i = 0; i < o.size_; i++) push_back(o.data_[i]);
    return *this;
  }
  RecordArray& operator=(RecordArray&& o) noexcept {
    if (this == &o) return *this;
    clear();
    free(data_);
    data_ = o.data_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
    return *this;
  }
  ~RecordArray() {
    clear();
    free(data_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }

  void reserve(size_t n) {
    if (n <= capacity_) return;
    if (n > static_cast<size_t>(-1) / sizeof(T)) OutOfMemory();
    data_ = static_cast<T*>(ReallocateOrEnd(data_, n * sizeof(T)));
    capacity_ = n;
  }
  void push_back(const T& record) {
    if (size_ == capacity_) {
      T copy(record);  // the record may lie in this array
      Grow();
      new (data_ + size_, RecordPlace{}) T(static_cast<T&&>(copy));
    } else {
      new (data_ + size_, RecordPlace{}) T(record);
    }
    size_++;
  }
  void push_back(T&& record) {
    if (size_ == capacity_) {
      T moved(static_cast<T&&>(record));
      Grow();
      new (data_ + size_, RecordPlace{}) T(static_cast<T&&>(moved));
    } else {
      new (data_ + size_, RecordPlace{}) T(static_cast<T&&>(record));
    }
    size_++;
  }
  void pop_back() { data_[--size_].~T(); }
  // Inserts a record before index `at`; the records after it move up.
  void insert(size_t at, const T& record) {
    T copy(record);  // the record may lie in this array
    if (size_ == capacity_) Grow();
    memmove(static_cast<void*>(data_ + at + 1), static_cast<void*>(data_ + at), (size_ - at) * sizeof(T));
    new (data_ + at, RecordPlace{}) T(static_cast<T&&>(copy));
    size_++;
  }
  // Removes `count` records from index `from` on.
  void erase(size_t from, size_t count) {
    for (size_t i = from; i < from + count; i++) data_[i].~T();
    memmove(static_cast<void*>(data_ + from), static_cast<void*>(data_ + from + count),
            (size_ - from - count) * sizeof(T));
    size_ -= count;
  }
  // Grows with default records or cuts back to n.
  void resize(size_t n) {
    while (size_ > n) pop_back();
    reserve(n);
    while (size_ < n) new (data_ + size_++, RecordPlace{}) T();
  }
  void resize(size_t n, const T& fill) {
    while (size_ > n) pop_back();
    reserve(n);
    while (size_ < n) new (data_ + size_++, RecordPlace{}) T(fill);
  }
  void clear() {
    while (size_ > 0) pop_back();
  }

 private:
  // Doubling keeps appending linear.
  void Grow() { reserve(capacity_ < 8 ? 8 : capacity_ * 2); }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
