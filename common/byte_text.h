// ByteText: a growable run of bytes, the compiler's working text (names,
// lines, messages, whole files). Always followed by a NUL, so c_str() can
// be handed to the platform, and it may hold NULs of its own. A text of up
// to 15 bytes (most names and tokens) is held in the record itself; longer
// ones in memory from malloc, and when none is left the program ends
// through OutOfMemory(). No text points into itself, so records holding
// texts can be moved as bytes.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

class ByteText {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  ByteText() { local_[0] = '\0'; }
  ByteText(const char* s);  // NOLINT: texts are written as literals everywhere
  ByteText(const char* s, size_t n);
  ByteText(size_t n, char c);
  ByteText(const ByteText& o);
  ByteText(ByteText&& o) noexcept;
  ByteText& operator=(const ByteText& o);
  ByteText& operator=(ByteText&& o) noexcept;
  ByteText& operator=(const char* s);
  ~ByteText();

  size_t size() const { return size_; }
  size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return capacity_ != 0 ? heap_ : local_; }
  char* data() { return capacity_ != 0 ? heap_ : local_; }
  const char* c_str() const { return data(); }
  char& operator[](size_t i) { return data()[i]; }
  const char& operator[](size_t i) const { return data()[i]; }
  char& back() { return data()[size_ - 1]; }
  const char& back() const { return data()[size_ - 1]; }
  char* begin() { return data(); }
  char* end() { return data() + size_; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }

  void clear();
  void reserve(size_t n);
  void resize(size_t n, char c = '\0');
  void push_back(char c) {
    if (size_ >= Room()) Grow(size_ + 1);
    char* p = data();
    p[size_++] = c;
    p[size_] = '\0';
  }
  void pop_back() { data()[--size_] = '\0'; }
  ByteText& append(const char* s, size_t n) {
    // Bytes of this very text always fit when no growth moves them.
    if (n > Room() - size_) return AppendGrowing(s, n);
    char* d = data();
    memcpy(d + size_, s, n);
    size_ += n;
    d[size_] = '\0';
    return *this;
  }
  ByteText& append(const char* s) { return append(s, strlen(s)); }
  ByteText& append(const ByteText& t) { return append(t.data(), t.size_); }
  ByteText& append(size_t n, char c);
  ByteText& operator+=(const ByteText& t) { return append(t.data(), t.size_); }
  ByteText& operator+=(const char* s) { return append(s); }
  ByteText& operator+=(char c) {
    push_back(c);
    return *this;
  }
  ByteText& insert(size_t pos, const char* s, size_t n);
  ByteText& insert(size_t pos, const char* s);
  ByteText& insert(size_t pos, size_t n, char c);
  // Removes up to n bytes from pos (the rest of the text by default).
  ByteText& erase(size_t pos, size_t n = npos);

  // Up to n bytes from pos (pos past the end gives an empty text).
  ByteText substr(size_t pos, size_t n = npos) const;
  size_t find(char c, size_t from = 0) const;
  size_t find(const char* s, size_t from = 0) const;
  size_t find(const ByteText& t, size_t from = 0) const;
  size_t rfind(char c, size_t from = npos) const;
  // The first (or last) byte that is (or is not) one of the NUL-ended set.
  size_t find_first_of(const char* set, size_t from = 0) const;
  size_t find_first_not_of(const char* set, size_t from = 0) const;
  size_t find_last_of(const char* set, size_t from = npos) const;
  size_t find_last_not_of(const char* set, size_t from = npos) const;
  size_t find_first_not_of(char c, size_t from = 0) const {
    const char set[2] = {c, '\0'};
    return find_first_not_of(set, from);
  }
  size_t find_last_of(char c, size_t from = npos) const { return rfind(c, from); }
  // Byte order, like memcmp, a shorter text before a longer one it begins.
  int compare(const char* s) const;
  int compare(const ByteText& t) const;
  bool starts_with(const char* s) const;
  bool ends_with(const char* s) const;

 private:
  static constexpr size_t kLocal = 15;
  size_t Room() const { return capacity_ != 0 ? capacity_ : kLocal; }
  // Room for `need` bytes and the NUL.
  void Grow(size_t need);
  ByteText& AppendGrowing(const char* s, size_t n);

  union {
    char* heap_;              // capacity_ != 0
    char local_[kLocal + 1];  // capacity_ == 0
  };
  size_t size_ = 0;
  size_t capacity_ = 0;
};

bool operator==(const ByteText& a, const ByteText& b);
bool operator==(const ByteText& a, const char* b);
inline bool operator<(const ByteText& a, const ByteText& b) { return a.compare(b) < 0; }
ByteText operator+(const ByteText& a, const ByteText& b);
ByteText operator+(const ByteText& a, const char* b);
ByteText operator+(const char* a, const ByteText& b);
ByteText operator+(const ByteText& a, char c);
ByteText operator+(ByteText&& a, const ByteText& b);
ByteText operator+(ByteText&& a, const char* b);
ByteText operator+(ByteText&& a, char c);

// A number in decimal, as a text.
ByteText DecimalSigned(int32_t v);
ByteText DecimalUnsigned(uint32_t v);
template <typename T>
ByteText Decimal(T v) {
  if (static_cast<T>(-1) < static_cast<T>(0)) return DecimalSigned(static_cast<int32_t>(v));
  return DecimalUnsigned(static_cast<uint32_t>(v));
}
