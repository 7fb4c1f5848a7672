#include <gtest/gtest.h>

#include <string>

#include "common/number_syntax.h"

namespace {

struct Case {
  const char* text;
  bool reads;
  int32_t value;
};

using Reader = bool (*)(const uint8_t*, int, int32_t*);

bool Read(Reader read, const std::string& s, int32_t* v) {
  return read(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()), v);
}

TEST(NumberSyntax, ReadsAndRefuses) {
  const Case cases[] = {
      {"0", true, 0},
      {"5", true, 5},
      {"05", true, 5},
      {"   5", true, 5},         // leading blanks are skipped
      {"5 ", false, 0},          // nothing may follow
      {"\t5", false, 0},         // only code 32 counts as a blank
      {"+5", true, 5},
      {"-5", true, -5},
      {"- 5", false, 0},         // no blank after the sign
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},  // above the decimal range
      {"-2147483648", false, 0}, // so is its negation
      {"-2147483647", true, -2147483647},
      {"99999999999", false, 0},
      {"00000000000000000001", true, 1},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"$000000000FF", true, 255},  // leading zeros are not significant
      {"$100000000", false, 0},     // 33 significant bits
      {"$", false, 0},
      {"$G", false, 0},
      {"1$", false, 0},
      {"12a", false, 0},
      {"--5", false, 0},
      {"123456789", true, 123456789},   // the most plain digits read the short way
      {"1234567890", true, 1234567890}, // one more: the whole rule
      {"12345678a", false, 0},
  };
  // The short way for plain digits must agree with the rule on every text.
  for (Reader read : {Reader{ReadNumber}, Reader{ReadNumberQuick}}) {
    for (const Case& c : cases) {
      int32_t v = 12345;
      bool reads = Read(read, c.text, &v);
      EXPECT_EQ(reads, c.reads) << '"' << c.text << '"';
      if (c.reads && reads) {
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
      }
    }
  }
}

}  // namespace
