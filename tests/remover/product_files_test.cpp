#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "remover/product_files.h"

// Every name must be a DOS 8.3 name in capitals, or the remover could never
// match the file that the distribution ships.
TEST(ProductFiles, TwentyOneDistinctEightDotThreeNamesInCapitals) {
  std::set<std::string> seen;
  for (int i = 0; i < kProductFileCount; ++i) {
    const std::string name = ProductFileName(i);
    EXPECT_TRUE(seen.insert(name).second) << name;
    const size_t dot = name.find('.');
    ASSERT_NE(dot, std::string::npos) << name;
    EXPECT_GE(dot, 1u) << name;
    EXPECT_LE(dot, 8u) << name;
    EXPECT_LE(name.size() - dot - 1, 3u) << name;
    EXPECT_LE(name.size(), 12u) << name;
    for (char c : name) {
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '.')
          << name;
    }
  }
  EXPECT_EQ(seen.size(), 21u);
}

TEST(ProductFiles, MatchIsExactAndCaseCounts) {
  const struct {
    const char* name;
    bool listed;
  } cases[] = {
      {"DRAVOK.EXE", true},  {"ZORVIK.MDL", true}, {"WENTRAX.EXE", true},
      {"VARNEL14.LZH", true}, {"dravok.exe", false}, {"Dravok.Exe", false},
      {"DRAVOK.BAK", false}, {"DRAVOK", false},     {"DRAVOK.EXE ", false},
      {"XDRAVOK.EXE", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProductFile(c.name), c.listed) << c.name;
}

// The composition the distribution is made of: four sources and one of
// them compiled, installer and cloner in both forms, the batch file beside
// its Varnel counterpart.
TEST(ProductFiles, CompositionOfTheDistribution) {
  int sources = 0;
  for (int i = 0; i < kProductFileCount; ++i) {
    const std::string name = ProductFileName(i);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".VRL") == 0) ++sources;
  }
  EXPECT_EQ(sources, 6);  // four examples, the installer and the cloner
  for (const char* pair : {"INSTALL", "CLONE"}) {
    EXPECT_TRUE(IsProductFile((std::string(pair) + ".VRL").c_str())) << pair;
    EXPECT_TRUE(IsProductFile((std::string(pair) + ".EXE").c_str())) << pair;
  }
  EXPECT_TRUE(IsProductFile("PATHS.BAT"));
  EXPECT_TRUE(IsProductFile("PATHS.VRL"));
  EXPECT_STREQ(ProductFileName(kProductFileCount), "");
}
