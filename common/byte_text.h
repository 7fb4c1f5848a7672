// ByteText: a growable run of bytes, the compiler's working text (names,
// lines, messages, whole files). Always followed by a NUL, so c_str() can
// be handed to the platform, and it may hold NULs of its own. Memory comes
// from malloc; when none is left the program ends through OutOfMemory().
// An empty text owns no memory.
#pragma once
#include <stddef.h>
#include <stdint.h>

class ByteText {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  ByteText() = default;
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
  const char* data() const { return data_; }
  char* data() { return data_; }
  const char* c_str() const { return data_; }
  char& operator[](size_t i) { return data_[i]; }
  const char& operator[](size_t i) const { return data_[i]; }
  char& back() { return data_[size_ - 1]; }
  const char& back() const { return data_[size_ - 1]; }
  char* begin() { return data_; }
  char* end() { return data_ + size_; }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }

  void clear();
  void reserve(size_t n);
  void resize(size_t n, char c = '\0');
  void push_back(char c);
  void pop_back() { data_[--size_] = '\0'; }
  ByteText& append(const char* s, size_t n);
  ByteText& append(const char* s);
  ByteText& append(const ByteText& t) { return append(t.data_, t.size_); }
  ByteText& append(size_t n, char c);
  ByteText& operator+=(const ByteText& t) { return append(t.data_, t.size_); }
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
  // Byte order, like memcmp, a shorter text before a longer one it begins.
  int compare(const char* s) const;
  int compare(const ByteText& t) const;
  bool starts_with(const char* s) const;
  bool ends_with(const char* s) const;

 private:
  void Grow(size_t need);

  static char empty_[1];
  char* data_ = empty_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // 0: data_ is empty_, owned by nobody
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
