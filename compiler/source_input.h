// The source text, read in blocks from a platform file or from memory, one
// physical line at a time, and rewound for the second pass.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

inline constexpr int kMaxLineLength = 255;

// Both tell the source's encoding first: valid UTF-8 beyond ASCII is read as
// UTF-8 and converted to code page 437 line by line; anything else is taken
// byte for byte.
void SourceFromMemory(SourceInput& in, const uint8_t* bytes, uint32_t size);
void SourceFromFile(SourceInput& in, int handle);
// Back to the first byte. False when the file could not be rewound.
bool SourceRewind(SourceInput& in);
// True when no further line follows: no further byte, or the next byte is
// Ctrl-Z, which ends the text.
bool SourceAtEnd(SourceInput& in);
// The next physical line without its line end, cut to 255 characters (the
// rest of the line is skipped). A line ends at a carriage return (with one
// line feed right after it), at a line feed on its own, at Ctrl-Z (which
// ends the text) or at the end of the file. A UTF-8 line is converted; a
// character without a code page 437 form becomes '?' and is noted in
// `lineMissing`.
void SourceReadLine(SourceInput& in, ByteText& line);
