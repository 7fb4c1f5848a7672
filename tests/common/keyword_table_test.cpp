#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common/keyword_table.h"

// The compiler's lookup walks the table in order and stops at the first
// text that sorts after the word, so the order is part of the language.
TEST(KeywordTable, IsInAscendingByteOrderAndEndsWithTheSentinel) {
  for (int i = 1; i < kKeywordCount; i++)
    EXPECT_LT(std::strcmp(kKeywordTable[i - 1].text, kKeywordTable[i].text), 0)
        << kKeywordTable[i].text;
  EXPECT_STREQ(kKeywordTable[kKeywordCount].text, "\xFF");
  EXPECT_EQ(kKeywordTable[kKeywordCount].opcode, 255);
}

TEST(KeywordTable, OpcodesAreDistinctAndTextsFitEightCharacters) {
  std::set<int> seen;
  for (int i = 0; i < kKeywordCount; i++) {
    EXPECT_TRUE(seen.insert(kKeywordTable[i].opcode).second) << kKeywordTable[i].text;
    EXPECT_LE(std::strlen(kKeywordTable[i].text), 8u);
  }
}

TEST(KeywordTable, FixedOpcodesSharedWithCompiledPrograms) {
  const struct {
    const char* text;
    int opcode;
  } fixed[] = {{"WRITELIN", 238}, {"GOTO", 141}, {"LABEL", 150}, {"HALT", 147},
               {"EXECUTE", 135},  {"COMPARE", 114}, {"SETPATH", 181}, {"BREAKOFF", 90},
               {"BREAKON", 89},   {"BOOT", 73},  {"?DIREXIS", 25}, {"VARIABLE", 224}};
  for (const auto& f : fixed) {
    bool found = false;
    for (int i = 0; i < kKeywordCount; i++)
      if (std::strcmp(kKeywordTable[i].text, f.text) == 0) {
        found = true;
        EXPECT_EQ(kKeywordTable[i].opcode, f.opcode) << f.text;
      }
    EXPECT_TRUE(found) << f.text;
  }
}
