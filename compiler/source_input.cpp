#include "compiler/source_input.h"

#include <string.h>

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
}

void SourceFromFile(SourceInput& in, int handle) {
  SourceFromMemory(in, nullptr, 0);
  in.handle = handle;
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

void SourceReadLine(SourceInput& in, std::string& line) {
  line.clear();
  while (Fill(in)) {
    uint8_t c = in.block[in.blockPos];
    if (c == kCtrlZ) return;  // left in place: the text ends there
    in.blockPos++;
    if (c == '\n') return;
    if (c == '\r') {
      if (Fill(in) && in.block[in.blockPos] == '\n') in.blockPos++;
      return;
    }
    if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
  }
}
