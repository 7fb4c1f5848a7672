// Test support: LZH member headers of levels 0, 1 and 2 made byte by byte,
// with whatever sizes, CRC and packed bytes a test wants, so that a test
// can craft archives that look like the product's and are not.
#pragma once
#include <stdint.h>

#include <string>

namespace lzh_craft {

inline void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// CRC-16 as LZH archives record it (polynomial A001h, reflected, from 0).
inline uint16_t Crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit)
      crc =
          (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

struct Member {
  int level = 2;
  std::string method = "-lh5-";
  std::string name;
  uint32_t originalSize = 0;
  uint16_t crc = 0;
  std::string packed;  // the bytes after the header
  // Extension headers after the name's (level 2) or the base header (level
  // 1): each its type, its data and the size of the next one, the first
  // of size `firstExtension`. A level-2 header counts them in its own size.
  std::string extensions;
  uint32_t firstExtension = 0;
  int64_t packedSizeDelta = 0;  // added to the packed size the header states
};

// One member: its header and its packed bytes.
inline std::string Bytes(const Member& m) {
  std::string h;
  const uint32_t packedSize =
      static_cast<uint32_t>(static_cast<int64_t>(m.packed.size()) + m.packedSizeDelta);
  const uint32_t nameLength = static_cast<uint32_t>(m.name.size());
  if (m.level == 2) {
    Put16(&h, 26 + 3 + nameLength + static_cast<uint32_t>(m.extensions.size()));
    h += m.method;
    Put32(&h, packedSize);
    Put32(&h, m.originalSize);
    Put32(&h, 0x5A000000);  // a time
    h.push_back(0x20);
    h.push_back(2);
    Put16(&h, m.crc);
    h.push_back('U');
    Put16(&h, 3 + nameLength);
    h.push_back(0x01);
    h += m.name;
    Put16(&h, m.firstExtension);
    return h + m.extensions + m.packed;
  }
  // The skip size of level 1 counts the extension headers too.
  std::string body = m.method;
  Put32(&body, packedSize + (m.level == 1 ? static_cast<uint32_t>(m.extensions.size()) : 0));
  Put32(&body, m.originalSize);
  Put32(&body, 0x5A000000);
  body.push_back(0x20);
  body.push_back(static_cast<char>(m.level));
  body.push_back(static_cast<char>(nameLength));
  body += m.name;
  Put16(&body, m.crc);
  if (m.level == 1) {
    body.push_back('U');
    Put16(&body, m.firstExtension);
  }
  uint32_t sum = 0;
  for (unsigned char c : body) sum += c;
  h.push_back(static_cast<char>(body.size()));
  h.push_back(static_cast<char>(sum & 0xFF));
  h += body;
  if (m.level == 1) h += m.extensions;
  return h + m.packed;
}

}  // namespace lzh_craft
