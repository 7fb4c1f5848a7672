// Sequential reads from the program's own file through a buffer, never
// past a limit (the start of the trailer). On the host the buffer takes a
// whole program, so the loader reads it in one go; the DOS model, whose
// data segment is small, reads it a sector at a time.
#pragma once
#include <stdint.h>

struct OwnFileReader {
  int handle;
  uint32_t limit;        // no byte at or after this offset is handed out
  uint32_t bufferStart;  // file offset of buffer[0]
  uint32_t bufferLength;
  uint8_t* buffer;       // the reader's room (one for the program's run)
  uint32_t capacity;
  // The bytes at hand: from the next one to hand out up to the end of what
  // the buffer holds before the limit (next <= end always).
  const uint8_t* next;
  const uint8_t* end;
};

// Makes the readers started from now on hand out pieces from at most
// `bytes` of the room (0: all of it), as the DOS model's small room does,
// so that tests see records straddle its refills on the host too.
void ReaderLimitRoom(uint32_t bytes);

// Starts reading at `position` (the file is positioned there already;
// `position` is at most `limit`).
void ReaderStart(OwnFileReader* r, int handle, uint32_t position, uint32_t limit);
// Reads the last bytes of the file, as many as the room takes, so that the
// trailer and, behind it, a small program come in one read; sets *size to
// the file's length. False when the seek or the read fails.
bool ReaderStartAtEnd(OwnFileReader* r, int handle, uint32_t* size);
// The 4 bytes that end the file, after ReaderStartAtEnd.
const uint8_t* ReaderLastFour(const OwnFileReader* r);
// Goes on reading at `position` (at most `limit`), from the bytes at hand
// when they hold it, else from the file positioned there. False when the
// seek fails.
bool ReaderMoveTo(OwnFileReader* r, uint32_t position, uint32_t limit);

// The file offset of the next byte to hand out.
inline uint32_t ReaderPosition(const OwnFileReader* r) {
  return r->bufferStart + static_cast<uint32_t>(r->next - r->buffer);
}

// How many bytes lie at hand, and where: a caller may go over them in
// place and then ReaderSkip those it used (at most `*count`).
inline const uint8_t* ReaderAtHand(const OwnFileReader* r, uint32_t* count) {
  *count = static_cast<uint32_t>(r->end - r->next);
  return r->next;
}
inline void ReaderSkip(OwnFileReader* r, uint32_t n) { r->next += n; }

// The slow ways of ReaderPeek and ReaderTake, for bytes not all at hand.
const uint8_t* ReaderPeekGathered(OwnFileReader* r, uint32_t n);
const uint8_t* ReaderTakeGathered(OwnFileReader* r, uint32_t n);

// The next n bytes (n at most the room: 512 on DOS), where they lie in the
// reader's buffer, valid until the next call; nullptr, with nothing more
// read, when they would pass the limit or the file fails. Bytes at hand
// are handed out inline; the others are gathered into the buffer first.
[[gnu::always_inline]] inline const uint8_t* ReaderPeek(OwnFileReader* r, uint32_t n) {
  if (n <= static_cast<uint32_t>(r->end - r->next)) return r->next;
  return ReaderPeekGathered(r, n);
}
[[gnu::always_inline]] inline const uint8_t* ReaderTake(OwnFileReader* r, uint32_t n) {
  if (n <= static_cast<uint32_t>(r->end - r->next)) {
    const uint8_t* p = r->next;
    r->next += n;
    return p;
  }
  return ReaderTakeGathered(r, n);
}
// Reads n bytes into out (out may be nullptr to skip them). False, with
// nothing more read, when they would pass the limit or the file fails.
bool ReaderRead(OwnFileReader* r, uint8_t* out, uint32_t n);
