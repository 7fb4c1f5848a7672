/*
 * Checks that paths pushed as parent, separator and name come back whole in reverse order, popped
 * into one reused PathText, and that this text appends and clears correctly.
 */
#include <gtest/gtest.h>

#include <string>

#include "remover/path_buffer.h"

TEST(PathStack, LastPushedComesOffFirstWithItsWholeText) {
  PathStack stack;
  PathText out;
  ASSERT_TRUE(StackPush(&stack, "\\", 1, nullptr, nullptr));
  // An empty parent gives \A for an entry of the root; passing "\" as parent would double the
  // separator.
  ASSERT_TRUE(StackPush(&stack, "", 0, "\\", "A"));
  ASSERT_TRUE(StackPush(&stack, "\\A", 2, "\\", "LONGER NAME.DIR"));
  EXPECT_EQ(stack.count, 3u);
  ASSERT_TRUE(StackPop(&stack, &out));
  EXPECT_EQ(std::string(out.data, out.length), "\\A\\LONGER NAME.DIR");
  ASSERT_TRUE(StackPop(&stack, &out));
  // Built without the length, so the shorter path must be terminated over the longer one popped
  // before.
  EXPECT_EQ(std::string(out.data), "\\A");
  ASSERT_TRUE(StackPop(&stack, &out));
  EXPECT_EQ(std::string(out.data), "\\");
  EXPECT_FALSE(StackPop(&stack, &out));
  StackRelease(&stack);
  PathRelease(&out);
}

// A drive can make far more than 200 directories wait at once, with paths
// far beyond 255 characters; the stack keeps every one of them whole.
TEST(PathStack, GrowsPastTwoHundredPathsAndPastTwoHundredFiftyFiveCharacters) {
  PathStack stack;
  PathText out;
  const std::string deep(1000, 'D');
  for (int i = 0; i < 5000; ++i) {
    const std::string name = std::to_string(i);
    ASSERT_TRUE(StackPush(&stack, deep.data(), deep.size(), "\\", name.c_str()));
  }
  for (int i = 4999; i >= 0; --i) {
    ASSERT_TRUE(StackPop(&stack, &out));
    // The first pop gives i = 4999: 1000 + 1 + 4 = 1005 characters.
    ASSERT_EQ(std::string(out.data, out.length), deep + "\\" + std::to_string(i));
  }
  EXPECT_EQ(stack.count, 0u);
  StackRelease(&stack);
  PathRelease(&out);
}

TEST(PathText, AppendsAndClears) {
  PathText t;
  ASSERT_TRUE(PathClear(&t));
  EXPECT_EQ(std::string(t.data), "");
  ASSERT_TRUE(PathAppendC(&t, "\\SUB"));
  // Only the first 4 characters, \*.*, are taken, so the length becomes 4 + 4 = 8.
  ASSERT_TRUE(PathAppend(&t, "\\*.*xyz", 4));
  EXPECT_EQ(std::string(t.data), "\\SUB\\*.*");
  EXPECT_EQ(t.length, 8u);
  ASSERT_TRUE(PathClear(&t));
  EXPECT_EQ(t.length, 0u);
  PathRelease(&t);
}
