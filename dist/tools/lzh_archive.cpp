#include "dist/tools/lzh_archive.h"

#include <string.h>

#include "dist/tools/lh5_codec.h"

namespace {

// The fixed part of a level-2 header, then extension headers, each made of
// a type byte, its data and the size of the next one (0 after the last).
constexpr size_t kBaseHeader = 26;
constexpr size_t kAtMethod = 2, kAtPacked = 7, kAtOriginal = 11, kAtTime = 15, kAtLevel = 20,
                 kAtDataCrc = 21, kAtFirstExtension = 24;
// Larger members are refused before memory is taken for them: a damaged
// size must not make the reader allocate gigabytes.
constexpr uint32_t kLargestMember = 256u << 20;
constexpr uint8_t kExtCommon = 0x00;  // the header's own CRC-16
constexpr uint8_t kExtName = 0x01;
constexpr uint8_t kExtDirectory = 0x02;
constexpr uint8_t kExtUnixMode = 0x50;
constexpr const char kStored[] = "-lh0-";
constexpr const char kPacked[] = "-lh5-";

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Set16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

uint16_t LzhCrc16(const uint8_t* data, size_t size, uint16_t crc) {
  static uint16_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
      table[i] = static_cast<uint16_t>(c);
    }
    made = true;
  }
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

bool LzhNameIsSafe(const std::string& name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool LzhWrite(const std::vector<LzhMember>& members, std::vector<uint8_t>* archive,
              std::string* error) {
  archive->clear();
  for (const LzhMember& m : members) {
    if (!LzhNameIsSafe(m.name)) {
      *error = "unsafe member name: " + m.name;
      return false;
    }
    if (m.data.size() > 0xFFFFFFFFu) {
      *error = "member too large: " + m.name;
      return false;
    }
    std::vector<uint8_t> packed;
    if (!m.data.empty()) Lh5Encode(m.data.data(), m.data.size(), &packed);
    const bool stored = packed.size() >= m.data.size();
    const std::vector<uint8_t>& body = stored ? m.data : packed;

    std::vector<uint8_t> h;
    h.reserve(64);
    Put16(&h, 0);  // the header's size, below
    const char* method = stored ? kStored : kPacked;
    for (int i = 0; i < 5; ++i) h.push_back(static_cast<uint8_t>(method[i]));
    Put32(&h, static_cast<uint32_t>(body.size()));
    Put32(&h, static_cast<uint32_t>(m.data.size()));
    Put32(&h, static_cast<uint32_t>(m.unixTime < 0              ? 0
                                    : m.unixTime > 0xFFFFFFFFLL ? 0xFFFFFFFFLL
                                                                : m.unixTime));
    h.push_back(0x20);  // attribute byte: an ordinary file
    h.push_back(2);     // header level
    Put16(&h, LzhCrc16(m.data.data(), m.data.size()));
    h.push_back('U');
    Put16(&h, 5);  // the common extension: type, CRC, next size
    h.push_back(kExtCommon);
    const size_t crcAt = h.size();
    Put16(&h, 0);
    Put16(&h, static_cast<uint32_t>(3 + m.name.size()));
    h.push_back(kExtName);
    h.insert(h.end(), m.name.begin(), m.name.end());
    Put16(&h, 5);
    h.push_back(kExtUnixMode);
    Put16(&h, m.mode);
    Put16(&h, 0);  // no further extension
    // A header is at most 51 bytes long, so its first byte (the low byte
    // of its size) is never the 0 that ends the archive.
    Set16(h.data(), static_cast<uint32_t>(h.size()));
    Set16(h.data() + crcAt, LzhCrc16(h.data(), h.size()));
    archive->insert(archive->end(), h.begin(), h.end());
    archive->insert(archive->end(), body.begin(), body.end());
  }
  archive->push_back(0);  // end of the archive
  return true;
}

namespace {

// The extension headers of one level-2 header: the name, the mode and the
// header's CRC. False with a reason when they do not fit the header.
bool ReadExtensions(const uint8_t* h, size_t headerSize, LzhMember* m, std::string* error) {
  size_t at = kAtFirstExtension + 2;
  size_t size = Get16(h + kAtFirstExtension);
  bool named = false, checked = false;
  while (size != 0) {
    if (size < 3 || at + size > headerSize) {
      *error = "damaged header";
      return false;
    }
    const uint8_t* e = h + at;
    const size_t dataSize = size - 3;
    switch (e[0]) {
      case kExtCommon: {
        if (dataSize < 2) break;
        std::vector<uint8_t> copy(h, h + headerSize);
        Set16(copy.data() + at + 1, 0);
        if (LzhCrc16(copy.data(), copy.size()) != Get16(e + 1)) {
          *error = "header CRC does not match";
          return false;
        }
        checked = true;
        break;
      }
      case kExtName:
        m->name.assign(reinterpret_cast<const char*>(e + 1), dataSize);
        named = true;
        break;
      case kExtDirectory:
        if (dataSize != 0) {
          *error = "member in a directory";
          return false;
        }
        break;
      case kExtUnixMode:
        if (dataSize >= 2) m->mode = static_cast<uint16_t>(Get16(e + 1));
        break;
      default:
        break;  // other extensions carry nothing the unpacker needs
    }
    at += size;
    size = Get16(e + size - 2);
  }
  if (!named || !checked) {
    *error = named ? "header without its CRC" : "member without a name";
    return false;
  }
  return true;
}

}  // namespace

bool LzhRead(const uint8_t* archive, size_t size, std::vector<LzhMember>* members,
             std::string* error) {
  members->clear();
  size_t at = 0;
  for (;;) {
    if (at >= size) {
      *error = "archive ends without its end mark";
      return false;
    }
    if (archive[at] == 0) return true;
    if (size - at < kBaseHeader) {
      *error = "damaged header";
      return false;
    }
    const uint8_t* h = archive + at;
    const size_t headerSize = Get16(h);
    if (h[kAtLevel] != 2) {
      *error = "header level other than 2";
      return false;
    }
    if (headerSize < kBaseHeader || headerSize > size - at) {
      *error = "damaged header";
      return false;
    }
    const bool stored = memcmp(h + kAtMethod, kStored, 5) == 0;
    if (!stored && memcmp(h + kAtMethod, kPacked, 5) != 0) {
      *error = "member packed with a method other than -lh0- and -lh5-";
      return false;
    }
    LzhMember m;
    m.mode = 0;
    if (!ReadExtensions(h, headerSize, &m, error)) return false;
    if (!LzhNameIsSafe(m.name)) {
      *error = "unsafe member name";
      return false;
    }
    const uint32_t packed = Get32(h + kAtPacked);
    const uint32_t original = Get32(h + kAtOriginal);
    m.unixTime = Get32(h + kAtTime);
    const uint16_t crc = static_cast<uint16_t>(Get16(h + kAtDataCrc));
    at += headerSize;
    if (original > kLargestMember) {
      *error = "member " + m.name + " is too large";
      return false;
    }
    if (packed > size - at || (stored && packed != original)) {
      *error = "member " + m.name + " is cut short";
      return false;
    }
    m.data.resize(original);
    if (stored) {
      if (original != 0) memcpy(m.data.data(), archive + at, original);
    } else if (!Lh5Decode(archive + at, packed, m.data.data(), original)) {
      *error = "member " + m.name + " is damaged";
      return false;
    }
    if (LzhCrc16(m.data.data(), m.data.size()) != crc) {
      *error = "member " + m.name + " is damaged (CRC)";
      return false;
    }
    at += packed;
    members->push_back(std::move(m));
  }
}
