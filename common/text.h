// Text: the one value type of the system. A length byte and 0 to 255
// characters of code page 437. Every store cuts silently at the room it has.
#pragma once
#include <stdint.h>

struct Text {
  uint8_t len;
  uint8_t ch[255];
};

// Text set from bytes, cut to 255 (and to `limit` when it is smaller).
void TextSet(Text* t, const uint8_t* s, int n);
void TextSetC(Text* t, const char* s);  // from a NUL-ended string
void TextClear(Text* t);
// Appends bytes, cutting at 255.
void TextAppend(Text* t, const uint8_t* s, int n);
void TextAppendC(Text* t, const char* s);
void TextAppendText(Text* t, const Text* u);
void TextAppendChar(Text* t, uint8_t c);
// Cuts to at most n characters.
void TextCut(Text* t, int n);
bool TextEquals(const Text* a, const Text* b);
bool TextEqualsC(const Text* a, const char* s);
// Writes the text NUL-ended into buf (cut to size-1).
void TextToC(const Text* t, char* buf, int size);
// Appends a signed decimal number without padding.
void TextAppendInt(Text* t, int32_t v);
// Index of the first occurrence of c, or -1.
int TextFind(const Text* t, uint8_t c);
