// The source's encoding: UTF-8 converted to code page 437, characters
// without a code page 437 form reported at their lines, code page 437
// sources read as they are, and the listing in the source's own encoding.
#include <gtest/gtest.h>

#include <string>

#include "compiler/text_encoding.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

TEST(SourceEncoding, LiteralsAreCodePage437WhateverTheSourceEncoding) {
  const struct {
    const char* name;
    std::string source;
    std::string literal;  // the bytes of the compiled literal
  } cases[] = {
      {"UTF-8",
       "WRITELIN \"Gr\xC3\xBC\xC3\x9F"
       "e\"\r\n",
       "Gr\x81\xE1"
       "e"},
      {"code page 437",
       "WRITELIN \"Gr\x81\xE1"
       "e\"\r\n",
       "Gr\x81\xE1"
       "e"},
      {"box drawing in UTF-8", "WRITE '\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97'\r\n", "\xC9\xCD\xBB"},
      {"box drawing in code page 437", "WRITE '\xC9\xCD\xBB'\r\n", "\xC9\xCD\xBB"},
      // C3 81 would read as UTF-8, but the E1 later in the file does not:
      // the whole source is code page 437.
      {"code page 437 that looks like UTF-8 in places", "WRITE '\xC3\x81'\r\nWRITE '\xE1'\r\n",
       "\xC3\x81"},
  };
  for (const auto& c : cases) {
    auto run = CompileText(c.source);
    EXPECT_FALSE(run->state->errorFlag) << c.name << run->listing();
    ASSERT_FALSE(run->state->literals.empty()) << c.name;
    EXPECT_EQ(run->state->literals[0].text, c.literal) << c.name;
  }
}

TEST(SourceEncoding, ACharacterWithoutACodePage437FormIsAnErrorAtItsLine) {
  auto run = CompileText(
      "WRITELIN 'ok \xC3\xA9'\r\n"
      "; the euro \xE2\x82\xAC in a comment\r\n"
      "WRITELIN '5 \xE2\x82\xAC and \xF0\x9F\x98\x80'\r\n");
  EXPECT_TRUE(run->state->errorFlag);
  EXPECT_EQ(run->listing(),
            "2  ; the euro ? in a comment\n[U+20AC] No code page 437 form for character\n\n"
            "3  WRITELIN '5 ? and ?'\n[U+20AC] No code page 437 form for character\n\n");
}

TEST(SourceEncoding, LineLimitCountsCharactersNotBytes) {
  std::string line = "WRITE '" + std::string(240, 'x');
  for (int i = 0; i < 20; i++) line += "\xC3\xA9";  // 20 two-byte characters
  auto run = CompileText(line + "'\r\n");
  // 7 + 240 + 8 characters fit into 255: the literal is cut, not garbled.
  EXPECT_EQ(run->state->messageLine.size(), 255u);
  EXPECT_EQ(run->state->messageLine.substr(247), std::string(8, '\x82'));
}

TEST(SourceEncoding, TextConversionsAtTheEdges) {
  uint32_t missing = 1;
  EXPECT_EQ(Cp437FromUtf8("\xE2\x94\x80\xCE\xB2", &missing), "\xC4\xE1");
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(Utf8FromCp437("\x81\xC4 a\x07"), "\xC3\xBC\xE2\x94\x80 a\x07");  // controls stay
  EXPECT_FALSE(IsUtf8BeyondAscii(reinterpret_cast<const uint8_t*>("plain"), 5));
  EXPECT_FALSE(IsUtf8BeyondAscii(reinterpret_cast<const uint8_t*>("\xC0\x80"), 2));  // overlong
  EXPECT_FALSE(
      IsUtf8BeyondAscii(reinterpret_cast<const uint8_t*>("\xED\xA0\x80"), 3));  // surrogate
  EXPECT_TRUE(IsUtf8BeyondAscii(reinterpret_cast<const uint8_t*>("\xF0\x9F\x98\x80"), 4));
  EXPECT_EQ(CodePointName(0x20AC), "U+20AC");
  EXPECT_EQ(CodePointName(0x1F600), "U+1F600");
}

// A file is judged block by block as it is read: wherever the blocks are
// cut, even inside a character, the judgement is the whole text's.
TEST(SourceEncoding, BlockByBlockJudgementIsTheWholeTextsWhereverItIsCut) {
  const std::string texts[] = {
      "plain",           "a\xC3\xA9z",         "\xF0\x9F\x98\x80!", "\xE2\x94\x80\xCE\xB2",
      "x\xC3",           "\xC3\x28",           "\xC0\x80",          "\xED\xA0\x80",
      "\xE2\x94",        "\xF0\x9F\x98",       "\xFF",              "ok\xE2\x94\x80\x80",
  };
  for (const std::string& t : texts) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(t.data());
    uint32_t n = static_cast<uint32_t>(t.size());
    bool whole = IsUtf8BeyondAscii(bytes, n);
    for (uint32_t a = 0; a <= n; a++)
      for (uint32_t b = a; b <= n; b++) {
        Utf8Scan scan;
        Utf8ScanBlock(scan, bytes, a);
        Utf8ScanBlock(scan, bytes + a, b - a);
        Utf8ScanBlock(scan, bytes + b, n - b);
        EXPECT_EQ(Utf8ScanBeyondAscii(scan), whole) << Hex(t) << " cut at " << a << ", " << b;
      }
  }
}

// The listing of a run keeps the encoding of its source: a UTF-8 source gets
// a UTF-8 map, a code page 437 source its own bytes.
TEST(SourceEncoding, ListingKeepsTheSourceEncoding) {
  const struct {
    std::string source;
    std::string mapLine;
  } cases[] = {
      {"WRITELIN 'Gr\xC3\xBC\xC3\x9F"
       "e'\r\n",
       "Literal (No Name)  5 Gr\xC3\xBC\xC3\x9F"
       "e\n"},
      {"WRITELIN 'Gr\x81\xE1"
       "e'\r\n",
       "Literal (No Name)  5 Gr\x81\xE1"
       "e\n"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("enc.vrl", c.source);
    ProcessResult r = RunDravok(d, {"enc", "+m"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(d.read("QELVIN.ERR").find(c.mapLine), std::string::npos) << d.read("QELVIN.ERR");
  }
  TempDir d;
  d.write("ZORVIK.MDL", StandInModel());
  d.write("euro.vrl", "WRITELIN '\xE2\x82\xAC'\r\n");
  ProcessResult r = RunDravok(d, {"euro"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string report =
      "Varnel Ver 1.4b\n1  WRITELIN '?'\n[U+20AC] No code page 437 form for character\n";
  EXPECT_EQ(d.read("QELVIN.ERR").substr(0, report.size()), report);
  EXPECT_FALSE(d.exists("EURO.EXE"));
}

}  // namespace
