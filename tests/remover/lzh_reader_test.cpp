// The remover's reading of LZH archives: member headers of every level,
// read within their own lengths, and members unpacked as a stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dist/tools/lh5_codec.h"
#include "remover/lzh_members.h"
#include "remover/lzh_unpack.h"
#include "tests/remover/lzh_craft.h"
#include "tests/support/process.h"

namespace {

// An archive in memory that counts what is read from it.
struct MemoryFile {
  std::string bytes;
  uint64_t bytesRead = 0;
  size_t readAt = 0;  // the position of the sequential reads

  static bool ReadAt(void* context, uint32_t at, uint8_t* buffer, uint32_t count, uint32_t* got) {
    auto* f = static_cast<MemoryFile*>(context);
    *got = 0;
    if (at > f->bytes.size()) return false;
    const size_t n = std::min<size_t>(count, f->bytes.size() - at);
    memcpy(buffer, f->bytes.data() + at, n);
    *got = static_cast<uint32_t>(n);
    f->bytesRead += n;
    return true;
  }
  static bool ReadOn(void* context, uint8_t* buffer, uint32_t want, uint32_t* got) {
    auto* f = static_cast<MemoryFile*>(context);
    const bool ok = ReadAt(context, static_cast<uint32_t>(f->readAt), buffer, want, got);
    f->readAt += *got;
    return ok;
  }
  LzhFile File() { return LzhFile{ReadAt, this, static_cast<uint32_t>(bytes.size())}; }
};

void Append(void* context, const uint8_t* bytes, uint32_t n) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), n);
}

// Unpacks `packed` into a text; false when the unpacker refuses it.
bool Unpack(const std::string& method, const std::string& packed, uint32_t originalSize,
            std::string* out) {
  MemoryFile f{packed};
  out->clear();
  return LzhUnpack(method.c_str(), UnpackSource{MemoryFile::ReadOn, &f},
                   static_cast<uint32_t>(packed.size()), originalSize, UnpackSink{Append, out});
}

// An extension header: type, data, and the size of the next one.
std::string Extension(char type, const std::string& data, uint32_t nextSize) {
  std::string e(1, type);
  e += data;
  lzh_craft::Put16(&e, nextSize);
  return e;
}

std::string Pack(const std::string& data) {
  std::vector<uint8_t> packed;
  Lh5Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &packed);
  return std::string(packed.begin(), packed.end());
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string Text(size_t n) {
  std::string s;
  for (int line = 0; s.size() < n; ++line)
    s += "WRITELIN \"line " + std::to_string(line % 977) + "\"\r\n";
  return s.substr(0, n);
}

}  // namespace

// Whatever the data, the stream unpacks to exactly what was packed: text,
// bytes that do not pack, one byte repeated (matches overlapping
// themselves), many blocks, and far more than the window holds.
TEST(LzhUnpack, GivesBackWhatWasPacked) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"one byte", "x"},
      {"text", Text(20000)},
      {"random", RandomBytes(100000, 7)},
      {"one byte repeated", std::string(300000, 'A')},
      {"text and random", Text(150000) + RandomBytes(50000, 9) + Text(70000)},
  };
  for (const auto& [what, data] : cases) {
    std::string out;
    EXPECT_TRUE(Unpack("-lh5-", Pack(data), static_cast<uint32_t>(data.size()), &out)) << what;
    EXPECT_TRUE(out == data) << what << ": " << out.size() << " of " << data.size() << " bytes";
  }
}

// A member cut short, one that claims more bytes than its codes give, a
// stored member whose sizes differ and methods that are not known are all
// refused; none of them reads past its packed bytes.
TEST(LzhUnpack, RefusesDamagedMembersAndUnknownMethods) {
  const std::string data = Text(30000);
  const std::string packed = Pack(data);
  const uint32_t size = static_cast<uint32_t>(data.size());
  struct Case {
    const char* what;
    std::string method;
    std::string packed;
    uint32_t originalSize;
  };
  const std::vector<Case> cases = {
      {"cut short", "-lh5-", packed.substr(0, packed.size() / 2), size},
      {"last byte missing", "-lh5-", packed.substr(0, packed.size() - 1), size},
      {"no bytes", "-lh5-", "", size},
      {"claims more", "-lh5-", packed, size + 5000},
      {"stored, sizes differ", "-lh0-", data.substr(0, 100), 101},
      {"folder", "-lhd-", "", 0},
      {"unknown", "-lh9-", packed, size},
      {"no method", "abcde", packed, size},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(Unpack(c.method, c.packed, c.originalSize, &out)) << c.what;
  }
  // Stored bytes are handed on as they are.
  std::string out;
  EXPECT_TRUE(Unpack("-lh0-", data, size, &out));
  EXPECT_TRUE(out == data);
}

// Headers of levels 0, 1 and 2 give the member's name, sizes, CRC and where
// its bytes lie; a level-1 or level-2 name in an extension header wins,
// and a folder name marks the member.
TEST(LzhMembers, ReadsHeadersOfEveryLevel) {
  for (int level : {0, 1, 2}) {
    lzh_craft::Member m;
    m.level = level;
    m.name = "GUIDE.DOC";
    m.originalSize = 1234;
    m.crc = 0xBEEF;
    m.packed = "packed bytes";
    MemoryFile f{lzh_craft::Bytes(m) + std::string(1, '\0')};
    LzhArchive archive;
    LzhBegin(&archive, f.File());
    LzhMemberHeader h;
    ASSERT_EQ(LzhReadHeader(&archive, 0, &h), kLzhMember) << level;
    EXPECT_STREQ(h.name, "GUIDE.DOC") << level;
    EXPECT_STREQ(h.method, "-lh5-") << level;
    EXPECT_EQ(h.originalSize, 1234u) << level;
    EXPECT_EQ(h.packedSize, m.packed.size()) << level;
    EXPECT_EQ(h.crc, 0xBEEF) << level;
    EXPECT_EQ(f.bytes.substr(h.dataAt, h.packedSize), m.packed) << level;
    EXPECT_EQ(h.next, f.bytes.size() - 1) << level;
    EXPECT_FALSE(h.inFolder) << level;
    EXPECT_EQ(LzhReadHeader(&archive, h.next, &h), kLzhEnd) << level;
  }
  for (int level : {1, 2}) {
    lzh_craft::Member m;
    m.level = level;
    m.name = "OTHER.TXT";
    m.packed = "x";
    m.extensions = Extension(0x01, "GUIDE.DOC", 6) + Extension(0x02, "sub", 0);
    m.firstExtension = 12;
    MemoryFile f{lzh_craft::Bytes(m) + std::string(1, '\0')};
    LzhArchive archive;
    LzhBegin(&archive, f.File());
    LzhMemberHeader h;
    ASSERT_EQ(LzhReadHeader(&archive, 0, &h), kLzhMember) << level;
    EXPECT_STREQ(h.name, "GUIDE.DOC") << level;
    EXPECT_TRUE(h.inFolder) << level;
    EXPECT_EQ(f.bytes.substr(h.dataAt, h.packedSize), "x") << level;
  }
}

// Headers that do not add up are damaged: cut short, a wrong checksum, an
// unknown level, a member reaching past the archive's end, a name longer
// than its header, an extension chain that runs past the header's own
// length.
TEST(LzhMembers, RefusesHeadersThatDoNotAddUp) {
  auto member = [](int level) {
    lzh_craft::Member m;
    m.level = level;
    m.name = "MENU.VRL";
    m.originalSize = 10;
    m.packed = "0123456789";
    return m;
  };
  std::vector<std::pair<std::string, std::string>> cases;
  for (int level : {0, 1, 2}) {
    const std::string tag = "level " + std::to_string(level) + ": ";
    const std::string good = lzh_craft::Bytes(member(level));
    cases.push_back({tag + "cut in the header", good.substr(0, 20)});
    cases.push_back({tag + "cut in the data", good.substr(0, good.size() - 3)});
    lzh_craft::Member longer = member(level);
    longer.packedSizeDelta = 1000;
    cases.push_back(
        {tag + "packed size past the end", lzh_craft::Bytes(longer) + std::string(1, '\0')});
  }
  for (int level : {0, 1}) {
    std::string bad = lzh_craft::Bytes(member(level)) + std::string(1, '\0');
    bad[1] = static_cast<char>(bad[1] + 1);
    cases.push_back({"level " + std::to_string(level) + ": wrong checksum", bad});
    std::string longName = lzh_craft::Bytes(member(level)) + std::string(1, '\0');
    longName[21] = static_cast<char>(200);
    cases.push_back({"level " + std::to_string(level) + ": name longer than the header", longName});
  }
  std::string level3 = lzh_craft::Bytes(member(2)) + std::string(1, '\0');
  level3[20] = 3;
  cases.push_back({"level 3", level3});
  // Level 2: the name's header says another follows, of 5 bytes, but the
  // header's own size ends before it.
  lzh_craft::Member chained = member(2);
  chained.firstExtension = 5;
  cases.push_back(
      {"level 2: chain past the header", lzh_craft::Bytes(chained) + std::string(40, '\0')});
  lzh_craft::Member chained1 = member(1);
  chained1.firstExtension = 200;
  chained1.extensions = Extension(0x7F, "", 0);
  cases.push_back(
      {"level 1: chain past the skip size", lzh_craft::Bytes(chained1) + std::string(1, '\0')});
  for (const auto& [what, bytes] : cases) {
    MemoryFile f{bytes};
    LzhArchive archive;
    LzhBegin(&archive, f.File());
    LzhMemberHeader h;
    EXPECT_EQ(LzhReadHeader(&archive, 0, &h), kLzhDamaged) << what;
  }
}

// A chain of the smallest extension headers, each saying that another one
// follows, through megabytes of the file: the reader stops at the header's
// own length (level 2) or at the bound of a level-1 header's extensions,
// having read little more than that.
TEST(LzhMembers, AnEndlessExtensionChainIsReadOnlyToTheHeadersLength) {
  std::string chain;
  for (int i = 0; i < 1000000; ++i) chain += Extension(0x7F, "", 3);
  for (int level : {1, 2}) {
    lzh_craft::Member m;
    m.level = level;
    m.name = "DRAVOK.EXE";
    m.firstExtension = 3;
    m.extensions = level == 2 ? chain.substr(0, 30) : std::string();
    m.packedSizeDelta = level == 1 ? static_cast<int64_t>(chain.size()) : 0;
    MemoryFile f{lzh_craft::Bytes(m) + chain};
    LzhArchive archive;
    LzhBegin(&archive, f.File());
    LzhMemberHeader h;
    EXPECT_EQ(LzhReadHeader(&archive, 0, &h), kLzhDamaged) << level;
    EXPECT_LT(f.bytesRead, 80u * 1024) << level;
  }
}

// Members packed by another LZH tool, with each of its methods and header
// levels, are read and unpacked to the files they were made from.
TEST(LzhMembers, ReadsWhatAnotherToolPacked) {
  if (system("command -v lha >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lha";
  TempDir dir;
  const std::string data = Text(90000) + RandomBytes(20000, 3) + Text(40000);
  dir.write("DATA.TXT", data);
  struct Case {
    const char* options;
    const char* method;
  };
  for (const Case& c : {Case{"a0o5q", "-lh5-"}, Case{"a1o6q", "-lh6-"}, Case{"a2o7q", "-lh7-"},
                        Case{"a2zq", "-lh0-"}}) {
    ASSERT_EQ(
        system(("cd '" + dir.path() + "' && lha " + c.options + " " + c.options + ".lzh DATA.TXT")
                   .c_str()),
        0)
        << c.options;
    MemoryFile f{dir.read(std::string(c.options) + ".lzh")};
    LzhArchive archive;
    LzhBegin(&archive, f.File());
    LzhMemberHeader h;
    ASSERT_EQ(LzhReadHeader(&archive, 0, &h), kLzhMember) << c.options;
    EXPECT_STREQ(h.method, c.method) << c.options;
    EXPECT_STREQ(h.name, "DATA.TXT") << c.options;
    EXPECT_EQ(h.crc, lzh_craft::Crc16(data)) << c.options;
    std::string out;
    EXPECT_TRUE(Unpack(h.method, f.bytes.substr(h.dataAt, h.packedSize), h.originalSize, &out))
        << c.options;
    EXPECT_TRUE(out == data) << c.options;
    EXPECT_EQ(LzhReadHeader(&archive, h.next, &h), kLzhEnd) << c.options;
  }
}
