// Sequential reads from the program's own file through a buffer, never
// past a limit (the start of the trailer). On the host the buffer takes a
// whole program, so the loader reads it in one go; the DOS model, whose
// data segment is small, reads it a sector at a time.
#pragma once
#include <stdint.h>

struct OwnFileReader {
  int handle;
  uint32_t position;  // file offset of the next byte to hand out
  uint32_t limit;     // no byte at or after this offset is handed out
  uint32_t bufferStart;
  uint32_t bufferLength;
  uint8_t* buffer;    // the reader's room (one for the program's run)
  uint32_t capacity;
};

// Starts reading at `position` (the file is positioned there already).
void ReaderStart(OwnFileReader* r, int handle, uint32_t position, uint32_t limit);
// Reads the last bytes of the file, as many as the room takes, so that the
// trailer and, behind it, a small program come in one read; sets *size to
// the file's length. False when the seek or the read fails.
bool ReaderStartAtEnd(OwnFileReader* r, int handle, uint32_t* size);
// The 4 bytes that end the file, after ReaderStartAtEnd.
const uint8_t* ReaderLastFour(const OwnFileReader* r);
// Goes on reading at `position`, from the bytes at hand when they hold it,
// else from the file positioned there. False when the seek fails.
bool ReaderMoveTo(OwnFileReader* r, uint32_t position, uint32_t limit);
// The next n bytes (n at most the room: 512 on DOS), where they lie in the
// reader's buffer, valid until the next call; nullptr, with nothing more
// read, when they would pass the limit or the file fails. The loader takes
// its records from here without copying them.
const uint8_t* ReaderTake(OwnFileReader* r, uint32_t n);
// The same bytes, left to be taken next.
const uint8_t* ReaderPeek(OwnFileReader* r, uint32_t n);
// Reads n bytes into out (out may be nullptr to skip them). False, with
// nothing more read, when they would pass the limit or the file fails.
bool ReaderRead(OwnFileReader* r, uint8_t* out, uint32_t n);
