#include "compiler/source_input.h"

#include <string.h>

#include "compiler/text_encoding.h"
#include "platform/platform.h"

static constexpr uint8_t kCtrlZ = 26;

void SourceFromMemory(SourceInput& in, const uint8_t* bytes, uint32_t size) {
  in.handle = -1;
  in.memory = bytes;
  in.memorySize = size;
  in.memoryPos = 0;
  in.blockLen = in.blockPos = 0;
  in.atEnd = false;
  in.readFailed = false;
  in.utf8 = bytes != nullptr && IsUtf8BeyondAscii(bytes, size);
  in.lineMissing = 0;
  in.missingAt = 0;
  in.lineLength = 0;
  in.rawLine.clear();
}

// Reads the whole file once, block by block, to tell its encoding, then
// goes back to its first byte.
static void DetectEncoding(SourceInput& in) {
  Utf8Scan scan;
  for (;;) {
    uint32_t got = 0;
    if (PlatRead(in.handle, in.block, sizeof in.block, &got) != 0 || got == 0) break;
    Utf8ScanBlock(scan, in.block, got);
  }
  in.utf8 = Utf8ScanBeyondAscii(scan);
  SourceRewind(in);
}

void SourceFromFile(SourceInput& in, int handle) {
  SourceFromMemory(in, nullptr, 0);
  in.handle = handle;
  DetectEncoding(in);
}

bool SourceRewind(SourceInput& in) {
  in.blockLen = in.blockPos = 0;
  in.memoryPos = 0;
  in.atEnd = false;
  if (in.handle < 0) return true;
  uint32_t pos = 0;
  if (PlatSeek(in.handle, 0, kSeekStart, &pos) != 0) {
    in.readFailed = true;
    in.atEnd = true;
    return false;
  }
  return true;
}

// Makes sure a byte is waiting in the block; false at the end of the input.
static bool Fill(SourceInput& in) {
  if (in.blockPos < in.blockLen) return true;
  if (in.atEnd) return false;
  uint32_t got = 0;
  if (in.handle >= 0) {
    if (PlatRead(in.handle, in.block, sizeof in.block, &got) != 0) {
      in.readFailed = true;
      got = 0;
    }
  } else {
    got = in.memorySize - in.memoryPos;
    if (got > sizeof in.block) got = sizeof in.block;
    if (got > 0) memcpy(in.block, in.memory + in.memoryPos, got);
    in.memoryPos += got;
  }
  in.blockLen = got;
  in.blockPos = 0;
  if (got == 0) in.atEnd = true;
  return got > 0;
}

bool SourceAtEnd(SourceInput& in) {
  if (!Fill(in)) return true;
  if (in.block[in.blockPos] == kCtrlZ) {
    in.atEnd = true;
    in.blockPos = in.blockLen;
    return true;
  }
  return false;
}

// The bytes of the next physical line, at most `keep` of them; returns how
// many the line had.
static uint32_t ReadRawLine(SourceInput& in, ByteText& line, size_t keep) {
  line.clear();
  uint32_t total = 0;
  while (Fill(in)) {
    uint8_t c = in.block[in.blockPos];
    if (c == kCtrlZ) return total;  // left in place: the text ends there
    in.blockPos++;
    if (c == '\n') return total;
    if (c == '\r') {
      if (Fill(in) && in.block[in.blockPos] == '\n') in.blockPos++;
      return total;
    }
    if (total < UINT32_MAX) total++;
    if (line.size() < keep) line.push_back(static_cast<char>(c));
  }
  return total;
}

void SourceReadLine(SourceInput& in, ByteText& line) {
  in.lineMissing = 0;
  in.missingAt = 0;
  if (!in.utf8) {
    in.lineLength = ReadRawLine(in, line, kMaxLineLength);
    return;
  }
  // A character takes up to four bytes; the 255 kept are characters.
  uint32_t bytes = ReadRawLine(in, in.rawLine, 4 * kMaxLineLength);
  size_t at = 0;
  line = Cp437FromUtf8(in.rawLine, &in.lineMissing, &at);
  in.missingAt = static_cast<uint32_t>(at);
  in.lineLength = static_cast<uint32_t>(line.size());
  if (bytes > in.rawLine.size()) in.lineLength = bytes;  // more than 1020 bytes: far too long
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
}
