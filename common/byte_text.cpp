/*
 * Implements a growable byte string that keeps short texts inside the object and longer ones in a
 * heap block it owns. A capacity_ of 0 marks the inside form; any other value means heap_ is valid
 * and must be freed. Operations that lengthen a text call Grow first and fetch data() again
 * afterwards, because the bytes may have moved. Lengths are explicit, so a text may hold NUL
 * bytes, yet a closing NUL is kept after the last one for C callers.
 */
#include "common/byte_text.h"

#include <stdlib.h>
#include <string.h>

#include "common/out_of_memory.h"

// Delegating to the default constructor first gives append a valid empty text to work on.
ByteText::ByteText(const char* s) : ByteText() { append(s, strlen(s)); }

ByteText::ByteText(const char* s, size_t n) : ByteText() { append(s, n); }

ByteText::ByteText(size_t n, char c) : ByteText() { append(n, c); }

ByteText::ByteText(const ByteText& o) : ByteText() { append(o.data(), o.size_); }

// A heap block changes owner without copying; inside bytes are copied with their NUL. The source
// ends as an empty inside text, so its destructor frees nothing.
ByteText::ByteText(ByteText&& o) noexcept : size_(o.size_), capacity_(o.capacity_) {
  if (capacity_ != 0) {
    heap_ = o.heap_;
  } else {
    memcpy(local_, o.local_, size_ + 1);
  }
  o.size_ = 0;
  o.capacity_ = 0;
  o.local_[0] = '\0';
}

ByteText& ByteText::operator=(const ByteText& o) {
  // Without this test, self-assignment would set the size to 0 and then append nothing.
  if (this != &o) {
    size_ = 0;
    append(o.data(), o.size_);
  }
  return *this;
}

ByteText& ByteText::operator=(ByteText&& o) noexcept {
  if (this == &o) return *this;
  if (o.capacity_ == 0) {  // a short text: copied into whatever room this one has
    // This fits because heap room is always larger than the inside room.
    memcpy(data(), o.local_, o.size_ + 1);
    size_ = o.size_;
  } else {
    if (capacity_ != 0) free(heap_);
    heap_ = o.heap_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.capacity_ = 0;
  }
  o.size_ = 0;
  o.local_[0] = '\0';
  return *this;
}

ByteText& ByteText::operator=(const char* s) {
  size_t n = strlen(s);
  char* p = data();
  // memmove copes with the overlap: assigning data() + 2 of "abcdef" leaves "cdef".
  if (s >= p && s < p + size_) {  // a part of this text
    memmove(p, s, n);
    size_ = n;
    p[n] = '\0';
    return *this;
  }
  size_ = 0;
  return append(s, n);
}

ByteText::~ByteText() {
  if (capacity_ != 0) free(heap_);
}

// Growing by half again keeps a text built byte by byte linear.
void ByteText::Grow(size_t need) {
  // Room and need leave out the closing NUL, hence the extra byte in each allocation. With room
  // 100, a need of 101 gives 150, while a need of 400 gives exactly 400.
  if (need <= Room()) return;
  size_t room = Room() + Room() / 2;
  if (room < need) room = need;
  // True only for the largest size_t, where adding the NUL's byte would wrap to 0.
  if (room + 1 < room) OutOfMemory();
  if (capacity_ == 0) {
    char* p = static_cast<char*>(AllocateOrEnd(room + 1));
    memcpy(p, local_, size_ + 1);
    heap_ = p;
  } else {
    heap_ = static_cast<char*>(ReallocateOrEnd(heap_, room + 1));
  }
  capacity_ = room;
}

void ByteText::clear() {
  // A heap block is kept for reuse.
  size_ = 0;
  data()[0] = '\0';
}

void ByteText::reserve(size_t n) { Grow(n); }

void ByteText::resize(size_t n, char c) {
  if (n <= size_) {
    size_ = n;
    data()[n] = '\0';
    return;
  }
  append(n - size_, c);
}

ByteText& ByteText::AppendGrowing(const char* s, size_t n) {
  const char* p = data();
  if (s >= p && s < p + size_) {  // a part of this text: copied before it moves
    ByteText copy(s, n);
    // The copy lies outside this text, so the second call cannot enter this branch again.
    return append(copy.data(), n);
  }
  Grow(size_ + n);
  char* d = data();
  memcpy(d + size_, s, n);
  size_ += n;
  d[size_] = '\0';
  return *this;
}

ByteText& ByteText::append(size_t n, char c) {
  if (n == 0) return *this;
  Grow(size_ + n);
  char* d = data();
  memset(d + size_, c, n);
  size_ += n;
  d[size_] = '\0';
  return *this;
}

ByteText& ByteText::insert(size_t pos, const char* s, size_t n) {
  // A position past the end turns the insert into an append.
  if (pos > size_) pos = size_;
  if (n == 0) return *this;
  ByteText copy(s, n);  // s may lie inside this text
  Grow(size_ + n);
  char* d = data();
  // The tail moves up first: putting "cd" at 2 in "abef" shifts "ef" to 4, then fills the gap.
  memmove(d + pos + n, d + pos, size_ - pos);
  memcpy(d + pos, copy.data(), n);
  size_ += n;
  d[size_] = '\0';
  return *this;
}

ByteText& ByteText::insert(size_t pos, const char* s) { return insert(pos, s, strlen(s)); }

ByteText& ByteText::insert(size_t pos, size_t n, char c) {
  ByteText run(n, c);
  return insert(pos, run.data(), n);
}

ByteText& ByteText::erase(size_t pos, size_t n) {
  if (pos >= size_) return *this;
  // Comparing with the remainder, not adding pos and n, keeps a huge n such as npos from
  // overflowing.
  if (n > size_ - pos) n = size_ - pos;
  char* d = data();
  memmove(d + pos, d + pos + n, size_ - pos - n);
  size_ -= n;
  d[size_] = '\0';
  return *this;
}

ByteText ByteText::substr(size_t pos, size_t n) const {
  if (pos >= size_) return ByteText();
  if (n > size_ - pos) n = size_ - pos;
  return ByteText(data() + pos, n);
}

size_t ByteText::find(char c, size_t from) const {
  for (size_t i = from; i < size_; i++)
    if (data()[i] == c) return i;
  return npos;
}

static size_t FindBytes(const char* data, size_t size, const char* s, size_t n, size_t from) {
  // The first test guards the subtraction in the second.
  if (from > size || n > size - from) return ByteText::npos;
  // An empty pattern matches at from, even at the very end; this must come before s[0] is
  // compared.
  if (n == 0) return from;
  for (size_t i = from; i + n <= size; i++)
    if (data[i] == s[0] && memcmp(data + i, s, n) == 0) return i;
  return ByteText::npos;
}

size_t ByteText::find(const char* s, size_t from) const {
  return FindBytes(data(), size_, s, strlen(s), from);
}

size_t ByteText::find(const ByteText& t, size_t from) const {
  return FindBytes(data(), size_, t.data(), t.size_, from);
}

size_t ByteText::rfind(char c, size_t from) const {
  if (size_ == 0) return npos;
  // A from past the end, npos included, starts at the last byte.
  size_t i = from < size_ ? from : size_ - 1;
  for (;; i--) {
    if (data()[i] == c) return i;
    // Tested before the decrement, since an unsigned index would wrap below 0.
    if (i == 0) return npos;
  }
}

// The set ends at its NUL, so a NUL byte in the text never counts as a member.
static bool InSet(const char* set, char c) {
  for (; *set != '\0'; set++)
    if (*set == c) return true;
  return false;
}

size_t ByteText::find_first_of(const char* set, size_t from) const {
  for (size_t i = from; i < size_; i++)
    if (InSet(set, data()[i])) return i;
  return npos;
}

size_t ByteText::find_first_not_of(const char* set, size_t from) const {
  for (size_t i = from; i < size_; i++)
    if (!InSet(set, data()[i])) return i;
  return npos;
}

size_t ByteText::find_last_of(const char* set, size_t from) const {
  if (size_ == 0) return npos;
  for (size_t i = from < size_ ? from : size_ - 1;; i--) {
    if (InSet(set, data()[i])) return i;
    if (i == 0) return npos;
  }
}

size_t ByteText::find_last_not_of(const char* set, size_t from) const {
  if (size_ == 0) return npos;
  for (size_t i = from < size_ ? from : size_ - 1;; i--) {
    if (!InSet(set, data()[i])) return i;
    if (i == 0) return npos;
  }
}

static int CompareBytes(const char* a, size_t an, const char* b, size_t bn) {
  // Bytes compare as unsigned values. When the common part is equal the shorter text comes first,
  // so "ab" is less than "abc".
  int order = memcmp(a, b, an < bn ? an : bn);
  if (order != 0) return order < 0 ? -1 : 1;
  return an < bn ? -1 : (an > bn ? 1 : 0);
}

int ByteText::compare(const char* s) const { return CompareBytes(data(), size_, s, strlen(s)); }

int ByteText::compare(const ByteText& t) const { return CompareBytes(data(), size_, t.data(), t.size_); }

bool ByteText::starts_with(const char* s) const {
  size_t n = strlen(s);
  // The length test keeps memcmp inside the text; an empty s always matches.
  return n <= size_ && memcmp(data(), s, n) == 0;
}

bool ByteText::ends_with(const char* s) const {
  size_t n = strlen(s);
  return n <= size_ && memcmp(data() + size_ - n, s, n) == 0;
}

bool operator==(const ByteText& a, const ByteText& b) {
  return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}

bool operator==(const ByteText& a, const char* b) {
  size_t n = strlen(b);
  return a.size() == n && memcmp(a.data(), b, n) == 0;
}

ByteText operator+(const ByteText& a, const ByteText& b) {
  ByteText r;
  // Reserving the sum first means the two appends need at most one allocation.
  r.reserve(a.size() + b.size());
  r.append(a).append(b);
  return r;
}

ByteText operator+(const ByteText& a, const char* b) {
  ByteText r(a);
  r.append(b);
  return r;
}

ByteText operator+(const char* a, const ByteText& b) {
  ByteText r(a);
  r.append(b);
  return r;
}

ByteText operator+(const ByteText& a, char c) {
  ByteText r(a);
  r.push_back(c);
  return r;
}

// Appends to the temporary's own storage and moves it out, so a chain of + does not copy the left
// side at each step.
ByteText operator+(ByteText&& a, const ByteText& b) { return static_cast<ByteText&&>(a.append(b)); }

ByteText operator+(ByteText&& a, const char* b) { return static_cast<ByteText&&>(a.append(b)); }

ByteText operator+(ByteText&& a, char c) {
  a.push_back(c);
  return static_cast<ByteText&&>(a);
}

ByteText DecimalUnsigned(uint32_t v) {
  // Ten digits hold the largest value, 4294967295.
  char digits[10];
  int n = 0;
  // Digits come out lowest first, 305 as 5, 0, 3, and are then read backwards. Testing at the end
  // lets 0 yield one digit.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  ByteText r;
  while (n > 0) r.push_back(digits[--n]);
  return r;
}

ByteText DecimalSigned(int32_t v) {
  if (v >= 0) return DecimalUnsigned(static_cast<uint32_t>(v));
  ByteText r("-");
  // Negating as unsigned also works for -2147483648, whose magnitude does not fit an int32_t.
  r.append(DecimalUnsigned(0u - static_cast<uint32_t>(v)));
  return r;
}
