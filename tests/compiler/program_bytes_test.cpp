/*
 * Compiles short sources and compares the resulting program image with bytes worked out by hand.
 * CompileText gives the compiler state and ProgramBytes turns it, together with a 32-bit number,
 * into the file's bytes, which Hex makes readable for comparison. The image runs from a signature
 * through variable records, a zero count and command records to a fixed text field and the 32-bit
 * number. ProgramFault walks that same layout without fixed expectations, and the last test drives
 * the writer directly against a sink that starts refusing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/program_writer.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

// Builds the 36-byte field before the final number: a length byte, the text, then NULs. The text
// has 15 characters, so byte 0 is 15 and 20 NULs remain after it. The equal lengths given to
// replace keep the string at 36.
std::string TailField() {
  std::string tail(36, '\0');
  const std::string text = "Varnel Ver 1.4b";
  tail[0] = static_cast<char>(text.size());
  tail.replace(1, text.size(), text);
  return tail;
}

// The number with its low byte first: 300 is 0x12C and gives 2C 01 00 00.
std::string Trailer(uint32_t m) {
  std::string t(4, '\0');
  for (int i = 0; i < 4; i++) t[static_cast<size_t>(i)] = static_cast<char>(m >> (8 * i));
  return t;
}

// Each record is a two-byte VarId, the maximum length, the stored length and the value. These are
// VarId 17 with "000" and VarId 18 with "00000", which take 7 + 9 = 16 bytes.
const std::string kPredefined =
    "11 00 03 03 30 30 30 "
    "12 00 05 05 30 30 30 30 30";

// The variable area 1E is 30: 16 for the predefined records and 4 + 10 for NAME, which counts its
// maximum length although only "abc" is stored. The command area 18 is 24: a 4-byte start plus
// records of 4, 6, 6 and 4 bytes, the last being the HALT added at the end.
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

// 81 is 7 for the signature, 6 + 16 for the variables, 2 for the zero count, 6 + 4 for the single
// HALT, and 36 + 4 for the tail.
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

// Reads a compiled program as the loader does and says what is wrong with
// it: header counts and area sizes that differ from the records, a VarId
// given twice, bytes left over or missing. Empty when it is sound.
std::string ProgramFault(const std::string& b) {
  // Starts behind the signature, a length byte and six characters.
  size_t p = 7;
  auto need = [&](size_t n) { return p + n <= b.size(); };
  auto u8 = [&]() { return static_cast<uint8_t>(b[p++]); };
  // The low byte is read in a statement of its own because the operands of | have no fixed order
  // of evaluation, and each u8() moves p. u32 does the same with its low half.
  auto u16 = [&]() { uint16_t v = static_cast<uint16_t>(u8()); return static_cast<uint16_t>(v | u8() << 8); };
  auto u32 = [&]() { uint32_t lo = u16(); return lo | static_cast<uint32_t>(u16()) << 16; };
  if (!need(6)) return "no variable header";
  uint32_t area = u32();
  int count = static_cast<int16_t>(u16());
  uint32_t sum = 0;
  std::set<int> ids;
  for (int i = 0; i < count; i++) {
    if (!need(4)) return "variable record " + std::to_string(i) + " missing";
    int id = static_cast<int16_t>(u16());
    uint8_t max = u8();
    uint8_t len = u8();
    if (!need(len)) return "variable value cut short";
    p += len;
    // The area counts the room a value may grow into, not the bytes stored, so max is added here
    // while p moves by len.
    sum += 4u + max;
    if (!ids.insert(id).second) return "VarId " + std::to_string(id) + " twice";
  }
  if (sum != area) return "variable area " + std::to_string(area) + ", records " + std::to_string(sum);
  // The 8 bytes are the zero count and the command header of 4 + 2, so both reads below are
  // covered as well.
  if (!need(8) || u16() != 0) return "no reserved count";
  uint32_t commandArea = u32();
  int commands = static_cast<int16_t>(u16());
  // The command area includes 4 bytes beyond its records, so a program with HALT alone has 8.
  sum = 4;
  for (int i = 0; i < commands; i++) {
    if (!need(4)) return "command record " + std::to_string(i) + " missing";
    p += 3;
    uint8_t n = u8();
    if (!need(2u * n)) return "command operands cut short";
    p += 2u * n;
    sum += 4u + 2u * n;
  }
  if (sum != commandArea) return "command area " + std::to_string(commandArea) + ", records " + std::to_string(sum);
  if (b.size() - p != 40) return std::to_string(b.size() - p) + " bytes after the commands";
  return "";
}

// Whatever the source, a compile without errors gives a program whose header
// agrees with its records.
TEST(ProgramBytes, HeaderAgreesWithTheRecordsOfEveryCompiledProgram) {
  const char* sources[] = {
      "VARIABLE X 0\r\nVARIABLE X 5 \"hi\"\r\nWRITELIN X\r\n",
      "VARIABLE X 256\r\nVARIABLE X 5\r\nWRITELIN X\r\n",
      "VARIABLE CLP%1 2\r\nWRITELIN CLP%01\r\nVARIABLE CLP%01 10\r\n",
      "VARIABLE CLP%1 0\r\nVARIABLE CLP%1 4\r\nWRITELIN CLP%1\r\n",
      "WRITE CLP%2 X 'a' 5\r\nVARIABLE X 3\r\nVARIABLE CLP%2 10\r\nWRITE 'a'\r\n",
      "VARIABLE ERRORLEVEL 9\r\nLABEL A\r\nCOMPARE A B\r\nVARIABLE A 1\r\nVARIABLE B 1\r\n",
  };
  for (const char* source : sources) {
    auto run = CompileText(source);
    if (run->state->errorFlag) continue;  // no executable is written
    EXPECT_EQ(ProgramFault(ProgramBytes(*run->state, 0)), "") << source;
  }
}

// Two writes are let through, and the expected bytes show that the entry uses them up, so the
// first signature already fails. The four-byte value is cut to its maximum length of 2, in the
// length byte too, and written counts just the 6 bytes that the sink took.
TEST(ProgramWriter, StopsAtTheFirstFailedWriteAndCutsValuesToTheirRoom) {
  struct Sink {
    std::string bytes;
    int writesLeft;
  } sink{"", 2};
  // Captures nothing and reaches the sink through ctx. Once writesLeft is used up it goes below
  // zero, so later calls are refused too.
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
