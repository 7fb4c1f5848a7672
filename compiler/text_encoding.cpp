/*
 * Tells whether a text is UTF-8 and converts between UTF-8 and code page 437. Both the
 * whole-buffer test and the block scan rest on Decode, so they accept the same sequences; the scan
 * carries a cut character from one block to the next in its Utf8Scan. The scan's answer counts
 * only after the last block, because a character may still be pending before that.
 */
#include "compiler/text_encoding.h"

#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// The length of the UTF-8 sequence at p (at most `left` bytes) and its code
// point; 0 when the bytes there are no valid sequence.
int Decode(const uint8_t* p, uint32_t left, uint32_t* cp) {
  uint8_t b = p[0];
  int n = b < 0x80             ? 1
          : (b & 0xE0) == 0xC0 ? 2
          : (b & 0xF0) == 0xE0 ? 3
          : (b & 0xF8) == 0xF0 ? 4
                               : 0;
  // Stray continuation bytes and first bytes from 0xF8 up have no length. The byte at p is read
  // before `left` is looked at, so callers must have at least one byte.
  if (n == 0 || static_cast<uint32_t>(n) > left) return 0;
  uint32_t v = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (int i = 1; i < n; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3Fu);
  }
  // The least code point that needs each length. The bytes C0 AF give 0x2F, which is below 0x80
  // for two bytes, so this overlong form is refused.
  static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

}  // namespace

bool IsUtf8BeyondAscii(const uint8_t* bytes, uint32_t size) {
  bool beyond = false;
  for (uint32_t i = 0; i < size;) {
    uint32_t cp = 0;
    int n = Decode(bytes + i, size - i, &cp);
    if (n == 0) return false;
    beyond = beyond || n > 1;
    i += static_cast<uint32_t>(n);
  }
  return beyond;
}

// The bytes a sequence with this first byte takes (0: none begins so).
static uint32_t SequenceLength(uint8_t b) {
  return b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
}

void Utf8ScanBlock(Utf8Scan& scan, const uint8_t* bytes, uint32_t size) {
  uint32_t i = 0;
  // A character cut at the last block's end, finished with this one's bytes.
  while (scan.valid && scan.pendingCount > 0 && i < size) {
    scan.pending[scan.pendingCount++] = bytes[i++];
    uint32_t cp = 0;
    int n = Decode(scan.pending, scan.pendingCount, &cp);
    if (n > 0) {
      // Only a sequence of two or more bytes is ever left pending, so finishing one proves a
      // character beyond ASCII.
      scan.beyond = true;
      scan.pendingCount = 0;
    } else if (scan.pendingCount >= SequenceLength(scan.pending[0])) {
      scan.valid = false;
    }
  }
  while (scan.valid && i < size) {
    uint32_t cp = 0;
    int n = Decode(bytes + i, size - i, &cp);
    if (n > 0) {
      scan.beyond = scan.beyond || n > 1;
      i += static_cast<uint32_t>(n);
      continue;
    }
    uint32_t left = size - i;
    // With all its bytes present the sequence is wrong; with fewer it may only be cut. E2 82 at a
    // block's end has two of three bytes and waits, and AC from the next block completes U+20AC.
    if (left >= SequenceLength(bytes[i]) || left >= 4) {
      scan.valid = false;
      break;
    }
    for (uint32_t k = 0; k < left; k++) scan.pending[k] = bytes[i + k];
    scan.pendingCount = left;
    i = size;
  }
}

bool Utf8ScanBeyondAscii(const Utf8Scan& scan) {
  // A text that ends inside a character still has bytes pending and is not UTF-8.
  return scan.valid && scan.beyond && scan.pendingCount == 0;
}

ByteText Cp437FromUtf8(const ByteText& line, uint32_t* missing, size_t* missingAt) {
  *missing = 0;
  ByteText out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(line.data());
  uint32_t size = static_cast<uint32_t>(line.size());
  for (uint32_t i = 0; i < size;) {
    uint32_t cp = 0;
    int n = Decode(p + i, size - i, &cp);
    if (n == 0) {  // a line cut inside a character: its bytes as they are
      out.push_back(static_cast<char>(p[i++]));
      continue;
    }
    i += static_cast<uint32_t>(n);
    int c = n == 1 ? static_cast<int>(cp) : PlatCp437OfUnicode(cp);
    if (c < 0) {
      // Zero can stand for "none missing" because code point 0 is ASCII and always converts. The
      // index is taken before the '?' is added, so it points at that '?'.
      if (*missing == 0) {
        *missing = cp;
        if (missingAt != nullptr) *missingAt = out.size();
      }
      c = '?';
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

ByteText Utf8FromCp437(const ByteText& text) {
  ByteText out;
  out.reserve(text.size());
  // Not zero-terminated: the length that PlatUtf8OfCp437 returns says how many bytes to append.
  char utf[4];
  for (char c : text) {
    if (static_cast<uint8_t>(c) < 0x80) {
      out.push_back(c);
      continue;
    }
    out.append(utf, static_cast<size_t>(PlatUtf8OfCp437(static_cast<uint8_t>(c), utf)));
  }
  return out;
}

ByteText CodePointName(uint32_t cp) {
  static const char kHex[] = "0123456789ABCDEF";
  ByteText digits;
  // Digits are put in front from the lowest up, with zeros to at least four: 0xE9 gives U+00E9,
  // while 0x1F600 keeps its five.
  for (; cp != 0 || digits.size() < 4; cp >>= 4) digits.insert(0, 1, kHex[cp & 15]);
  return "U+" + digits;
}

ByteText NameToShow(const ByteText& hostName) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hostName.data());
  if (!IsUtf8BeyondAscii(bytes, static_cast<uint32_t>(hostName.size()))) return hostName;
  uint32_t missing = 0;
  ByteText text = Cp437FromUtf8(hostName, &missing);
  // One character without a form rejects the whole conversion, so a name is never shown with a '?'
  // it does not have.
  return missing == 0 ? text : hostName;
}
