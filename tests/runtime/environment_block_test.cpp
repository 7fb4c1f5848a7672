// SetEnvironmentString on the bytes of a block: room, replacement, removal,
// matching of names, and the bytes behind the list.
#include "runtime/environment_block.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A block of `size` bytes: the strings (each ended by '\0' in `strings`),
// the closing empty string, then `tail` and zeros.
std::vector<uint8_t> Block(const std::string& strings, size_t size, const std::string& tail = "") {
  // The zero fill supplies every byte after the copied ones, so two blocks of one size compare
  // equal only if the space behind the list is zero too. Bytes of the strings or the tail beyond
  // `size` are dropped silently.
  std::vector<uint8_t> b(size, 0);
  // Every string already has its own zero, so the one added here is the closing empty string;
  // without strings the block begins with it.
  std::string all = strings + '\0' + tail;
  for (size_t i = 0; i < all.size() && i < size; i++) b[i] = static_cast<uint8_t>(all[i]);
  return b;
}

// The length goes in explicitly, so a zero byte inside `s` counts as a character: S("A") + '\0' +
// "B" gives a text of 3, which the cases with embedded zeros rely on.
Text T(const std::string& s) {
  Text t;
  TextSet(&t, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
  return t;
}

// A literal plus '\0' would be pointer arithmetic and append nothing; a std::string is needed
// first.
std::string S(const char* s) { return std::string(s); }
std::string Z(const std::string& s) { return s + '\0'; }

// 150 bytes of strings: "A=" and 146 x's, then its zero byte, then "B=x".
std::string Used150() { return Z("A=" + std::string(143, 'x')) + Z("B=x"); }

// `strings` and `expected` leave out the closing empty string, which Block adds. `tail` goes only
// into the starting block.
struct Case {
  const char* what;
  std::string strings;
  size_t size;
  std::string tail;
  std::string name;
  std::string value;
  bool result;
  std::string expected;  // the strings afterwards (ignored when result is false)
};

// Shown instead of the raw bytes of a case when a case fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// A test name from the case's description: its letters and digits, the
// words joined by '_'.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool gap = false;
  for (const char* p = info.param.what; *p != '\0'; p++) {
    bool word = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    if (!word) {
      // Separators before the first word leave `gap` false, so a name never starts with '_'.
      gap = !name.empty();
      continue;
    }
    // The '_' is written only when another word follows, so a run of separators gives one and
    // trailing ones give none: "ending in '=' gets" becomes "ending_in_gets".
    if (gap) name += '_';
    gap = false;
    name += *p;
  }
  return name;
}

class SetEnvironmentStringTable : public ::testing::TestWithParam<Case> {};

TEST_P(SetEnvironmentStringTable, GivesTheBlock) {
  const Case& c = GetParam();
  std::vector<uint8_t> block = Block(c.strings, c.size, c.tail);
  std::vector<uint8_t> before = block;
  Text name = T(c.name), value = T(c.value);
  EXPECT_EQ(SetEnvironmentString(block.data(), static_cast<uint32_t>(block.size()), &name, &value),
            c.result);
  // The expected block is built without the tail, so a successful change must also have zeroed
  // what stood behind the list.
  if (c.result)
    EXPECT_EQ(block, Block(c.expected, c.size)) << c.what;
  else
    EXPECT_EQ(block, before) << c.what << ": a refused change leaves the block as it was";
}

// The room cases count to the byte: 150 used, 8 characters, their zero and the closing zero make
// 160, and a ninth character makes 161. In the 16-byte block, "B=1" takes 4 and "A=12345678" takes
// 11, which with the closing zero is 16. The old string's room has to be given back first: its 5
// bytes kept beside the new ones would not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetEnvironmentStringTable,
    ::testing::Values(
        Case{"adds to an empty block", "", 32, "", "path", "C:\\DOS", true, Z("PATH=C:\\DOS")},
        Case{"160-byte block, Used 150, 8 characters fit", Used150(), 160, "", "NAME", "val",
             true, Used150() + Z("NAME=val")},
        Case{"160-byte block, Used 150, 9 characters do not", Used150(), 160, "", "NAME", "valu",
             false, ""},
        Case{"a longer value needs room only for the difference", Z("A=12") + Z("B=1"), 16, "",
             "A", "12345", true, Z("B=1") + Z("A=12345")},
        Case{"replacing up to the last byte fits", Z("A=12") + Z("B=1"), 16, "", "A", "12345678",
             true, Z("B=1") + Z("A=12345678")},
        Case{"one byte more does not", Z("A=12") + Z("B=1"), 16, "", "A", "123456789", false, ""},
        Case{"a replaced string moves to the end, others keep their order",
             Z("X=1") + Z("Y=2") + Z("Z=3"), 64, "", "Y", "9", true, Z("X=1") + Z("Z=3") + Z("Y=9")},
        Case{"an empty value removes the variable", Z("X=1") + Z("Y=2"), 32, "", "x", "", true,
             Z("Y=2")},
        Case{"removing a missing variable succeeds and needs no room", Z("X=1234567"), 11, "", "Q",
             "", true, Z("X=1234567")},
        Case{"everything behind the list is cleared (the own program path)", Z("X=1"), 48,
             S("\x01") + '\0' + "C:\\PROG.EXE", "Y", "2", true, Z("X=1") + Z("Y=2")},
        Case{"a lower-case entry is never matched", Z("path=a"), 32, "", "path", "b", true,
             Z("path=a") + Z("PATH=b")},
        Case{"a name ending in '=' gets no second one", Z("N=1"), 32, "", "n=", "2", true,
             Z("N=2")},
        Case{"code page 437 letters are upper-cased", "", 32, "", "\x84x", "1", true,
             Z("\x8EX=1")},
        Case{"a prefix of another name matches only its own", Z("PATH=a"), 32, "", "PAT", "b",
             true, Z("PATH=a") + Z("PAT=b")},
        Case{"an empty name is refused", Z("X=1"), 32, "", "", "v", false, ""},
        Case{"a zero byte in the value would split the block", "", 32, "", "A", S("a") + '\0' + "B=b",
             false, ""},
        Case{"a zero byte in the name is refused", "", 32, "", S("A") + '\0' + "B", "1", false, ""}),
    CaseName);

TEST(SetEnvironmentString, RefusesABlockWithoutItsClosingEmptyString) {
  std::vector<uint8_t> block(8, 'x');
  std::vector<uint8_t> before = block;
  // An empty value asks for a removal, which needs no room, so the refusal can only come from the
  // missing end of the list.
  Text name = T("A"), value = T("");
  EXPECT_FALSE(SetEnvironmentString(block.data(), 8, &name, &value));
  EXPECT_EQ(block, before);
}

TEST(SetEnvironmentString, RefusesAMissingBlock) {
  Text name = T("A"), value = T("1");
  EXPECT_FALSE(SetEnvironmentString(nullptr, 0, &name, &value));
  // The overload taking an EnvironmentBlock must refuse a null block just as the one taking
  // pointer and size does.
  EnvironmentBlock none = {nullptr, 0};
  EXPECT_FALSE(SetEnvironmentString(none, &name, &value));
}

TEST(SetEnvironmentString, FillsABlockToItsLastByte) {
  // 16 bytes: "AB=cdefghijklm" (14), its zero and the closing zero.
  std::vector<uint8_t> block = Block("", 16);
  Text name = T("AB"), fits = T("cdefghijklm"), tooLong = T("cdefghijklmn");
  // The refused value comes first, while the block is still empty; it would need 17 bytes.
  // Anything it left behind would show in the comparison at the end.
  EXPECT_FALSE(SetEnvironmentString(block.data(), 16, &name, &tooLong));
  ASSERT_TRUE(SetEnvironmentString(block.data(), 16, &name, &fits));
  EXPECT_EQ(block, Block(Z("AB=cdefghijklm"), 16));
}

}  // namespace
