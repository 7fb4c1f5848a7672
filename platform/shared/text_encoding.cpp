// Code page 437 and UTF-8 at the host's edges, for the programs' own use
// (the table is glyph_table's).
#include "platform/host/glyph_table.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

int PlatUtf8OfCp437(uint8_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  return GlyphUtf8(c, out);
}

int PlatCp437OfUnicode(uint32_t cp) { return Cp437FromUnicode(cp); }
