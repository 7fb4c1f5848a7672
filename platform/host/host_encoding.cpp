// Text between the host (UTF-8) and the programs (code page 437): the
// program's arguments, file names, environment strings and the names and
// tails handed to children.
#include <string.h>

#include "platform/host/glyph_table.h"
#include "platform/host/host_internal.h"

namespace {

// Decodes one UTF-8 character at s (n bytes left): its code point and
// length, or false when the bytes there are no well-formed UTF-8 (overlong
// forms, surrogates and values past U+10FFFF included).
bool DecodeUtf8(const uint8_t* s, size_t n, uint32_t* cp, size_t* length) {
  uint8_t b = s[0];
  size_t need = 0;
  uint32_t value = 0, least = 0;
  if (b < 0x80) {
    *cp = b;
    *length = 1;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    need = 1, value = b & 0x1Fu, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    need = 2, value = b & 0x0Fu, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    need = 3, value = b & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  if (n < need + 1) return false;
  for (size_t k = 1; k <= need; ++k) {
    if ((s[k] & 0xC0) != 0x80) return false;
    value = (value << 6) | (s[k] & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *cp = value;
  *length = need + 1;
  return true;
}

// The code page 437 byte that stands for the character cp in a host name or
// value: only a byte of 80h or above whose glyph is cp itself, so that the
// byte written back is the same character again. -1 when there is none
// (look-alikes such as U+03B2 and the pictures of the control codes
// included).
int ExactCp437(uint32_t cp) {
  int b = Cp437FromUnicode(cp);
  if (b < 0x80 || GlyphOf(static_cast<uint8_t>(b)) != cp) return -1;
  return b;
}

// The text in code page 437 when every character has an exact byte (n
// bytes of room); false, with nothing promised in out, when one has none.
bool ExactCodes(const char* text, size_t n, char* out, size_t* written) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  *written = 0;
  for (size_t at = 0; at < n;) {
    uint32_t cp = 0;
    size_t length = 0;
    if (!DecodeUtf8(s + at, n - at, &cp, &length)) return false;
    int b = cp < 0x80 ? static_cast<int>(cp) : ExactCp437(cp);
    if (b < 0) return false;
    out[(*written)++] = static_cast<char>(b);
    at += length;
  }
  return true;
}

// Every byte as the UTF-8 of its glyph, 00h-7Fh as they are.
size_t GlyphsAsUtf8(const char* text, size_t n, char* out, size_t room) {
  size_t need = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    char utf8[3];
    int length = 1;
    if (c < 0x80) {
      utf8[0] = static_cast<char>(c);
    } else {
      length = GlyphUtf8(c, utf8);
    }
    if (need + static_cast<size_t>(length) <= room)
      memcpy(out + need, utf8, static_cast<size_t>(length));
    need += static_cast<size_t>(length);
  }
  return need;
}

}  // namespace

bool HostIsUtf8BeyondAscii(const char* text, size_t n) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  bool wide = false;
  for (size_t at = 0; at < n;) {
    uint32_t cp = 0;
    size_t length = 0;
    if (!DecodeUtf8(s + at, n - at, &cp, &length)) return false;
    wide = wide || length > 1;
    at += length;
  }
  return wide;
}

size_t HostTextToDos(const char* text, size_t n, char* out) {
  // Plain ASCII, as nearly every environment string and name is, stays as
  // it is; only a text with other bytes is decoded.
  size_t ascii = 0;
  while (ascii < n && static_cast<uint8_t>(text[ascii]) < 0x80) ++ascii;
  if (ascii == n) {
    memcpy(out, text, n);
    return n;
  }
  size_t length = 0;
  // Converted only when the codes go back to the same bytes: a text that
  // reads as UTF-8 beyond ASCII would go back as it stands.
  if (ExactCodes(text, n, out, &length) && (length == n || !HostIsUtf8BeyondAscii(out, length))) {
    return length;
  }
  memcpy(out, text, n);
  return n;
}

void HostAppendToDos(HostBuffer* out, const char* text, size_t n) {
  size_t start = out->length;
  char* room = HostBufferExtend(out, n);
  if (room == nullptr) return;
  out->length = start + HostTextToDos(text, n, room);
  out->data[out->length] = '\0';
}

size_t HostTextFromDos(const char* text, size_t n, char* out, size_t room) {
  if (!HostIsUtf8BeyondAscii(text, n)) return GlyphsAsUtf8(text, n, out, room);
  if (n <= room) memcpy(out, text, n);
  return n;
}

void HostAppendFromDos(HostBuffer* out, const char* text, size_t n) {
  if (HostIsUtf8BeyondAscii(text, n)) {
    HostBufferAppend(out, text, n);
    return;
  }
  char utf8[3];
  for (size_t i = 0; i < n; ++i) HostBufferAppend(out, utf8, GlyphsAsUtf8(text + i, 1, utf8, 3));
}

size_t HostCp437FromHost(const char* text, size_t n, uint8_t* out, size_t room) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  // First the whole text is checked: converted only when every character
  // has a code page 437 form, otherwise it is kept as its bytes.
  bool convert = true;
  bool wide = false;
  for (size_t at = 0; at < n && convert;) {
    uint32_t cp = 0;
    size_t length = 0;
    convert = DecodeUtf8(s + at, n - at, &cp, &length) && Cp437FromUnicode(cp) >= 0;
    wide = wide || length > 1;
    at += length;
  }
  size_t written = 0;
  if (!convert || !wide) {
    for (; written < n && written < room; ++written) out[written] = s[written];
    return written;
  }
  for (size_t at = 0; at < n && written < room;) {
    uint32_t cp = 0;
    size_t length = 0;
    DecodeUtf8(s + at, n - at, &cp, &length);
    out[written++] = static_cast<uint8_t>(Cp437FromUnicode(cp));
    at += length;
  }
  return written;
}
