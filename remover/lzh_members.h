// The member headers of an LZH archive, of levels 0, 1 and 2, read from a
// file through a small buffer. A header is read within its own length: the
// extension headers of a level-2 header must end inside the size that the
// header gives for itself, those of a level-1 header inside the member's
// skip size and within 64 KiB, whatever the chain of their sizes says.
#pragma once
#include <stdint.h>

// Random access to the bytes of a file: up to `count` bytes from `at` into
// `buffer`, how many in *got (fewer only at the end). False on an error.
struct LzhFile {
  bool (*readAt)(void* context, uint32_t at, uint8_t* buffer, uint32_t count, uint32_t* got);
  void* context;
  uint32_t end;  // where the archive ends in the file
};

struct LzhMemberHeader {
  char method[6];  // "-lh5-" and a NUL
  char name[256];  // the file name, NUL-ended
  bool inFolder;   // a folder name is given: the member is no plain file
  uint32_t packedSize;
  uint32_t originalSize;
  uint16_t crc;     // CRC-16 of the unpacked bytes, as the header records it
  uint32_t dataAt;  // where the packed bytes begin
  uint32_t next;    // where the next header begins
};

// An archive being read: its file and the block of it last read.
struct LzhArchive {
  LzhFile file;
  uint32_t bufferAt;
  uint32_t bufferLength;
  uint8_t buffer[4096];
};

void LzhBegin(LzhArchive* archive, const LzhFile& file);

enum LzhHeaderResult { kLzhDamaged = -1, kLzhEnd = 0, kLzhMember = 1 };

// Reads the header at `at`: a member, the end mark (a zero byte), or
// damaged (cut short, a length that does not add up, a wrong checksum, a
// level other than 0 to 2, a member reaching past the archive's end).
LzhHeaderResult LzhReadHeader(LzhArchive* archive, uint32_t at, LzhMemberHeader* m);
