// The store on DOS: one memory block from DOS (function 48h), taken when
// the store is first asked for room. The model has given back all memory
// beyond its data segment at start, so the block lies right above the
// program and can usually grow in place (function 4Ah); when it cannot, a
// larger block is taken elsewhere, the bytes are copied across and the old
// block is freed. An offset is split into a segment (the block's plus
// offset / 16) and an offset of at most 15 within it, and a copy is cut
// where it would run past that segment's end.
#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

namespace {

uint16_t g_storeSegment;     // 0 until DOS gives the block
uint16_t g_storeParagraphs;  // the block's size, zero beyond g_storeHeld
uint32_t g_storeHeld;        // bytes the callers asked for

// DOS gives at most FFFFh paragraphs; the rounding keeps the number of
// calls (and of moves) down while a table grows a record at a time.
constexpr uint32_t kMaxParagraphs = 0xFFFF;
constexpr uint32_t kStepParagraphs = 256;  // 4 KiB

void ZeroParagraphs(uint16_t segment, uint32_t from, uint32_t to) {
  while (from < to) {
    uint32_t n = to - from > 0x800 ? 0x800 : to - from;  // 32 KiB at a time
    FarFill16(static_cast<uint16_t>(segment + from), 0, 0, static_cast<uint16_t>(n * 8));
    from += n;
  }
}

// Copies the paragraphs of the old block into the new one, through the
// data segment.
void CopyParagraphs(uint16_t to, uint16_t from, uint32_t paragraphs) {
  uint8_t buffer[512];
  for (uint32_t p = 0; p < paragraphs; p += sizeof buffer / 16) {
    uint32_t n = paragraphs - p > sizeof buffer / 16 ? sizeof buffer / 16 : paragraphs - p;
    FarGet(buffer, static_cast<uint16_t>(from + p), 0, static_cast<uint16_t>(n * 16));
    FarPut(static_cast<uint16_t>(to + p), 0, buffer, static_cast<uint16_t>(n * 16));
  }
}

bool Resize(uint32_t paragraphs) {
  DosRegs r = DosRegsFor(0x4A00);
  r.es = g_storeSegment;
  r.bx = paragraphs;
  return DosCall(&r) == 0;
}

// A new block of `paragraphs`; 0 when DOS has none.
uint16_t Take(uint32_t paragraphs) {
  DosRegs r = DosRegsFor(0x4800);
  r.bx = paragraphs;
  return DosCall(&r) == 0 ? static_cast<uint16_t>(r.ax) : 0;
}

bool Grow(uint32_t paragraphs) {
  if (g_storeSegment == 0) {
    uint16_t segment = Take(paragraphs);
    if (segment == 0) return false;
    g_storeSegment = segment;
    ZeroParagraphs(segment, 0, paragraphs);
  } else if (Resize(paragraphs)) {
    ZeroParagraphs(g_storeSegment, g_storeParagraphs, paragraphs);
  } else {
    uint16_t segment = Take(paragraphs);
    if (segment == 0) return false;
    CopyParagraphs(segment, g_storeSegment, g_storeParagraphs);
    ZeroParagraphs(segment, g_storeParagraphs, paragraphs);
    DosRegs r = DosRegsFor(0x4900);
    r.es = g_storeSegment;
    DosCall(&r);
    g_storeSegment = segment;
  }
  g_storeParagraphs = static_cast<uint16_t>(paragraphs);
  return true;
}

// The part of a copy of `count` bytes at `offset` that lies in the store.
uint16_t Inside(uint32_t offset, uint16_t count) {
  if (offset >= g_storeHeld) return 0;
  uint32_t left = g_storeHeld - offset;
  return left < count ? static_cast<uint16_t>(left) : count;
}

}  // namespace

uint16_t DosStoreParagraphs() { return g_storeParagraphs; }

bool PlatStoreReserve(uint32_t bytes) {
  if (bytes <= g_storeHeld) return true;
  if (bytes > kMaxParagraphs * 16u) return false;
  uint32_t need = (bytes + 15u) / 16u;
  if (need > g_storeParagraphs) {
    uint32_t rounded = (need + kStepParagraphs - 1) / kStepParagraphs * kStepParagraphs;
    if (rounded > kMaxParagraphs) rounded = kMaxParagraphs;
    if (!Grow(rounded) && (rounded == need || !Grow(need))) return false;
  }
  g_storeHeld = bytes;
  return true;
}

// Copies the `inside` bytes at `offset` out of the store into `out`, or
// into it from `in` when `out` is null, in pieces that never run past the
// end of a segment.
static void CopyPieces(uint32_t offset, uint8_t* out, const uint8_t* in, uint16_t inside) {
  for (uint16_t done = 0; done < inside;) {
    uint32_t at = offset + done;
    uint16_t within = static_cast<uint16_t>(at & 15u);
    uint32_t room = 0x10000u - within;
    uint32_t left = static_cast<uint32_t>(inside - done);
    uint16_t n = static_cast<uint16_t>(left < room ? left : room);
    uint16_t segment = static_cast<uint16_t>(g_storeSegment + (at >> 4));
    if (out != nullptr)
      FarGet(out + done, segment, within, n);
    else
      FarPut(segment, within, in + done, n);
    done = static_cast<uint16_t>(done + n);
  }
}

void PlatStoreRead(uint32_t offset, void* out, uint16_t count) {
  uint8_t* to = static_cast<uint8_t*>(out);
  uint16_t inside = Inside(offset, count);
  CopyPieces(offset, to, nullptr, inside);
  for (uint16_t i = inside; i < count; i++) to[i] = 0;
}

void PlatStoreWrite(uint32_t offset, const void* in, uint16_t count) {
  CopyPieces(offset, nullptr, static_cast<const uint8_t*>(in), Inside(offset, count));
}
