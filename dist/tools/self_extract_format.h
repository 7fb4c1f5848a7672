// The self-extracting program: the extractor's own executable, then an LZH
// archive, then an 8-byte trailer: the mark "VSFX" and the offset of the
// archive in the file (4 bytes, low byte first).
#pragma once
#include <stdint.h>

constexpr char kSelfExtractMark[4] = {'V', 'S', 'F', 'X'};
constexpr uint32_t kSelfExtractTrailerSize = 8;
