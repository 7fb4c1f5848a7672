// Host text to code page 437: the conversion at the edge where the host
// hands the program text (its arguments).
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

}  // namespace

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
