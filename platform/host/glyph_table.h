// The glyphs of code page 437: the Unicode character a PC text screen shows
// for every byte, and the way back from a typed Unicode character.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The Unicode code point shown for a code page 437 byte (0 shows as a blank,
// 1-31 and 127 as the PC's pictures).
uint16_t GlyphOf(uint8_t c);

// Writes the UTF-8 form of the glyph of c into out (at least 3 bytes) and
// returns its length.
int GlyphUtf8(uint8_t c, char* out);

// The code page 437 byte for a Unicode code point, or -1 when it has none.
// Control codes 0-31 map to themselves; the pictures map to 1-31 and 127;
// U+03B2 and U+03BC are taken as the look-alikes E1h and E6h.
int Cp437FromUnicode(uint32_t cp);
