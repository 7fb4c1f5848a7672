#include <gtest/gtest.h>

#include <string>

#include "common/program_writer.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

std::string TailField() {
  std::string tail(36, '\0');
  const std::string text = "Varnel Ver 1.4b";
  tail[0] = static_cast<char>(text.size());
  tail.replace(1, text.size(), text);
  return tail;
}

std::string Trailer(uint32_t m) {
  std::string t(4, '\0');
  for (int i = 0; i < 4; i++) t[static_cast<size_t>(i)] = static_cast<char>(m >> (8 * i));
  return t;
}

const std::string kPredefined =
    "11 00 03 03 30 30 30 "
    "12 00 05 05 30 30 30 30 30";

TEST(ProgramBytes, WorkedExample) {
  auto run = CompileText(
      "VARIABLE NAME 10 \"abc\"\r\n"
      "LABEL TOP\r\n"
      "WRITELIN NAME\r\n"
      "GOTO TOP\r\n");
  ASSERT_FALSE(run->state->errorFlag) << run->screen;
  std::string bytes = ProgramBytes(*run->state, 0x01020304);
  std::string expected =
      "06 30 36 32 39 33 39 "
      "1E 00 00 00 03 00 " + kPredefined + " 13 00 0A 03 61 62 63 "
      "00 00 "
      "18 00 00 00 04 00 "
      "01 00 96 00 02 00 EE 01 13 00 03 00 8D 01 01 00 04 00 93 00";
  EXPECT_EQ(Hex(bytes.substr(0, bytes.size() - 40)), expected);
  EXPECT_EQ(bytes.substr(bytes.size() - 40, 36), TailField());
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4)), "04 03 02 01");
}

TEST(ProgramBytes, EmptySourceIs81BytesAfterTheModel) {
  auto run = CompileText("; only a comment\r\n\r\n");
  std::string bytes = ProgramBytes(*run->state, 300);
  ASSERT_EQ(bytes.size(), 81u);
  EXPECT_EQ(Hex(bytes.substr(0, 41)),
            "06 30 36 32 39 33 39 10 00 00 00 02 00 " + kPredefined +
                " 00 00 08 00 00 00 01 00 01 00 93 00");
  EXPECT_EQ(bytes.substr(41, 36), TailField());
  EXPECT_EQ(bytes.substr(77), Trailer(300));
}

TEST(ProgramBytes, LiteralsFollowVariablesAndUndeclaredValuesTakeNoFileRoom) {
  auto run = CompileText(
      "VARIABLE V 10\r\n"
      "COMPARE V '5' \r\n"
      "WRITE 5\r\n");
  ASSERT_FALSE(run->state->errorFlag) << run->screen;
  std::string bytes = ProgramBytes(*run->state, 0);
  // V: 4 bytes in the file, 14 in the area; the literal 5 once.
  EXPECT_NE(Hex(bytes).find("13 00 0A 00 FF 7F 01 01 35 00 00"), std::string::npos);
  EXPECT_EQ(run->state->variableBytes, 16u + 14 + 5);
  // COMPARE (command 1) with its labels left out points at command 2 thrice.
  EXPECT_NE(Hex(bytes).find("01 00 72 05 13 00 FF 7F 02 00 02 00 02 00"), std::string::npos);
}

TEST(ProgramWriter, StopsAtTheFirstFailedWriteAndCutsValuesToTheirRoom) {
  struct Sink {
    std::string bytes;
    int writesLeft;
  } sink{"", 2};
  auto write = [](void* ctx, const uint8_t* b, uint32_t n) {
    Sink& s = *static_cast<Sink*>(ctx);
    if (s.writesLeft-- <= 0) return false;
    s.bytes.append(reinterpret_cast<const char*>(b), n);
    return true;
  };
  ProgramWriter w;
  WriterBegin(&w, ProgramSink{&sink, write});
  const uint8_t value[] = {'a', 'b', 'c', 'd'};
  WriteVarEntry(&w, 19, 2, value, 4);
  WriteSignature(&w);
  WriteSignature(&w);
  EXPECT_TRUE(w.failed);
  EXPECT_EQ(Hex(sink.bytes), "13 00 02 02 61 62");
  EXPECT_EQ(w.written, 6u);
}

}  // namespace
