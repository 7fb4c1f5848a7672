// Every bundled source compiles without errors with this build's compiler.
#include <gtest/gtest.h>

#include <string>

#include "tests/examples/example_support.h"

namespace {

struct Source {
  const char* folder;
  const char* name;
};

}  // namespace

TEST(ExamplesCompile, EveryBundledSourceCompilesWithoutErrors) {
  const Source sources[] = {{"examples", "MENU"}, {"examples", "CLOCK"}, {"examples", "WORDS"},
                            {"examples", "PATHS"}, {"dist", "INSTALL"},   {"dist", "CLONE"}};
  for (const Source& s : sources) {
    TempDir dir;
    const std::string file = std::string(s.name) + ".VRL";
    // Compiling a copy in a scratch folder keeps the output out of the source tree.
    CopyFile(std::string(VARNEL_SOURCE_DIR) + "/" + s.folder + "/" + file, dir.file(file));
    ProcessSpec spec;
    spec.program = VARNEL_BIN_DIR "/DRAVOK.EXE";
    spec.args = {file};
    spec.cwd = dir.path();
    const ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 0) << file;
    EXPECT_TRUE(dir.exists(std::string(s.name) + ".EXE")) << file << "\n" << r.out;
    const std::string listing = dir.read("QELVIN.ERR");
    // An error line in the listing is recognised by "] ".
    EXPECT_EQ(listing.find("] "), std::string::npos) << file << " has errors:\n" << listing;
    // An empty listing would pass the check above, so the summary text must be there too.
    EXPECT_NE(listing.find("commands, "), std::string::npos) << listing;
  }
}

// Sources are DOS text files: every line ends with a carriage return and
// a line feed, which the compiler needs to see the lines apart.
TEST(ExamplesCompile, SourcesAndDocumentsAreDosTextFiles) {
  const char* files[] = {"examples/MENU.VRL", "examples/CLOCK.VRL", "examples/WORDS.VRL",
                         "examples/PATHS.VRL", "dist/INSTALL.VRL",  "dist/CLONE.VRL",
                         "dist/PATHS.BAT",     "dist/ORDER.PRN",    "dist/REGISTER.PRN",
                         "docs/README.DOC",    "docs/GUIDE.DOC",    "docs/LANGREF.DOC",
                         "docs/CONVERT.DOC"};
  for (const char* f : files) {
    const std::string text = ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/" + f);
    // An empty text would pass the loop below without a single check.
    ASSERT_FALSE(text.empty()) << f;
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        // Testing i > 0 first keeps a line feed at the very start from reading before the text.
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << f << ": bare line feed at byte " << i;
        column = 0;
      } else if (text[i] != '\r') {
        // Counts bytes, leaving out carriage returns: 79 pass and the 80th fails.
        ++column;
        ASSERT_LE(column, 79u) << f << ": line too wide at byte " << i;
      }
    }
  }
}
