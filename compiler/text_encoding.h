// The source's encoding: a source that is valid UTF-8 (and not plain ASCII)
// is read as UTF-8 and converted to code page 437, the compiler's encoding
// inside; any other source is taken as code page 437 bytes as they are.
// What the compiler writes back for people (the listing of a UTF-8 source,
// the Unix face's diagnostics) is UTF-8 again.
#pragma once
#include <stdint.h>

#include "common/byte_text.h"

// Whether the bytes are valid UTF-8 with at least one character beyond ASCII
// (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8BeyondAscii(const uint8_t* bytes, uint32_t size);

// The same judgement of a text read block by block: each block is scanned
// as it comes, a character cut at a block's end is finished with the next.
struct Utf8Scan {
  uint8_t pending[4];
  uint32_t pendingCount = 0;
  bool valid = true;
  bool beyond = false;
};
void Utf8ScanBlock(Utf8Scan& scan, const uint8_t* bytes, uint32_t size);
// After the last block.
bool Utf8ScanBeyondAscii(const Utf8Scan& scan);

// Converts one line of a UTF-8 source to code page 437. A character without
// a code page 437 form becomes '?' and, for the first such character,
// `missing` gets its code point (0 when every character converted) and
// `missingAt` (when given) its index in the converted line.
ByteText Cp437FromUtf8(const ByteText& line, uint32_t* missing,
                          size_t* missingAt = nullptr);

// A code page 437 text as UTF-8.
ByteText Utf8FromCp437(const ByteText& text);

// A host name (a file name as the user gave it, bytes unconverted) as a text
// to show: converted when it is UTF-8 whose every character has a code page
// 437 form, else its bytes.
ByteText NameToShow(const ByteText& hostName);

// "U+20AC": how a character is named in a message.
ByteText CodePointName(uint32_t cp);
