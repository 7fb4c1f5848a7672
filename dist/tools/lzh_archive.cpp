/*
 * Turns a list of members in memory into the bytes of an LZH archive and back. Writing packs a
 * member's bytes, builds its header field by field and fills in the size and CRC last. Reading
 * leaves headers and unpacking to LzhNextEntry and LzhUnpackEntry and gathers the bytes they
 * deliver. Both directions clear their output first, hold names to the same rule, and stop at the
 * first fault with its reason in `error`.
 */
#include "dist/tools/lzh_archive.h"

#include <string.h>

#include "dist/tools/lh5_codec.h"

namespace {

// The extension headers that a member's header carries: the header's own
// CRC-16, the name and the Unix mode.
constexpr uint8_t kExtCommon = 0x00;
constexpr uint8_t kExtName = 0x01;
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
// Overwrites two bytes already in the header, for fields whose value is known only once the rest
// is there.
void Set16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

bool LzhNameIsSafe(const std::string& name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    // `c` has to be unsigned: as a signed char, a byte from 80h up would be negative and be
    // refused as a control character.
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
    if (m.data.size() > kLzhLargestMember) {
      *error = "member too large: " + m.name;
      return false;
    }
    std::vector<uint8_t> packed;
    // An empty member skips the encoder; `packed` stays empty, and 0 >= 0 below makes it a stored
    // one.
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
    // The field holds 32 unsigned bits, so times outside them are clamped: one before 1970 becomes
    // 0.
    Put32(&h, static_cast<uint32_t>(m.unixTime < 0              ? 0
                                    : m.unixTime > 0xFFFFFFFFLL ? 0xFFFFFFFFLL
                                                                : m.unixTime));
    h.push_back(0x20);  // attribute byte: an ordinary file
    h.push_back(2);     // header level
    // Summed over the unpacked bytes, since the reader checks what comes out of the unpacker.
    Put16(&h, LzhCrc16(m.data.data(), m.data.size()));
    h.push_back('U');
    // An extension's size counts its type byte, its data and the two bytes of the next size: 1 + 2
    // + 2 = 5 here, 3 plus the name's length for the name.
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
    // The size must be set before this, as the CRC covers it, while the CRC's own field must still
    // be 0, as the reader takes it.
    Set16(h.data() + crcAt, LzhCrc16(h.data(), h.size()));
    archive->insert(archive->end(), h.begin(), h.end());
    archive->insert(archive->end(), body.begin(), body.end());
  }
  archive->push_back(0);  // end of the archive
  return true;
}

bool LzhRead(const uint8_t* archive, size_t size, std::vector<LzhMember>* members,
             std::string* error) {
  members->clear();
  const LzhBytes source = LzhBytesInMemory(archive, size);
  uint32_t at = 0;
  for (;;) {
    LzhEntry e;
    LzhFault fault = LzhFault::kNone;
    const LzhStep step = LzhNextEntry(source, &at, &e, &fault);
    if (step == LzhStep::kEnd) return true;
    const std::string name(e.name, e.nameLength);
    if (step == LzhStep::kMember && !LzhNameIsSafe(name)) {
      *error = "unsafe member name";
      return false;
    }
    LzhMember m;
    if (step == LzhStep::kMember) {
      m.name = name;
      m.mode = e.mode;
      m.unixTime = e.unixTime;
      // LzhNextEntry has already refused sizes above kLzhLargestMember, which bounds this
      // allocation.
      m.data.reserve(e.originalSize);
      fault = LzhUnpackEntry(
          e,
          [](void* context, const uint8_t* bytes, size_t count) {
            std::vector<uint8_t>* data = static_cast<std::vector<uint8_t>*>(context);
            data->insert(data->end(), bytes, bytes + count);
            return true;
          },
          &m.data);
    }
    // Catches a fault from either source: a damaged header, for which nothing was unpacked, or the
    // unpacking itself.
    if (fault != LzhFault::kNone) {
      *error = LzhFaultNamesMember(fault) ? "member " + name + " " + LzhFaultText(fault)
                                          : LzhFaultText(fault);
      return false;
    }
    members->push_back(std::move(m));
  }
}
