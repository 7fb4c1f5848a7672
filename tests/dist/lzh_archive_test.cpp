#include "dist/tools/lzh_archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dist/tools/lh5_codec.h"
#include "tests/support/process.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

LzhMember Member(const std::string& name, const std::vector<uint8_t>& data,
                 uint16_t mode = 0100644) {
  LzhMember m;
  m.name = name;
  m.data = data;
  m.unixTime = 1700000000;
  m.mode = mode;
  return m;
}

// Bytes that look like a program: runs, repeats near and far, noise.
std::vector<uint8_t> ProgramLike(size_t size, uint32_t seed) {
  std::vector<uint8_t> out;
  uint32_t x = seed;
  auto next = [&x] { return x = x * 1103515245u + 12345u; };
  while (out.size() < size) {
    const uint32_t kind = (next() >> 16) % 4;
    if (kind == 0) {
      out.insert(out.end(), 1 + (next() >> 16) % 300, 0);
    } else if (kind == 1 && out.size() > 9000) {
      const size_t from = out.size() - 1 - (next() >> 8) % 8192;
      const size_t n = 3 + (next() >> 16) % 260;
      for (size_t i = 0; i < n; ++i) out.push_back(out[from + i]);
    } else {
      for (int i = 0; i < 40; ++i) out.push_back(static_cast<uint8_t>(next() >> 24));
    }
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> out(size);
  uint32_t x = 7;
  for (uint8_t& b : out) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return out;
}

bool ToolExists(const char* tool) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::string("command -v ") + tool};
  return RunProcess(spec).exitCode == 0;
}

}  // namespace

TEST(LzhArchive, Crc16IsTheArchiveChecksum) {
  const std::string check = "123456789";
  EXPECT_EQ(LzhCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
  EXPECT_EQ(LzhCrc16(nullptr, 0), 0);
}

// The packer against its own unpacker on inputs that reach every corner
// of the format: no code at all, trees of one symbol, the longest match,
// the farthest distance, many blocks.
TEST(Lh5Codec, UnpacksWhatItPacked) {
  std::vector<uint8_t> farthest = Noise(8192);
  farthest.insert(farthest.end(), farthest.begin(), farthest.begin() + 600);  // distance 8192
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"one byte", {'A'}},
      {"one byte value only", std::vector<uint8_t>(100000, 0xAB)},
      {"two values", Bytes(std::string(5000, 'a') + std::string(5000, 'b'))},
      {"text", Bytes("Hello, Varnel. Hello again, Varnel; hello for the third time.\r\n")},
      {"farthest distance", farthest},
      {"noise", Noise(70000)},
      {"program, many blocks", ProgramLike(1500000, 3)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> packed;
    Lh5Encode(c.data.data(), c.data.size(), &packed);
    std::vector<uint8_t> back(c.data.size(), 0x5A);
    ASSERT_TRUE(Lh5Decode(packed.data(), packed.size(), back.data(), back.size())) << c.what;
    EXPECT_TRUE(back == c.data) << c.what;
  }
}

TEST(Lh5Codec, PacksRepeatsSmall) {
  const std::vector<uint8_t> program = ProgramLike(400000, 11);
  std::vector<uint8_t> packed;
  Lh5Encode(program.data(), program.size(), &packed);
  EXPECT_LT(packed.size(), program.size() / 2);
  packed.clear();
  const std::vector<uint8_t> zeros(1 << 20, 0);
  Lh5Encode(zeros.data(), zeros.size(), &packed);
  EXPECT_LT(packed.size(), 2000u);
}

// Damaged packed bytes are refused, never read past their end or written
// past the output.
TEST(Lh5Codec, RefusesDamagedInput) {
  const std::vector<uint8_t> data = ProgramLike(20000, 5);
  std::vector<uint8_t> packed;
  Lh5Encode(data.data(), data.size(), &packed);
  std::vector<uint8_t> out(data.size());
  EXPECT_FALSE(Lh5Decode(packed.data(), packed.size() / 2, out.data(), out.size()))
      << "cut in half";
  EXPECT_FALSE(Lh5Decode(packed.data(), 0, out.data(), out.size())) << "nothing";
  int refused = 0;
  for (size_t at = 0; at < packed.size(); at += 7) {
    std::vector<uint8_t> bad = packed;
    bad[at] ^= 0x10;
    std::vector<uint8_t> back(data.size());
    const bool ok = Lh5Decode(bad.data(), bad.size(), back.data(), back.size());
    refused += ok ? 0 : 1;
    if (ok) {
      EXPECT_EQ(back.size(), data.size());
    }
  }
  EXPECT_GT(refused, 0);
  // Noise given as packed bytes: refused or unpacked, never a read or a
  // write out of bounds (the sanitizer build checks).
  for (size_t seed = 1; seed <= 300; ++seed) {
    std::vector<uint8_t> noise = ProgramLike(64 + seed * 7, static_cast<uint32_t>(seed));
    std::vector<uint8_t> back(seed * 50);
    Lh5Decode(noise.data(), noise.size(), back.data(), back.size());
  }
}

// The header as outside unpackers need it: level 2, made on Unix, the
// name in its case, the mode, a header CRC that checks.
TEST(LzhArchive, WritesLevelTwoUnixHeaders) {
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite({Member("Tiny.TXT", Bytes("hello"), 0100755)}, &archive, &error)) << error;
  const size_t header = archive[0] | (archive[1] << 8);
  ASSERT_EQ(archive.size(), header + 5 + 1);
  EXPECT_EQ(std::string(archive.begin() + 2, archive.begin() + 7),
            "-lh0-");         // 5 bytes do not shrink
  EXPECT_EQ(archive[7], 5);   // packed size
  EXPECT_EQ(archive[11], 5);  // original size
  EXPECT_EQ(archive[15] | (archive[16] << 8) | (archive[17] << 16) | (archive[18] << 24),
            1700000000);
  EXPECT_EQ(archive[20], 2);    // level
  EXPECT_EQ(archive[23], 'U');  // made on Unix
  const std::string text(archive.begin(), archive.begin() + static_cast<long>(header));
  EXPECT_NE(text.find(std::string("\x01Tiny.TXT", 9)), std::string::npos);
  EXPECT_NE(text.find(std::string("\x50\xED\x81", 3)), std::string::npos);  // mode 0100755
  // The header CRC: the common extension right after the fixed part.
  ASSERT_EQ(archive[26], 0x00);
  std::vector<uint8_t> copy(archive.begin(), archive.begin() + static_cast<long>(header));
  const uint16_t crc = static_cast<uint16_t>(copy[27] | (copy[28] << 8));
  copy[27] = copy[28] = 0;
  EXPECT_EQ(LzhCrc16(copy.data(), copy.size()), crc);
  EXPECT_EQ(std::string(archive.end() - 6, archive.end() - 1), "hello");
  EXPECT_EQ(archive.back(), 0);
}

TEST(LzhArchive, RoundTripKeepsEveryMember) {
  const std::vector<LzhMember> in = {
      Member("EMPTY.DAT", {}), Member("BIG.BIN", std::vector<uint8_t>(70000, 0xAB)),
      Member("NOISE.BIN", Noise(30000)), Member("GUIDE.DOC", Bytes("line\r\n")),
      Member("DRAVOK.EXE", ProgramLike(300000, 9), 0100755)};
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite(in, &archive, &error));
  EXPECT_LT(archive.size(), 30000u + 300000u / 2) << "the repeats are packed";
  std::vector<LzhMember> out;
  ASSERT_TRUE(LzhRead(archive.data(), archive.size(), &out, &error)) << error;
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_TRUE(out[i].data == in[i].data) << in[i].name;
    EXPECT_EQ(out[i].unixTime, in[i].unixTime);
    EXPECT_EQ(out[i].mode, in[i].mode);
  }
}

// Every byte of the archive is covered by a check: a change anywhere, or
// a cut anywhere, is found before any member is handed out. The only
// changes that pass are those that give back the very same members (a
// match inside a run of zeros may copy from another distance, the bits
// that fill the last packed byte are read by nobody).
TEST(LzhArchive, DamageAnywhereIsFound) {
  const std::vector<LzhMember> in = {Member("A.TXT", Bytes("hello")),
                                     Member("B.BIN", ProgramLike(3000, 1))};
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(LzhWrite(in, &good, &error));
  std::vector<LzhMember> out;
  ASSERT_TRUE(LzhRead(good.data(), good.size(), &out, &error)) << error;
  int refused = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    EXPECT_FALSE(LzhRead(good.data(), at, &out, &error)) << "cut at " << at;
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x40;
    if (!LzhRead(bad.data(), bad.size(), &out, &error)) {
      ++refused;
      continue;
    }
    ASSERT_EQ(out.size(), in.size()) << "byte " << at;
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(out[i].name, in[i].name) << "byte " << at;
      EXPECT_TRUE(out[i].data == in[i].data) << "byte " << at;
    }
  }
  EXPECT_GT(refused, static_cast<int>(good.size()) * 9 / 10);
}

TEST(LzhArchive, OnlyPlainNamesAreStoredOrUnpacked) {
  for (const char* name :
       {"", ".", "..", "../X", "A/B", "A\\B", "C:X", "TOOLONGNAME.EXE", "A\x01"}) {
    std::vector<uint8_t> archive;
    std::string error;
    EXPECT_FALSE(LzhNameIsSafe(name)) << name;
    EXPECT_FALSE(LzhWrite({Member(name, Bytes("x"))}, &archive, &error)) << name;
  }
  EXPECT_TRUE(LzhNameIsSafe("VARNEL14.LZH"));
  // A name smuggled into an archive, with a header CRC that matches, is
  // refused when it is read.
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite({Member("AB.TXT", Bytes("x"))}, &archive, &error));
  const size_t header = archive[0] | (archive[1] << 8);
  const size_t name = std::string(archive.begin(), archive.end()).find("AB.TXT");
  ASSERT_NE(name, std::string::npos);
  archive[name] = '/';
  archive[27] = archive[28] = 0;
  const uint16_t crc = LzhCrc16(archive.data(), header);
  archive[27] = static_cast<uint8_t>(crc & 0xFF);
  archive[28] = static_cast<uint8_t>(crc >> 8);
  std::vector<LzhMember> out;
  EXPECT_FALSE(LzhRead(archive.data(), archive.size(), &out, &error));
  EXPECT_EQ(error, "unsafe member name");
}

// A header is read whole into a block of its own: one padded by an
// extension no reader needs is taken up to 2048 bytes, and a longer one is
// damage, whatever the rest says. (Exactly 2048 cannot be tried: the low
// byte of its size, 0, reads as the end mark.)
TEST(LzhArchive, HeadersAreTakenUpToTheirLimit) {
  std::vector<uint8_t> plain;
  std::string error;
  ASSERT_TRUE(LzhWrite({Member("A.TXT", Bytes("hello"))}, &plain, &error));
  const size_t header = plain[0] | (plain[1] << 8);
  for (const size_t size : {size_t{kLzhLargestHeader} - 1, size_t{kLzhLargestHeader} + 1}) {
    SCOPED_TRACE(size);
    // The last extension's "next size" now names one of type 7Fh.
    const size_t extension = size - header;
    std::vector<uint8_t> a(plain.begin(), plain.begin() + static_cast<long>(header) - 2);
    a.push_back(static_cast<uint8_t>(extension & 0xFF));
    a.push_back(static_cast<uint8_t>(extension >> 8));
    a.push_back(0x7F);
    a.insert(a.end(), extension - 3, 'p');
    a.push_back(0);
    a.push_back(0);
    a.insert(a.end(), plain.begin() + static_cast<long>(header), plain.end());
    a[0] = static_cast<uint8_t>(size & 0xFF);
    a[1] = static_cast<uint8_t>(size >> 8);
    a[27] = a[28] = 0;
    const uint16_t crc = LzhCrc16(a.data(), size);
    a[27] = static_cast<uint8_t>(crc & 0xFF);
    a[28] = static_cast<uint8_t>(crc >> 8);
    std::vector<LzhMember> out;
    if (size < kLzhLargestHeader) {
      ASSERT_TRUE(LzhRead(a.data(), a.size(), &out, &error)) << error;
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].data, Bytes("hello"));
    } else {
      EXPECT_FALSE(LzhRead(a.data(), a.size(), &out, &error));
      EXPECT_EQ(error, "damaged header");
    }
  }
}

// Outside unpackers read the archive: the same bytes under the same names,
// and lhasa, which keeps modes, gives the programs back runnable.
TEST(LzhArchive, OutsideUnpackersGiveBackEveryMember) {
  const std::vector<LzhMember> in = {Member("EMPTY.DAT", {}), Member("NOISE.BIN", Noise(20000)),
                                     Member("Mixed.Doc", Bytes("Hello\r\n")),
                                     Member("PROG.EXE", ProgramLike(200000, 4), 0100755)};
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(LzhWrite(in, &archive, &error));
  for (const char* tool : {"lha", "lhasa"}) {
    if (!ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    dir.write("T.LZH", std::string(archive.begin(), archive.end()));
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.args = {"-c", std::string(tool) + " x T.LZH"};
    spec.cwd = dir.path();
    spec.timeoutSeconds = 60;
    const ProcessResult r = RunProcess(spec);
    ASSERT_EQ(r.exitCode, 0) << tool << r.out << r.err;
    for (const LzhMember& m : in) {
      EXPECT_TRUE(dir.read(m.name) == std::string(m.data.begin(), m.data.end()))
          << tool << " " << m.name;
    }
    if (std::string(tool) == "lhasa") {
      struct stat st;
      ASSERT_EQ(stat(dir.file("PROG.EXE").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0111, 0111u);
    }
  }
}
