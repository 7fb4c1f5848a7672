// The number syntax shared by the compiler and the runtime: leading blanks
// (code 32 only), an optional sign, then decimal digits or '$' and hex
// digits, and nothing after. Decimal magnitudes above 2147483647 do not read;
// hex takes up to 32 significant bits as a two's-complement pattern.
#pragma once
#include <stdint.h>

// True when the n bytes at s read as a number; *out then holds it.
bool ReadNumber(const uint8_t* s, int n, int32_t* out);
