/*
 * Reads the text in one pass, building the magnitude unsigned and applying the sign last; *out is
 * written only on success.
 */
#include "common/number_syntax.h"

static int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadNumber(const uint8_t* s, int n, int32_t* out) {
  int i = 0;
  while (i < n && s[i] == ' ') i++;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    i++;
  }
  if (i >= n) return false;
  uint32_t value = 0;
  if (s[i] == '$') {
    i++;
    if (i >= n) return false;
    int significant = 0;  // hex digits after the leading zeros
    for (; i < n; i++) {
      int d = HexDigit(s[i]);
      if (d < 0) return false;
      // Leading zeros do not count, so $000000001 reads as 1, while a ninth significant digit
      // would push bits out of the 32.
      if (significant > 0 || d != 0) significant++;
      if (significant > 8) return false;
      value = (value << 4) | static_cast<uint32_t>(d);
    }
  } else {
    for (; i < n; i++) {
      if (s[i] < '0' || s[i] > '9') return false;
      uint64_t next = static_cast<uint64_t>(value) * 10 + static_cast<uint64_t>(s[i] - '0');
      // The limit applies before the sign, so -2147483648 is refused although -$80000000 reads as
      // that value.
      if (next > 2147483647u) return false;
      value = static_cast<uint32_t>(next);
    }
  }
  if (negative) value = 0u - value;
  *out = static_cast<int32_t>(value);
  return true;
}
