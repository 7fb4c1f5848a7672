// LZH archives as the distribution is packed: level-2 headers written by
// a Unix system (OS id 'U'), each carrying the member's name in its own
// case, its Unix mode and time, and a CRC-16 of the header and of the
// member's bytes. Members are packed with -lh5-, or kept as they are
// (-lh0-) when packing would not make them smaller, so any LZH unpacker
// reads the archive and gives back runnable programs under their names.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "dist/tools/lzh_stream.h"

struct LzhMember {
  std::string name;           // a plain 8.3 name, no directory
  std::vector<uint8_t> data;  // the member's bytes
  int64_t unixTime = 0;       // modification time, seconds since 1970 (UTC)
  uint16_t mode = 0100644;    // Unix mode: a regular file and its permissions
};

// True when `name` may be a member's name: 1 to 12 characters, none of them
// a control character, '/', '\\' or ':', and not "." or "..". Unpacking
// refuses every other name, so an archive can't write outside its folder.
bool LzhNameIsSafe(const std::string& name);

// The archive bytes: one header and the packed bytes of each member, then
// the end mark (a zero byte). False (with a reason) when a member can't be
// stored: an unsafe name, or a member larger than kLzhLargestMember.
bool LzhWrite(const std::vector<LzhMember>& members, std::vector<uint8_t>* archive,
              std::string* error);

// Reads an archive of level-2 headers with members packed by -lh0- or
// -lh5-. Checks every header's size and CRC, every name and the CRC of
// every member's bytes; false with a reason on the first fault, before any
// member is handed out.
bool LzhRead(const uint8_t* archive, size_t size, std::vector<LzhMember>* members,
             std::string* error);
