// The self-extracting program as the build makes it: it unpacks every
// packed file into the folder it is given, asks before it replaces one,
// never writes through a link, keeps the old file when the new one cannot
// be written whole, and refuses a missing folder and a damaged archive.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/product_list.h"

namespace {

std::string DistFile(const std::string& name) { return std::string(VARNEL_DIST_DIR) + "/" + name; }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SelfExtractor, UnpacksIntoTheNamedDirectory) {
  TempDir into;
  ProcessSpec spec;
  spec.program = DistFile("VARNEL14.EXE");
  spec.args = {into.path()};
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const std::string& f : PackedFiles()) {
    EXPECT_TRUE(ReadFileBytes(into.file(f)) == ReadFileBytes(DistFile("stage/" + f))) << f;
  }
  struct stat st;
  ASSERT_EQ(stat(into.file("DRAVOK.EXE").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0100, 0u);
  EXPECT_TRUE(Contains(r.out, "19 files unpacked.")) << r.out;

  // Unpacking again asks for each file; N keeps what is there.
  into.write("GUIDE.DOC", "my own notes");
  spec.input = std::string(19, 'n');
  const ProcessResult again = RunProcess(spec);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(into.read("GUIDE.DOC"), "my own notes");
  EXPECT_TRUE(Contains(again.out, "GUIDE.DOC exists...Overwrite? (Y/N) N")) << again.out;
  EXPECT_TRUE(Contains(again.out, "0 files unpacked, 19 files kept as they were.")) << again.out;
}

// Links in the target folder are entries like any other: unpacking asks
// about them and replaces the link itself, so nothing outside the folder
// is written, whether the link points at a file, at nothing, or matches a
// member's name only case-blind.
TEST(SelfExtractor, ReplacesLinksAndNeverWritesThroughThem) {
  TempDir outside;
  outside.write("precious.txt", "the user's own file");
  outside.write("other.txt", "another file of the user");
  TempDir into;
  ASSERT_EQ(symlink(outside.file("precious.txt").c_str(), into.file("GUIDE.DOC").c_str()), 0);
  ASSERT_EQ(symlink(outside.file("created-by-link").c_str(), into.file("README.DOC").c_str()), 0);
  ASSERT_EQ(symlink(outside.file("other.txt").c_str(), into.file("convert.doc").c_str()), 0);
  ProcessSpec spec;
  spec.program = DistFile("VARNEL14.EXE");
  spec.args = {into.path()};
  spec.input = "yyy";
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const char* asked : {"/GUIDE.DOC exists", "/README.DOC exists", "/convert.doc exists"}) {
    EXPECT_TRUE(Contains(r.out, asked)) << asked << r.out;
  }
  EXPECT_EQ(outside.read("precious.txt"), "the user's own file");
  EXPECT_EQ(outside.read("other.txt"), "another file of the user");
  EXPECT_FALSE(outside.exists("created-by-link"));
  const struct {
    const char* entry;
    const char* member;
  } replaced[] = {
      {"GUIDE.DOC", "GUIDE.DOC"}, {"README.DOC", "README.DOC"}, {"convert.doc", "CONVERT.DOC"}};
  for (const auto& e : replaced) {
    struct stat st;
    ASSERT_EQ(lstat(into.file(e.entry).c_str(), &st), 0) << e.entry;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << e.entry;
    EXPECT_TRUE(into.read(e.entry) == ReadFileBytes(DistFile(std::string("stage/") + e.member)))
        << e.entry;
  }
  EXPECT_FALSE(into.exists("CONVERT.DOC")) << "a second entry beside convert.doc";
  EXPECT_TRUE(Contains(r.out, "19 files unpacked.")) << r.out;
}

// A replacement that cannot be written whole leaves the old file as it
// was and says why; no half-written file is left behind.
TEST(SelfExtractor, KeepsTheOldFileWhenTheDiskIsFull) {
  TempDir into;
  into.write("DRAVOK.EXE", "the old compiler", 0755);
  ProcessSpec spec;
  spec.program = "/bin/sh";
  // A file-size limit of 64 KiB stands in for a full disk: DRAVOK.EXE is
  // larger, so its new copy cannot be written.
  spec.args = {"-c", "ulimit -f 64 && exec \"$0\" \"$1\"", DistFile("VARNEL14.EXE"), into.path()};
  spec.input = "y";
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "/DRAVOK.EXE could not be written: disk full")) << r.out;
  EXPECT_EQ(into.read("DRAVOK.EXE"), "the old compiler");
  EXPECT_TRUE(Contains(r.out, "could not be unpacked.")) << r.out;
  DIR* dir = opendir(into.path().c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    EXPECT_TRUE(ReadFileBytes(into.file(name)) == ReadFileBytes(DistFile("stage/" + name)) ||
                name == "DRAVOK.EXE")
        << "left behind: " << name;
  }
  closedir(dir);
}

TEST(SelfExtractor, RefusesAMissingDirectoryAndADamagedArchive) {
  TempDir dir;
  ProcessSpec spec;
  spec.program = DistFile("VARNEL14.EXE");
  spec.args = {dir.file("missing")};
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "does not exist")) << r.out;

  // Bytes changed in the middle of the archive, inside some member:
  // nothing is unpacked.
  std::string bytes = ReadFileBytes(DistFile("VARNEL14.EXE"));
  ASSERT_GT(bytes.size(), 8u);
  size_t offset = 0;
  for (int i = 3; i >= 0; --i)
    offset = offset << 8 | static_cast<uint8_t>(bytes[bytes.size() - 4 + static_cast<size_t>(i)]);
  ASSERT_LT(offset, bytes.size());
  const size_t middle = offset + (bytes.size() - offset) / 2;
  for (size_t i = 0; i < 16; ++i) bytes[middle + i] = static_cast<char>(bytes[middle + i] ^ 0x5A);
  dir.write("DAMAGED.EXE", bytes, 0755);
  TempDir into;
  spec.program = dir.file("DAMAGED.EXE");
  spec.args = {into.path()};
  r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "damaged")) << r.out;
  EXPECT_FALSE(into.exists("DRAVOK.EXE"));
}

}  // namespace
