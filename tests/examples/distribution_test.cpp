// The distribution as built: the LZH archive and the self-extracting
// program hold every product file but themselves, run-hello.sh works, and
// cmake --install lays out all 21 files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "tests/examples/example_support.h"

namespace {

// The product file list, read from the one list the remover is built from.
std::vector<std::string> ProductFiles() {
  const std::string def =
      ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/remover/product_files.def");
  std::vector<std::string> names;
  const std::string mark = "PRODUCT_FILE(\"";
  for (size_t at = def.find("\n" + mark); at != std::string::npos;
       at = def.find("\n" + mark, at + 1)) {
    const size_t start = at + 1 + mark.size();
    names.push_back(def.substr(start, def.find('"', start) - start));
  }
  return names;
}

std::vector<std::string> PackedFiles() {
  std::vector<std::string> names;
  for (const std::string& n : ProductFiles()) {
    if (n != "VARNEL14.EXE" && n != "VARNEL14.LZH") names.push_back(n);
  }
  return names;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Distribution, LzhArchiveHoldsEveryOtherProductFile) {
  const std::string bytes = ReadFileBytes(DistFile("VARNEL14.LZH"));
  std::vector<LzhMember> members;
  std::string error;
  ASSERT_TRUE(
      LzhRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &members, &error))
      << error;
  const std::vector<std::string> expected = PackedFiles();
  ASSERT_EQ(expected.size(), 19u);
  ASSERT_EQ(members.size(), expected.size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, expected[i]);
    const std::string staged = ReadFileBytes(DistFile("stage/" + expected[i]));
    EXPECT_TRUE(std::string(members[i].data.begin(), members[i].data.end()) == staged)
        << expected[i];
  }
}

TEST(Distribution, SelfExtractorUnpacksIntoTheNamedDirectory) {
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
TEST(Distribution, SelfExtractorReplacesLinksAndNeverWritesThroughThem) {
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
TEST(Distribution, SelfExtractorKeepsTheOldFileWhenTheDiskIsFull) {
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

TEST(Distribution, SelfExtractorRefusesAMissingDirectoryAndADamagedArchive) {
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

TEST(Distribution, RunHelloCompilesAndRunsAHello) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {std::string(VARNEL_SOURCE_DIR) + "/examples/run-hello.sh"};
  spec.env["VARNEL_BUILD"] = VARNEL_BUILD_DIR;
  spec.timeoutSeconds = 60;
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "hello: 6 source lines")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Your name? Ann\nHello, Ann\n")) << r.out;
}

// README's first command builds the product alone, optimised and without
// debugging sections: configured from the default preset into a folder of
// its own, the build type is Release and nothing of the tests is built.
TEST(Distribution, DefaultPresetBuildsTheProductAloneInRelease) {
  TempDir build;
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c",
               "cmake -S \"$0\" -B \"$1\" --preset default >/dev/null &&"
               " grep '^CMAKE_BUILD_TYPE:' \"$1/CMakeCache.txt\" &&"
               " ninja -C \"$1\" -t inputs all",
               VARNEL_SOURCE_DIR, build.path()};
  spec.timeoutSeconds = 120;
  const ProcessResult r = RunProcess(spec);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "CMAKE_BUILD_TYPE:STRING=Release\n")) << r.out;
  for (const char* product : {"bin/DRAVOK.EXE", "bin/ZORVIK.MDL", "bin/WENTRAX.EXE"})
    EXPECT_TRUE(Contains(r.out, product)) << product << "\n" << r.out;
  for (const char* test_part : {"gtest", "_test", "bench"})
    EXPECT_FALSE(Contains(r.out, test_part)) << test_part << "\n" << r.out;
}

TEST(Distribution, InstallLaysOutTheTwentyOneProductFiles) {
  TempDir prefix;
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "cmake --install \"$0\" --prefix \"$1\" >/dev/null", VARNEL_BUILD_DIR,
               prefix.path()};
  spec.timeoutSeconds = 120;
  const ProcessResult r = RunProcess(spec);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> names = ProductFiles();
  ASSERT_EQ(names.size(), 21u);
  for (const std::string& n : names) {
    struct stat st;
    ASSERT_EQ(stat(prefix.file(std::string(VARNEL_PRODUCT_DIR) + "/" + n).c_str(), &st), 0) << n;
    const bool program =
        n.size() > 4 && (n.substr(n.size() - 4) == ".EXE" || n.substr(n.size() - 4) == ".MDL");
    EXPECT_EQ((st.st_mode & 0111) != 0, program) << n;
  }
  EXPECT_TRUE(ReadFileBytes(prefix.file(std::string(VARNEL_PRODUCT_DIR) + "/VARNEL14.LZH")) ==
              ReadFileBytes(DistFile("VARNEL14.LZH")));
}

// The fuzz seed corpus is made from the sources of the tree; a build folder
// given relative to the working directory must give the compiled programs
// too, not only the sources.
TEST(FuzzCorpus, RelativeBuildFolderGivesTheRuntimeSeeds) {
  const std::string build = VARNEL_BUILD_DIR;
  const size_t slash = build.find_last_of('/');
  ASSERT_NE(slash, std::string::npos);
  TempDir out;
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {std::string(VARNEL_SOURCE_DIR) + "/tests/fuzz/make_corpus.sh",
               build.substr(slash + 1), out.path()};
  spec.cwd = build.substr(0, slash);
  spec.timeoutSeconds = 120;
  const ProcessResult r = RunProcess(spec);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_FALSE(ReadFileBytes(out.file("runtime/WORDS")).empty()) << r.out;
  EXPECT_FALSE(ReadFileBytes(out.file("runtime/INSTALL")).empty()) << r.out;
}
