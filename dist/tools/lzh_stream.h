// Reading LZH archives, held in memory or read from a file a piece at a
// time, without ever holding a member whole: a member's header is read
// where it stands in the archive, and its bytes are unpacked through the
// method's window (by the remover's unpacker, remover/lzh_unpack.h) and
// handed out in runs as they come, to be written to a file or summed. No
// C++ library and no exceptions, so that the small shipped programs (the
// DOS self-extractor among them, whose data shares 64 KiB) can use it as
// well as the build tools.
#pragma once
#include <stddef.h>
#include <stdint.h>

// CRC-16 as LZH archives carry it (polynomial 8005h, bits reflected,
// starting at 0).
uint16_t LzhCrc16(const uint8_t* data, size_t size, uint16_t crc = 0);

// The most bytes a member may declare; larger members are refused before
// any of their bytes are unpacked. Far above any product file, far below
// what would fill a disk by accident.
constexpr uint32_t kLzhLargestMember = 64u << 20;

// What is wrong with an archive. The faults from kMemberTooLarge on concern
// one member, whose name the entry then holds.
enum class LzhFault : uint8_t {
  kNone,
  kNoEndMark,
  kDamagedHeader,
  kLevel,
  kMethod,
  kHeaderCrc,
  kNoHeaderCrc,
  kNoName,
  kInDirectory,
  kMemberTooLarge,
  kMemberCutShort,
  kMemberDamaged,
  kMemberCrc,
};
// A phrase for the fault; for a member fault it follows "member NAME ".
const char* LzhFaultText(LzhFault fault);
inline bool LzhFaultNamesMember(LzhFault fault) { return fault >= LzhFault::kMemberTooLarge; }

// The longest header taken: far more than a name of 255 bytes and every
// extension a writer adds, and small enough for a 16-bit program to hold.
constexpr uint32_t kLzhLargestHeader = 2048;

// Where an archive's bytes are: `count` bytes from offset `at` into
// `into`, all of them, or false. `size` is where the archive ends.
struct LzhBytes {
  bool (*read)(const void* context, uint32_t at, uint8_t* into, uint32_t count);
  const void* context;
  uint32_t size;
};
// An archive held in memory (one larger than 4 GiB is read as its first
// 4 GiB, which lack the end mark).
LzhBytes LzhBytesInMemory(const uint8_t* archive, size_t size);

// One member as its level-2 header describes it.
struct LzhEntry {
  char name[256];  // as stored, NUL-ended (a stored NUL shows in nameLength)
  size_t nameLength;
  bool stored;  // -lh0-: the bytes as they are; otherwise -lh5-
  uint32_t packedSize;
  uint32_t originalSize;
  uint32_t unixTime;
  uint16_t mode;     // Unix mode, 0 when the header has none
  uint16_t crc;      // of the unpacked bytes
  LzhBytes archive;  // where the packed bytes are
  uint32_t packedAt;
};

enum class LzhStep : uint8_t { kMember, kEnd, kDamaged };
// Reads the header at offset *at of the archive and checks it: its size
// (at most kLzhLargestHeader), level, method and CRC, the name, a member
// size within kLzhLargestMember, and packed bytes inside the archive.
// kMember: *entry is the member and *at lies past its packed bytes. kEnd:
// the end mark. kDamaged: *fault says why (a read that fails counts as
// the archive ending there).
LzhStep LzhNextEntry(const LzhBytes& archive, uint32_t* at, LzhEntry* entry, LzhFault* fault);

// Receives the unpacked bytes, in order, in runs of at most the window's
// size. False: nothing more is handed to it, and the unpacking fails.
typedef bool (*LzhSink)(void* context, const uint8_t* bytes, size_t count);

// Unpacks `packedSize` bytes of -lh5- into exactly `originalSize` bytes,
// handed to the sink. False when the packed bytes are damaged (a code that
// no tree holds, a match reaching before the start or past the end, bits
// missing) or the sink said stop.
bool Lh5DecodeTo(const uint8_t* packed, size_t packedSize, uint64_t originalSize, LzhSink sink,
                 void* context);

// Unpacks the member through the sink and checks its CRC at the end:
// kNone, kMemberDamaged (also when the sink said stop) or kMemberCrc. The
// sink has seen every byte before the CRC is known: a writer keeps them
// somewhere it can take back.
LzhFault LzhUnpackEntry(const LzhEntry& entry, LzhSink sink, void* context);
