/*
 * Builds and compares length-counted texts in place. Setting from bytes goes through TextSet and
 * appending through TextAppend, which clamp the count before moving anything. Bytes past len are
 * left as they were, so comparisons and copies go by len alone.
 */
#include "common/text.h"

#include <string.h>

void TextClear(Text* t) { t->len = 0; }

void TextSet(Text* t, const uint8_t* s, int n) {
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  // memmove, since s may point into t->ch itself.
  if (n > 0) memmove(t->ch, s, static_cast<size_t>(n));
  t->len = static_cast<uint8_t>(n);
}

void TextSetC(Text* t, const char* s) {
  // Stopping at 255 keeps the cast to int in range however long s is.
  TextSet(t, reinterpret_cast<const uint8_t*>(s), static_cast<int>(strnlen(s, 255)));
}

void TextAppend(Text* t, const uint8_t* s, int n) {
  int room = 255 - t->len;
  if (n > room) n = room;
  if (n <= 0) return;
  memmove(t->ch + t->len, s, static_cast<size_t>(n));
  t->len = static_cast<uint8_t>(t->len + n);
}

void TextAppendC(Text* t, const char* s) {
  TextAppend(t, reinterpret_cast<const uint8_t*>(s), static_cast<int>(strnlen(s, 255)));
}

void TextAppendText(Text* t, const Text* u) { TextAppend(t, u->ch, u->len); }

void TextAppendChar(Text* t, uint8_t c) { TextAppend(t, &c, 1); }

void TextCut(Text* t, int n) {
  if (n < 0) n = 0;
  if (t->len > n) t->len = static_cast<uint8_t>(n);
}

bool TextEquals(const Text* a, const Text* b) {
  return a->len == b->len && memcmp(a->ch, b->ch, a->len) == 0;
}

bool TextEqualsC(const Text* a, const char* s) {
  size_t n = strlen(s);
  return n == a->len && memcmp(a->ch, s, n) == 0;
}

void TextToC(const Text* t, char* buf, int size) {
  if (size <= 0) return;
  // One byte is held back for the NUL; with size 1 only that is written.
  int n = t->len < size - 1 ? t->len : size - 1;
  memcpy(buf, t->ch, static_cast<size_t>(n));
  buf[n] = '\0';
}

void TextAppendInt(Text* t, int32_t v) {
  char digits[12];
  int n = 0;
  // Negated as unsigned, so -2147483648 gives 2147483648 without signed overflow.
  uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // Lowest digit first, so they are appended backwards; 0 still yields one digit.
  do {
    digits[n++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (v < 0) TextAppendChar(t, '-');
  while (n > 0) TextAppendChar(t, static_cast<uint8_t>(digits[--n]));
}

int TextFind(const Text* t, uint8_t c) {
  for (int i = 0; i < t->len; i++)
    if (t->ch[i] == c) return i;
  return -1;
}
