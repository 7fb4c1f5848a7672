// The distribution as built: the LZH archive and the self-extracting
// program hold every product file but themselves, run-hello.sh works, and
// cmake --install lays out all 21 files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "tests/examples/example_support.h"

namespace {

// The product file list, read from the one list the remover is built from.
std::vector<std::string> ProductFiles() {
  const std::string def = ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/remover/product_files.def");
  std::vector<std::string> names;
  const std::string mark = "PRODUCT_FILE(\"";
  for (size_t at = def.find("\n" + mark); at != std::string::npos; at = def.find("\n" + mark, at + 1)) {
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

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Distribution, LzhArchiveHoldsEveryOtherProductFile) {
  const std::string bytes = ReadFileBytes(DistFile("VARNEL14.LZH"));
  std::vector<LzhMember> members;
  std::string error;
  ASSERT_TRUE(LzhRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &members, &error)) << error;
  const std::vector<std::string> expected = PackedFiles();
  ASSERT_EQ(expected.size(), 19u);
  ASSERT_EQ(members.size(), expected.size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, expected[i]);
    const std::string staged = ReadFileBytes(DistFile("stage/" + expected[i]));
    EXPECT_TRUE(std::string(members[i].data.begin(), members[i].data.end()) == staged) << expected[i];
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
}

TEST(Distribution, SelfExtractorRefusesAMissingDirectoryAndADamagedArchive) {
  TempDir dir;
  ProcessSpec spec;
  spec.program = DistFile("VARNEL14.EXE");
  spec.args = {dir.file("missing")};
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "does not exist")) << r.out;

  // One byte changed inside the packed GUIDE.DOC: nothing is unpacked.
  std::string bytes = ReadFileBytes(DistFile("VARNEL14.EXE"));
  const std::string guide = ReadFileBytes(DistFile("stage/GUIDE.DOC"));
  const size_t at = bytes.find(guide.substr(0, 200));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 100] ^= 1;
  dir.write("DAMAGED.EXE", bytes, 0755);
  TempDir into;
  spec.program = dir.file("DAMAGED.EXE");
  spec.args = {into.path()};
  r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "damaged")) << r.out;
  EXPECT_FALSE(into.exists("DRAVOK.EXE"));
}

TEST(Distribution, RunHelloCompilesAndRunsAnExample) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {std::string(VARNEL_SOURCE_DIR) + "/examples/run-hello.sh"};
  spec.env["VARNEL_BUILD"] = VARNEL_BUILD_DIR;
  spec.timeoutSeconds = 60;
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Building WORDS.EXE from WORDS.VRL")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Word: Hello\nIt has 5 characters.")) << r.out;
  EXPECT_TRUE(Contains(r.out, "That number is less than 100.")) << r.out;
}

TEST(Distribution, InstallLaysOutTheTwentyOneProductFiles) {
  TempDir prefix;
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "cmake --install \"$0\" --prefix \"$1\" >/dev/null", VARNEL_BUILD_DIR, prefix.path()};
  spec.timeoutSeconds = 120;
  const ProcessResult r = RunProcess(spec);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> names = ProductFiles();
  ASSERT_EQ(names.size(), 21u);
  for (const std::string& n : names) {
    struct stat st;
    ASSERT_EQ(stat(prefix.file(std::string(VARNEL_PRODUCT_DIR) + "/" + n).c_str(), &st), 0) << n;
    const bool program = n.size() > 4 && (n.substr(n.size() - 4) == ".EXE" || n.substr(n.size() - 4) == ".MDL");
    EXPECT_EQ((st.st_mode & 0111) != 0, program) << n;
  }
  EXPECT_TRUE(ReadFileBytes(prefix.file(std::string(VARNEL_PRODUCT_DIR) + "/VARNEL14.LZH")) ==
              ReadFileBytes(DistFile("VARNEL14.LZH")));
}
