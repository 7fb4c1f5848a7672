// LZH archives with level-0 headers and the stored method -lh0-: the
// form in which the distribution is packed. Every member is kept as it is
// (no compression), with its DOS date, time and attribute and a CRC-16 of
// its bytes, so any LZH reader can unpack it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct LzhMember {
  std::string name;           // a plain 8.3 name, no directory
  std::vector<uint8_t> data;  // the member's bytes
  uint16_t dosTime = 0;       // hours << 11 | minutes << 5 | seconds / 2
  uint16_t dosDate = 0;       // (year - 1980) << 9 | month << 5 | day
  uint8_t attributes = 0x20;  // DOS attribute byte (archive)
};

// CRC-16 as LZH archives carry it (polynomial 8005h, bits reflected,
// starting at 0).
uint16_t LzhCrc16(const uint8_t* data, size_t size, uint16_t crc = 0);

// DOS date and time words of a Unix time, in UTC so that the same input
// gives the same archive everywhere.
void LzhDosDateTime(int64_t unixSeconds, uint16_t* dosDate, uint16_t* dosTime);

// True when `name` may be a member's name: 1 to 12 characters, none of them
// a control character, '/', '\\' or ':', and not "." or "..". Unpacking
// refuses every other name, so an archive can't write outside its folder.
bool LzhNameIsSafe(const std::string& name);

// The archive bytes: one header and the bytes of each member, then the
// end mark (a zero byte). False (with a reason) when a member can't be
// stored: an unsafe name, or a member of 4 GiB or more.
bool LzhWrite(const std::vector<LzhMember>& members, std::vector<uint8_t>* archive,
              std::string* error);

// Reads an archive written as above (any level-0 -lh0- archive). Checks
// every header checksum, name and CRC; false with a reason on the first
// fault.
bool LzhRead(const uint8_t* archive, size_t size, std::vector<LzhMember>* members,
             std::string* error);
