// The distribution as built: the LZH archive holds every product file but
// the two archives, run-hello.sh works, and cmake --install lays out all
// 21 files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "tests/examples/example_support.h"
#include "tests/support/product_list.h"

namespace {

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
