// The nested loop of bench/runtime_loop/loop.vrl written by hand in C++,
// with the same text semantics: every value is a text of at most 255
// characters, a store cuts to the variable's maximum length, CONCAT cuts at
// 255, LENGTH gives a decimal text, COMPARE reads both texts by the number
// syntax (text order when the first is no number, nothing when only the
// second is none). Given any argument it ends at once, which gives the cost
// of its start-up alone.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

struct Text {
  uint8_t len = 0;
  uint8_t ch[255];
};

struct Var {
  uint8_t max;
  Text value;
};

Text Literal(const char* s) {
  Text t;
  t.len = static_cast<uint8_t>(strlen(s));
  memcpy(t.ch, s, t.len);
  return t;
}

void Store(Var& v, const Text& t) {
  v.value.len = t.len < v.max ? t.len : v.max;
  memmove(v.value.ch, t.ch, v.value.len);
}

Text Concat(const Text& a, const Text& b) {
  Text r;
  int n = a.len + b.len > 255 ? 255 : a.len + b.len;
  memcpy(r.ch, a.ch, a.len);
  memcpy(r.ch + a.len, b.ch, static_cast<size_t>(n - a.len));
  r.len = static_cast<uint8_t>(n);
  return r;
}

Text Length(const Text& a) {
  char digits[3];
  int n = 0;
  unsigned v = a.len;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  Text r;
  r.len = static_cast<uint8_t>(n);
  for (int d = 0; d < n; d++) r.ch[d] = static_cast<uint8_t>(digits[n - 1 - d]);
  return r;
}

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadNumber(const Text& t, int32_t* out) {
  int i = 0, n = t.len;
  while (i < n && t.ch[i] == ' ') i++;
  bool negative = false;
  if (i < n && (t.ch[i] == '+' || t.ch[i] == '-')) negative = t.ch[i++] == '-';
  if (i >= n) return false;
  uint32_t value = 0;
  if (t.ch[i] == '$') {
    if (++i >= n) return false;
    int significant = 0;
    for (; i < n; i++) {
      int d = HexDigit(t.ch[i]);
      if (d < 0) return false;
      if (significant > 0 || d != 0) significant++;
      if (significant > 8) return false;
      value = value << 4 | static_cast<uint32_t>(d);
    }
  } else {
    for (; i < n; i++) {
      if (t.ch[i] < '0' || t.ch[i] > '9') return false;
      uint64_t next = uint64_t{value} * 10 + static_cast<uint32_t>(t.ch[i] - '0');
      if (next > 2147483647u) return false;
      value = static_cast<uint32_t>(next);
    }
  }
  *out = static_cast<int32_t>(negative ? 0u - value : value);
  return true;
}

enum Order { kGreater, kLess, kEqual, kNone };

Order Compare(const Text& a, const Text& b) {
  int32_t x, y;
  if (ReadNumber(a, &x)) {
    if (!ReadNumber(b, &y)) return kNone;
    return x > y ? kGreater : x < y ? kLess : kEqual;
  }
  int n = a.len < b.len ? a.len : b.len;
  int c = memcmp(a.ch, b.ch, static_cast<size_t>(n));
  if (c == 0) c = a.len - b.len;
  return c > 0 ? kGreater : c < 0 ? kLess : kEqual;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) return 0;
  const Text x = Literal("x"), y = Literal("y"), hundred = Literal("100"), empty = Literal("");
  Var i{200, {}}, j{200, {}}, k{200, {}}, w{201, {}}, t{201, {}}, n{5, {}};
  do {
    Store(i, Concat(i.value, x));
    Store(j, empty);
    do {
      Store(j, Concat(j.value, x));
      Store(k, empty);
      do {
        Store(k, Concat(k.value, x));
        Store(w, Concat(k.value, y));
        Store(n, Length(k.value));
        Store(t, w.value);
      } while (Compare(n.value, hundred) == kLess);
      Store(n, Length(j.value));
    } while (Compare(n.value, hundred) == kLess);
    Store(n, Length(i.value));
  } while (Compare(n.value, hundred) == kLess);
  Store(n, Length(t.value));
  printf("%.*s\n", n.value.len, reinterpret_cast<const char*>(n.value.ch));
  return 0;
}
