// The compiler's own containers: texts, record arrays, the text index and
// the stable order, including what happens when memory runs out.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "common/byte_text.h"
#include "common/record_array.h"
#include "common/stable_order.h"
#include "common/store_array.h"
#include "common/text_index.h"

// Checks the containers against results worked out by hand, each test building its own objects.
// Texts are turned into std::string by pointer and length before they are compared, so bytes after
// a NUL count and a failure prints readably. The tests lean on the edges: positions past the end,
// sources that lie inside the object being changed, growth over thousands of records, and moves
// that must leave the source empty. The block test also depends on its order of takes and gives,
// because each expected position follows from the blocks taken or given back before it.
static std::string S(const ByteText& t) { return std::string(t.data(), t.size()); }

TEST(ByteText, SearchesAndCutsAtTheEdges) {
  ByteText t("C:\\DIR.X\\NAME.BAT");
  EXPECT_EQ(t.find_last_of("\\/:"), 8u);
  // The search starts at 9, so the dot of DIR.X at 6 is passed over and the one at 13 is found.
  EXPECT_EQ(t.find('.', 9), 13u);
  EXPECT_EQ(t.find('.', t.size()), ByteText::npos);
  EXPECT_EQ(t.find("NAME"), 9u);
  EXPECT_EQ(t.find(""), 0u);
  EXPECT_EQ(t.find("BATX"), ByteText::npos);
  EXPECT_EQ(t.rfind('.'), 13u);
  EXPECT_EQ(t.find_first_not_of("C:\\"), 3u);
  EXPECT_EQ(ByteText("   ").find_first_not_of(" "), ByteText::npos);
  EXPECT_EQ(ByteText("ab  ").find_last_not_of(" "), 1u);
  EXPECT_EQ(ByteText().find_last_of("x"), ByteText::npos);
  EXPECT_EQ(S(t.substr(14)), "BAT");
  EXPECT_EQ(S(t.substr(14, 99)), "BAT");
  EXPECT_EQ(S(t.substr(t.size())), "");
  // A start past the end gives an empty text, where std::string::substr would throw.
  EXPECT_EQ(S(t.substr(500)), "");
  // The last suffix has 18 characters and the text 17, so ends_with must compare lengths before it
  // steps back from the end.
  EXPECT_TRUE(t.starts_with("C:") && t.ends_with(".BAT") && !t.ends_with("C:\\DIR.X\\NAME.BATS"));
}

TEST(ByteText, KeepsNulBytesAndItsOwnNul) {
  ByteText t("a", 1);
  t.push_back('\0');
  t.append("b\0c", 3);
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(S(t), std::string("a\0b\0c", 5));
  EXPECT_EQ(t.c_str()[5], '\0');
  EXPECT_FALSE(t == "a");  // a C string stops at its NUL; the text does not
  t.resize(2);
  // Index 2 held 'b' before the cut, so resize has to write a new closing NUL when it shrinks the
  // text.
  EXPECT_EQ(t.c_str()[2], '\0');
  EXPECT_EQ(ByteText().c_str()[0], '\0');
}

TEST(ByteText, EditsThatReadFromThemselves) {
  ByteText t("abcdefghijklmnopqrstuvwxyz");  // longer than the first room
  t.append(t.data() + 20, 6);                // the source moves as it grows
  EXPECT_EQ(S(t), "abcdefghijklmnopqrstuvwxyzuvwxyz");
  // The source lies in the part that the insertion shifts: the two bytes "bc" must be the ones
  // from before the shift.
  t.insert(0, t.data() + 1, 2);
  EXPECT_EQ(S(t.substr(0, 5)), "bcabc");
  // Assigns the text a tail of its own buffer, so the bytes must survive until they are copied.
  t = t.c_str() + 5;
  EXPECT_EQ(S(t), "defghijklmnopqrstuvwxyzuvwxyz");
  t.erase(3);
  EXPECT_EQ(S(t), "def");
  t.erase(1, 1);
  t.insert(1, 3, '-');
  EXPECT_EQ(S(t), "d---f");
  t.erase(9, 1);  // past the end: nothing
  EXPECT_EQ(S(t), "d---f");
}

TEST(ByteText, ComparesInByteOrderAndJoins) {
  // Only the sign of compare counts. The \xFF row holds only if bytes compare as unsigned; as
  // signed chars it would come before "A".
  struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"ABC", "ABC", 0}, {"AB", "ABC", -1}, {"ABD", "ABC", 1}, {"", "A", -1}, {"\xFF", "A", 1}};
  for (const auto& c : cases) {
    int order = ByteText(c.a).compare(c.b);
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " " << c.b;
    EXPECT_EQ(ByteText(c.a) == ByteText(c.b), c.order == 0);
  }
  ByteText moved = ByteText("x") + "y" + ByteText("z") + '!';
  EXPECT_EQ(S("<" + moved), "<xyz!");
  ByteText other = moved;
  moved = static_cast<ByteText&&>(other);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(S(moved), "xyz!");
}

TEST(ByteText, WritesNumbersInDecimal) {
  EXPECT_EQ(S(Decimal(0)), "0");
  // Written as a subtraction because 2147483648 does not fit an int. The value has no positive
  // counterpart in int, so simply negating it before taking digits would overflow.
  EXPECT_EQ(S(Decimal(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(S(Decimal(4294967295u)), "4294967295");
  EXPECT_EQ(S(Decimal(static_cast<size_t>(65536))), "65536");
  EXPECT_EQ(S(Decimal(static_cast<int16_t>(-5))), "-5");
}

TEST(RecordArray, HoldsTextsThroughGrowthAndCopies) {
  RecordArray<ByteText> a;
  for (int i = 0; i < 1000; i++) a.push_back(Decimal(i) + " is a number long enough to own memory");
  a.push_back(a[0]);  // a record of the array itself, while the array grows
  ASSERT_EQ(a.size(), 1001u);
  EXPECT_EQ(S(a[999]), "999 is a number long enough to own memory");
  EXPECT_EQ(S(a.back()), S(a[0]));
  // The copy is read after the original is cleared, so it must own its texts and not share them.
  RecordArray<ByteText> b = a;
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(S(b[500]), "500 is a number long enough to own memory");
  b.resize(2);
  b.resize(4, ByteText("fill"));
  EXPECT_EQ(S(b[3]), "fill");
  int n = 0;
  for (const ByteText& t : b) n += static_cast<int>(t.size() > 0);
  EXPECT_EQ(n, 4);
}

TEST(TextIndex, KeepsTheFirstValueOfEachKey) {
  TextIndex index;
  int v = -1;
  EXPECT_FALSE(index.Find("A", &v));
  EXPECT_TRUE(index.Add("NAME", 1));
  EXPECT_FALSE(index.Add("NAME", 2));
  EXPECT_TRUE(index.Add(ByteText("NAME\0X", 6), 3));  // differs only after a NUL
  EXPECT_TRUE(index.Add("", 4));
  ASSERT_TRUE(index.Find("NAME", &v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(index.Find(ByteText("NAME\0X", 6), &v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(index.Contains(""));
  EXPECT_FALSE(index.Contains("NAM"));
  // Many keys: every one is still found after the index has grown.
  for (int i = 0; i < 20000; i++) index.Add("V" + Decimal(i), i);
  // The 20000 V keys plus "NAME", "NAME\0X" and the empty key; the refused second "NAME" adds
  // nothing.
  EXPECT_EQ(index.Count(), 20003u);
  for (int i = 0; i < 20000; i += 997) {
    ASSERT_TRUE(index.Find("V" + Decimal(i), &v));
    EXPECT_EQ(v, i);
  }
  index.Clear();
  EXPECT_FALSE(index.Contains("NAME"));
  EXPECT_TRUE(index.Add("NAME", 9));
}

TEST(StableOrder, SortsAndKeepsEqualRecordsInTheirOrder) {
  // Pairs of (key, arrival); sizes around the merge widths.
  for (size_t n : {0u, 1u, 2u, 7u, 64u, 1000u}) {
    RecordArray<int> keys;
    for (size_t i = 0; i < n; i++) keys.push_back(static_cast<int>((i * 7919) % 5));
    RecordArray<uint32_t> order;
    // The comparison is given record numbers, not keys, and the records stay where they are. With
    // n = 7 the keys are 0 4 3 2 1 0 4 and the order comes out as 0 5 4 3 2 1 6.
    StableOrder(order, n, [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    ASSERT_EQ(order.size(), n);
    for (size_t i = 1; i < n; i++) {
      int before = keys[order[i - 1]], after = keys[order[i]];
      // Equal keys need strictly rising record numbers, which also catches a record listed twice.
      ASSERT_TRUE(before < after || (before == after && order[i - 1] < order[i])) << n << " at " << i;
    }
  }
}

static void HandlerThatEnds() {
  fputs("handled\n", stderr);
  exit(3);
}

TEST(OutOfMemoryDeathTest, ARequestTooLargeEndsThroughTheHandler) {
  SetOutOfMemoryHandler(HandlerThatEnds);
  // The byte count, a quarter of the size_t range times 8, does not fit size_t, so it must not be
  // taken for a small request after wrapping. The statement runs in a child process, which is why
  // the handler may exit.
  EXPECT_EXIT(
      {
        RecordArray<uint64_t> huge;
        huge.reserve(static_cast<size_t>(-1) / 4);
      },
      testing::ExitedWithCode(3), "handled");
  SetOutOfMemoryHandler(nullptr);
}

// Blocks of the store: given back blocks are handed out again, joined with
// free neighbours, and the store's end comes back when its last block does.
TEST(StoreBlocks, GivenBackBlocksAreReusedAndJoined) {
  // Each g variable receives the size really granted, which may exceed the request; that size is
  // what must be given back and what places the next block.
  uint32_t ga = 0, gb = 0, gc = 0, gd = 0;
  uint32_t a = StoreTake(100, &ga);
  uint32_t b = StoreTake(200, &gb);
  uint32_t c = StoreTake(300, &gc);
  EXPECT_GE(ga, 100u);
  EXPECT_EQ(b, a + ga);
  EXPECT_EQ(c, b + gb);
  StoreGive(a, ga);
  StoreGive(b, gb);
  uint32_t d = StoreTake(ga + gb, &gd);  // fits only in the two joined
  EXPECT_EQ(d, a);
  StoreGive(d, gd);
  StoreGive(c, gc);  // the last block: the whole run goes back to the end
  uint32_t e = StoreTake(ga + gb + gc, &gd);
  EXPECT_EQ(e, a);
  // gd now holds the size granted for e, since the second take into it replaced that of d.
  StoreGive(e, gd);
}

TEST(StoreArray, InterleavedGrowthKeepsEveryRecord) {
  struct Pair {
    int32_t key;
    int16_t small;
  };
  StoreArray<Pair> one;
  StoreArray<int32_t> two;
  StoreBytes texts;
  // Adding to the three in turn makes them grow between one another, so growth that overwrote
  // another's records would show in the checks below.
  for (int i = 0; i < 20000; i++) {
    one.Add(Pair{i, static_cast<int16_t>(i % 1000)});
    two.Add(-i);
    if (i % 97 == 0) texts.Add("T" + Decimal(i));
  }
  ASSERT_EQ(one.size(), 20000u);
  for (size_t i = 0; i < one.size(); i += 7) {
    ASSERT_EQ(one.Get(i).key, static_cast<int32_t>(i));
    ASSERT_EQ(one.Get(i).small, static_cast<int16_t>(i % 1000));
    ASSERT_EQ(two.Get(i), -static_cast<int32_t>(i));
  }
  EXPECT_EQ(S(texts.Get(0, 2)), "T0");
  StoreArray<int32_t> moved(static_cast<StoreArray<int32_t>&&>(two));
  EXPECT_TRUE(two.empty());
  EXPECT_EQ(moved.Get(19999), -19999);
  moved.ResizeZeroed(20010);
  // Record 20005 is one of the ten added past the old end of 20000.
  EXPECT_EQ(moved.Get(20005), 0);
}

TEST(StoreBytes, TextsLongerThanOneCopyComeBackWhole) {
  StoreBytes bytes;
  std::string big;
  for (int i = 0; i < 70000; i++) big.push_back(static_cast<char>('a' + i % 26));
  uint32_t at0 = bytes.Add("x", 1);
  uint32_t at = bytes.Add(big.data(), big.size());
  EXPECT_EQ(at0, 0u);
  // Add returns a byte offset: the one-byte text before it puts the long one at 1, and the total
  // is 70001.
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(S(bytes.Get(at, big.size())), big);
  EXPECT_TRUE(bytes.Equals(at, big.data(), big.size()));
  big[69999] = '!';  // only the last byte differs
  EXPECT_FALSE(bytes.Equals(at, big.data(), big.size()));
  EXPECT_EQ(bytes.size(), 70001u);
}
