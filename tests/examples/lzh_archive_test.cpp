/*
 * Exercises the LZH archive writer and reader on archives held in memory, so no outside unpacker
 * or file is needed. Small helpers build members from text, LzhWrite turns them into bytes, and
 * the tests then compare those bytes with fixed offsets, read them back, or alter them first and
 * expect LzhRead to refuse. The checksum and the DOS date packing are checked on their own against
 * known values.
 */
#include "dist/tools/lzh_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

LzhMember Member(const std::string& name, const std::string& data) {
  LzhMember m;
  m.name = name;
  m.data = Bytes(data);
  // A fixed moment keeps the archives the same from run to run.
  LzhDosDateTime(1700000000, &m.dosDate, &m.dosTime);
  return m;
}

}  // namespace

TEST(LzhArchive, Crc16IsTheArchiveChecksum) {
  const std::string check = "123456789";
  EXPECT_EQ(LzhCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
  // An empty member may pass a null pointer with length 0, and its checksum is 0.
  EXPECT_EQ(LzhCrc16(nullptr, 0), 0);
}

TEST(LzhArchive, DosDateAndTime) {
  uint16_t date = 0, time = 0;
  LzhDosDateTime(636642123, &date, &time);  // 1990-03-05 13:02:03 UTC
  EXPECT_EQ(date, ((1990 - 1980) << 9) | (3 << 5) | 5);
  // DOS time counts seconds in steps of two, so 3 seconds are stored as 1.
  EXPECT_EQ(time, (13 << 11) | (2 << 5) | 1);
  LzhDosDateTime(0, &date, &time);  // before DOS dates begin
  // A time before 1980 gives 1 January 1980: year field 0, month 1, day 1.
  EXPECT_EQ(date, (1 << 5) | 1);
}

// The exact bytes of a level-0 stored header, so that other readers can
// unpack the archive.
TEST(LzhArchive, WritesLevelZeroStoredHeaders) {
  LzhMember m = Member("A.TXT", "hello");
  // The two bytes of each value differ, so offsets 15 and 17 show that the low byte comes first
  // and the time precedes the date.
  m.dosTime = 0x1234;
  m.dosDate = 0x5678;
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite({m}, &archive, &error)) << error;
  ASSERT_EQ(archive.size(), 2u + 22 + 5 + 5 + 1);
  EXPECT_EQ(archive[0], 22 + 5);
  EXPECT_EQ(std::string(archive.begin() + 2, archive.begin() + 7), "-lh0-");
  EXPECT_EQ(archive[7], 5);    // packed size
  EXPECT_EQ(archive[11], 5);   // original size
  EXPECT_EQ(archive[15], 0x34);
  EXPECT_EQ(archive[17], 0x78);
  EXPECT_EQ(archive[19], 0x20);  // archive attribute
  EXPECT_EQ(archive[20], 0);     // level 0
  EXPECT_EQ(archive[21], 5);
  EXPECT_EQ(std::string(archive.begin() + 22, archive.begin() + 27), "A.TXT");
  const uint16_t crc = LzhCrc16(m.data.data(), m.data.size());
  EXPECT_EQ(archive[27], crc & 0xFF);
  EXPECT_EQ(archive[28], crc >> 8);
  uint8_t sum = 0;
  // The sum, modulo 256, covers the 27 bytes counted by archive[0], leaving out the size byte and
  // the sum itself.
  for (size_t i = 2; i < 29; ++i) sum = static_cast<uint8_t>(sum + archive[i]);
  EXPECT_EQ(archive[1], sum);
  EXPECT_EQ(std::string(archive.begin() + 29, archive.begin() + 34), "hello");
  EXPECT_EQ(archive.back(), 0);
}

TEST(LzhArchive, RoundTripKeepsEveryMember) {
  // 70000 does not fit in 16 bits, so a size field cut to two bytes would show here.
  const std::vector<LzhMember> in = {Member("EMPTY.DAT", ""), Member("BIG.BIN", std::string(70000, '\xAB')),
                                     Member("GUIDE.DOC", "line\r\n")};
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite(in, &archive, &error));
  std::vector<LzhMember> out;
  ASSERT_TRUE(LzhRead(archive.data(), archive.size(), &out, &error)) << error;
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_EQ(out[i].data, in[i].data);
    EXPECT_EQ(out[i].dosDate, in[i].dosDate);
    EXPECT_EQ(out[i].dosTime, in[i].dosTime);
  }
}

TEST(LzhArchive, DamageIsFoundBeforeAnythingIsTrusted) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(LzhWrite({Member("A.TXT", "hello"), Member("B.TXT", "world")}, &good, &error));
  // The first member's header fills offsets 0 to 28 and its data 29 to 33, so a cut at 31 leaves
  // two of the five data bytes.
  const struct {
    const char* what;
    size_t offset;  // byte changed, or the new size when cut
    bool cut;
  } cases[] = {
      {"data byte", 30, false},      {"header checksum", 1, false}, {"packed size", 8, false},
      {"method", 5, false},          {"cut in the data", 31, true}, {"end mark missing", good.size() - 1, true},
      {"cut in a header", 10, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.cut) {
      bad.resize(c.offset);
    } else {
      bad[c.offset] ^= 0x40;
    }
    std::vector<LzhMember> out;
    EXPECT_FALSE(LzhRead(bad.data(), bad.size(), &out, &error)) << c.what;
  }
}

TEST(LzhArchive, OnlyPlainNamesAreStoredOrUnpacked) {
  for (const char* name : {"", ".", "..", "../X", "A/B", "A\\B", "C:X", "TOOLONGNAME.EXE", "A\x01"}) {
    std::vector<uint8_t> archive;
    std::string error;
    EXPECT_FALSE(LzhNameIsSafe(name)) << name;
    EXPECT_FALSE(LzhWrite({Member(name, "x")}, &archive, &error)) << name;
  }
  EXPECT_TRUE(LzhNameIsSafe("VARNEL14.LZH"));
  // A name smuggled into an archive is refused when it is read.
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite({Member("AB.TXT", "x")}, &archive, &error));
  // Offset 22 is the first letter of the name, which becomes "/B.TXT".
  archive[22] = '/';
  uint8_t sum = 0;
  // The header sum is made right again, so that the refusal comes from the name and not from a
  // wrong sum.
  for (size_t i = 2; i < 2u + archive[0]; ++i) sum = static_cast<uint8_t>(sum + archive[i]);
  archive[1] = sum;
  std::vector<LzhMember> out;
  EXPECT_FALSE(LzhRead(archive.data(), archive.size(), &out, &error));
}
