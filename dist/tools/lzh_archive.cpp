#include "dist/tools/lzh_archive.h"

#include <string.h>
#include <time.h>

namespace {

constexpr size_t kFixedHeader = 22;  // bytes before the name
constexpr const char kStored[] = "-lh0-";

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

uint16_t LzhCrc16(const uint8_t* data, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

void LzhDosDateTime(int64_t unixSeconds, uint16_t* dosDate, uint16_t* dosTime) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm parts;
  if (gmtime_r(&t, &parts) == nullptr || parts.tm_year < 80 || parts.tm_year > 80 + 127) {
    *dosDate = (1 << 5) | 1;  // 1 January 1980, the first DOS date
    *dosTime = 0;
    return;
  }
  *dosDate = static_cast<uint16_t>(((parts.tm_year - 80) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
  *dosTime = static_cast<uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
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
    const size_t start = archive->size();
    archive->push_back(static_cast<uint8_t>(kFixedHeader + m.name.size()));  // header size
    archive->push_back(0);                                                   // checksum, below
    archive->insert(archive->end(), kStored, kStored + 5);
    Put32(archive, static_cast<uint32_t>(m.data.size()));  // packed size
    Put32(archive, static_cast<uint32_t>(m.data.size()));  // original size
    Put16(archive, m.dosTime);
    Put16(archive, m.dosDate);
    archive->push_back(m.attributes);
    archive->push_back(0);  // header level
    archive->push_back(static_cast<uint8_t>(m.name.size()));
    archive->insert(archive->end(), m.name.begin(), m.name.end());
    Put16(archive, LzhCrc16(m.data.data(), m.data.size()));
    uint8_t sum = 0;
    for (size_t i = start + 2; i < archive->size(); ++i) sum = static_cast<uint8_t>(sum + (*archive)[i]);
    (*archive)[start + 1] = sum;
    archive->insert(archive->end(), m.data.begin(), m.data.end());
  }
  archive->push_back(0);  // end of the archive
  return true;
}

bool LzhRead(const uint8_t* archive, size_t size, std::vector<LzhMember>* members,
             std::string* error) {
  members->clear();
  size_t at = 0;
  for (;;) {
    if (at >= size) {
      *error = "archive ends without its end mark";
      return false;
    }
    const size_t headerSize = archive[at];
    if (headerSize == 0) return true;
    if (headerSize < kFixedHeader || at + 2 + headerSize > size) {
      *error = "damaged header";
      return false;
    }
    const uint8_t* h = archive + at;
    uint8_t sum = 0;
    for (size_t i = 2; i < 2 + headerSize; ++i) sum = static_cast<uint8_t>(sum + h[i]);
    if (sum != h[1]) {
      *error = "header checksum does not match";
      return false;
    }
    if (memcmp(h + 2, kStored, 5) != 0) {
      *error = "member packed with a method other than -lh0-";
      return false;
    }
    if (h[20] != 0) {
      *error = "header level other than 0";
      return false;
    }
    const size_t nameLength = h[21];
    if (kFixedHeader + nameLength + 2 > 2 + headerSize) {
      *error = "damaged header";
      return false;
    }
    LzhMember m;
    m.name.assign(reinterpret_cast<const char*>(h + 22), nameLength);
    if (!LzhNameIsSafe(m.name)) {
      *error = "unsafe member name";
      return false;
    }
    const uint32_t packed = Get32(h + 7);
    const uint32_t original = Get32(h + 11);
    m.dosTime = static_cast<uint16_t>(Get16(h + 15));
    m.dosDate = static_cast<uint16_t>(Get16(h + 17));
    m.attributes = h[19];
    const uint16_t crc = static_cast<uint16_t>(Get16(h + 22 + nameLength));
    at += 2 + headerSize;
    if (packed != original || packed > size - at) {
      *error = "member " + m.name + " is cut short";
      return false;
    }
    m.data.assign(archive + at, archive + at + packed);
    if (LzhCrc16(m.data.data(), m.data.size()) != crc) {
      *error = "member " + m.name + " is damaged (CRC)";
      return false;
    }
    at += packed;
    members->push_back(std::move(m));
  }
}
