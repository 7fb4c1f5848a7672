// The number syntax shared by the compiler and the runtime: leading blanks
// (code 32 only), an optional sign, then decimal digits or '$' and hex
// digits, and nothing after. Decimal magnitudes above 2147483647 do not read;
// hex takes up to 32 significant bits as a two's-complement pattern.
#pragma once
#include <stdint.h>

// True when the n bytes at s read as a number; *out then holds it.
bool ReadNumber(const uint8_t* s, int n, int32_t* out);

// ReadNumber where the bytes are 1 to 9 plain digits, which is most of the
// numbers a program compares: those cannot pass the decimal limit, so they
// are read without the rule's checks. Any other text reads by ReadNumber.
inline bool ReadNumberQuick(const uint8_t* s, int n, int32_t* out) {
  if (n > 0 && n <= 9) {
    uint32_t v = 0;
    int k = 0;
    for (; k < n; k++) {
      uint32_t d = static_cast<uint32_t>(s[k]) - '0';
      if (d > 9) break;
      v = v * 10 + d;
    }
    if (k == n) {
      *out = static_cast<int32_t>(v);
      return true;
    }
  }
  return ReadNumber(s, n, out);
}
