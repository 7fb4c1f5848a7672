// The tests' bridge between the compiler's own texts and arrays and the C++
// library's: conversions both ways, comparison with std::string, and
// printing for GoogleTest's messages.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "common/byte_text.h"
#include "common/record_array.h"

inline std::string Std(const ByteText& t) { return std::string(t.data(), t.size()); }
inline ByteText Own(const std::string& s) { return ByteText(s.data(), s.size()); }

inline RecordArray<ByteText> Own(const std::vector<std::string>& v) {
  RecordArray<ByteText> out;
  for (const std::string& s : v) out.push_back(Own(s));
  return out;
}

template <typename T>
RecordArray<T> Own(const std::vector<T>& v) {
  RecordArray<T> out;
  for (const T& x : v) out.push_back(x);
  return out;
}

inline bool operator==(const ByteText& a, const std::string& b) { return Std(a) == b; }

inline std::ostream& operator<<(std::ostream& os, const ByteText& t) { return os << Std(t); }
