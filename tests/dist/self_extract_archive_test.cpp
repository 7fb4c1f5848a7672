// The self-extractor on archives made in the test: damaged or oversized
// archives end with a message and exit 1 before anything is written, a
// member is unpacked in a memory much smaller than itself, and only DOS
// 8.3 names are unpacked, written as they are shown.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "dist/tools/self_extract_format.h"
#include "tests/support/process.h"

namespace {

std::string DistFile(const std::string& name) { return std::string(VARNEL_DIST_DIR) + "/" + name; }

LzhMember Member(const std::string& name, const std::string& data) {
  LzhMember m;
  m.name = name;
  m.data.assign(data.begin(), data.end());
  m.unixTime = 1700000000;
  return m;
}

std::string Archive(const std::vector<LzhMember>& members) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(LzhWrite(members, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

uint32_t Get16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
void Set32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Every member's header made to declare `original` bytes, its header CRC
// made to match again: only the sizes are wrong.
std::string Declaring(std::string archive, uint32_t original) {
  for (size_t at = 0; static_cast<uint8_t>(archive[at]) != 0;) {
    const size_t header = Get16(archive, at);
    Set32(&archive, at + 11, original);
    archive[at + 27] = archive[at + 28] = 0;
    const uint16_t crc = LzhCrc16(reinterpret_cast<const uint8_t*>(archive.data()) + at, header);
    archive[at + 27] = static_cast<char>(crc & 0xFF);
    archive[at + 28] = static_cast<char>(crc >> 8);
    uint32_t packed = 0;
    for (int i = 3; i >= 0; --i)
      packed = packed << 8 | static_cast<uint8_t>(archive[at + 7 + static_cast<size_t>(i)]);
    at += header + packed;
  }
  return archive;
}

// The extractor with `archive` behind it, as varnel_pack makes it.
std::string Extractor(const TempDir& dir, const std::string& archive) {
  std::string program = ReadFileBytes(DistFile("tools/varnel_sfx_stub"));
  const uint32_t offset = static_cast<uint32_t>(program.size());
  program += archive;
  program.append(kSelfExtractMark, sizeof kSelfExtractMark);
  program.resize(program.size() + 4);
  Set32(&program, program.size() - 4, offset);
  dir.write("SETUP.EXE", program, 0755);
  return dir.file("SETUP.EXE");
}

// Runs it into `into` under a limit of `kib` KiB of address space (0: none).
ProcessResult RunExtractor(const std::string& program, const TempDir& into, long kib = 0,
                           const std::string& input = "") {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  const std::string limit = kib > 0 ? "ulimit -v " + std::to_string(kib) + " && " : "";
  spec.args = {"-c", limit + "exec \"$0\" \"$1\"", program, into.path()};
  spec.input = input;
  spec.timeoutSeconds = 60;
  return RunProcess(spec);
}

std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  while (const dirent* e = d != nullptr ? readdir(d) : nullptr) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  if (d != nullptr) closedir(d);
  return names;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Address-space limits leave the sanitizers' shadow memory no room.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitsWork = false;
#else
constexpr bool kLimitsWork = true;
#endif

}  // namespace

// Each damaged archive is one message line and exit 1; no member is
// written, none is held in memory.
TEST(SelfExtractor, ADamagedArchiveIsAMessageAndNothingIsWritten) {
  std::vector<LzhMember> twenty;
  for (int i = 0; i < 20; ++i)
    twenty.push_back(Member("F" + std::to_string(i) + ".TXT", std::string(3000, 'f')));
  std::string counting;
  for (int i = 0; i < 3000; ++i) counting += std::to_string(i * 7) + " ";
  const std::string good = Archive({Member("A.TXT", "hello"), Member("B.TXT", counting)});
  std::string flipped = good;
  flipped[good.size() - 10] ^= 0x21;
  const struct {
    const char* what;
    std::string archive;
    const char* says;
  } cases[] = {
      {"20 members of 256 MiB", Declaring(Archive(twenty), 256u << 20), "is too large"},
      {"20 members of 64 MiB", Declaring(Archive(twenty), 64u << 20), "its members are too large"},
      {"a member of 60 MiB in a few bytes",
       Declaring(Archive({Member("A.TXT", std::string(9000, 'a'))}), 60u << 20),
       "member A.TXT is damaged"},
      {"a packed member changed", flipped, "member B.TXT is damaged"},
      {"no end mark", good.substr(0, good.size() - 1), "end mark"},
      {"cut in a header", good.substr(0, 20), "damaged header"},
      {"nothing", "", "end mark"},
      {"a member twice",
       Archive({Member("A.TXT", "1"), Member("B.TXT", "2"), Member("A.TXT", "3")}),
       "member A.TXT is there twice"},
  };
  for (const auto& c : cases) {
    TempDir dir, into;
    const ProcessResult r =
        RunExtractor(Extractor(dir, c.archive), into, kLimitsWork ? 3000000 : 0);
    EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "The archive is damaged")) << c.what << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << c.what << "\n" << r.out;
    EXPECT_TRUE(Entries(into).empty()) << c.what;
  }
}

// A member far larger than the memory the extractor may use is unpacked
// straight into its file.
TEST(SelfExtractor, UnpacksAMemberLargerThanItsMemory) {
  if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with the sanitizers";
  const std::string big(48u << 20, 'Z');
  TempDir dir, into;
  const std::string program = Extractor(dir, Archive({Member("BIG.DAT", big)}));
  const ProcessResult r = RunExtractor(program, into, 24 * 1024);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  struct stat st;
  ASSERT_EQ(stat(into.file("BIG.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(big.size()));
  EXPECT_TRUE(into.read("BIG.DAT") == big);
}

// Only DOS 8.3 names are unpacked; an archive holding any other name is
// refused as a whole, before anything is written.
TEST(SelfExtractor, UnpacksOnlyDosNames) {
  for (const char* name :
       {".bashrc", "-rf",  " ",      "A B.TXT",   "NUL",        "nul",   "NUL.TXT",     "CON",
        "AUX.DOC", "COM1", "LPT9.X", "CLOCK$",    "readme.doc", "A.B.C", "NINECHARS.X", "ABC.DEFG",
        "ABC.",    ".ABC", "A\xFF",  "\xE5X.TXT", "A*.TXT",     "A?",    "A\"B",        "A<B",
        "A|B",     "A+B",  "A=B",    "A;B",       "A,B",        "A[B]"}) {
    TempDir dir, into;
    const ProcessResult r = RunExtractor(
        Extractor(dir, Archive({Member("GOOD.TXT", "fine"), Member(name, "bad")})), into);
    EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "member 2 has no DOS 8.3 name")) << name << "\n" << r.out;
    EXPECT_TRUE(Entries(into).empty()) << name;
  }
  TempDir dir, into;
  const ProcessResult r =
      RunExtractor(Extractor(dir, Archive({Member("A-B_C.~1", "1"), Member("!#$%&'()", "2"),
                                           Member("@^{}.X12", "3"), Member("\x80\xFE.T", "4")})),
                   into);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Entries(into).size(), 4u);
  EXPECT_EQ(into.read("A-B_C.~1"), "1");
  EXPECT_EQ(into.read("\xC3\x87\xE2\x96\xA0.T"), "4");  // Ç and ■
}

// A name with a code page 437 character is written under the name the
// screen shows, and an entry that differs only in the case of a to z is
// asked about and replaced under its own name.
TEST(SelfExtractor, WritesANameAsItIsShown) {
  const std::string theta = "\xCE\x98";  // Θ, E9h in code page 437
  TempDir dir, into;
  const std::string program =
      Extractor(dir, Archive({Member("CAF\xE9.TXT", "new"), Member("N\xE9W.TXT", "other")}));
  into.write("caf" + theta + ".txt", "old");
  const ProcessResult r = RunExtractor(program, into, 0, "y");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "/caf" + theta + ".txt exists...Overwrite? (Y/N) Y")) << r.out;
  EXPECT_TRUE(Contains(r.out, "/N" + theta + "W.TXT  5 bytes")) << r.out;
  EXPECT_EQ(into.read("caf" + theta + ".txt"), "new");
  EXPECT_EQ(into.read("N" + theta + "W.TXT"), "other");
  EXPECT_EQ(Entries(into).size(), 2u);
}
