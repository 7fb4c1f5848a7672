/*
 * Feeds source text to the scanner from memory and checks how it is cut into lines, statements and
 * tokens. ScanAll calls ReadStatement until the end of the source and copies what each call leaves
 * in the shared CompilerState into a Scan, which the tests then compare with tables of expected
 * words. Literals appear in the tokens with double quotes around them whichever quote the source
 * used, which sets them apart from words, and words come out in upper case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler_state.h"
#include "compiler/scanner.h"
#include "compiler/source_input.h"
#include "tests/support/own_text.h"

namespace {

struct Scan {
  std::vector<std::vector<std::string>> statements;  // tokens up to the first empty
  std::string screen;
  int lines = 0;
  bool errorFlag = false;
  std::vector<std::string> messageLines;
};

// Scans the whole text and collects one entry in statements and in messageLines for each
// statement, so the two share an index. The state is static and is reset here, so no flag or line
// number carries over from an earlier call.
Scan ScanAll(const std::string& text) {
  static CompilerState s;  // large; reused
  s = CompilerState();
  Scan scan;
  ByteText screen;
  s.screenCapture = &screen;
  SourceFromMemory(s.source, reinterpret_cast<const uint8_t*>(text.data()),
                   static_cast<uint32_t>(text.size()));
  for (;;) {
    ReadStatement(s);
    if (s.endOfSource) break;
    std::vector<std::string> tokens;
    // Token 0 is taken even when empty, so each entry has a first word to look at. An empty
    // literal does not end the loop, since its token still holds the two quotes.
    for (int k = 0; k < kTokenCount && (k == 0 || !s.tokens[k].empty()); k++)
      tokens.push_back(Std(s.tokens[k]));
    scan.statements.push_back(tokens);
    scan.messageLines.push_back(Std(s.messageLine));
  }
  // The static state outlives the local screen, so the pointer must be cleared before returning.
  s.screenCapture = nullptr;
  scan.screen = Std(screen);
  scan.lines = s.lineNumber;
  scan.errorFlag = s.errorFlag;
  return scan;
}

using Tokens = std::vector<std::string>;

struct CutCase {
  const char* line;
  Tokens tokens;
  bool unterminated;
};

// Either quote closes a literal, and the character right after the closing one is dropped. So
// 'ab'cd leaves D, and "Don't" ends at the apostrophe, loses the t and opens a new literal with
// its last quote, which is never closed. A semicolon starts a comment after a blank but belongs to
// the word in CLEAR;X. After SETPATH= or PROMPT= the rest of the line becomes one literal and
// keeps its case and blanks.
TEST(Scanner, CutsStatementsIntoWordsAndLiterals) {
  const CutCase cases[] = {
      {"WRITE 'a ;b'", {"WRITE", "\"a ;b\""}, false},
      {"WRITE X ;show X", {"WRITE", "X"}, false},
      {"CLEAR;X", {"CLEAR;X"}, false},
      {"WRITEAT 1,2,'Hi, there'", {"WRITEAT", "1", "2", "\"Hi, there\""}, false},
      {"WRITEAT 1 , 2", {"WRITEAT", "1", "2"}, false},
      {"WRITE 'a',X", {"WRITE", "\"a\"", "X"}, false},
      {"WRITE 'a', X", {"WRITE", "\"a\"", "X"}, false},
      {"WRITE 'a'  X", {"WRITE", "\"a\"", "X"}, false},
      {"setpath=c:\\dos", {"SETPATH", "\"c:\\dos\""}, false},
      {"PROMPT $P$G", {"PROMPT", "$P$G"}, false},
      {"prompt=$p $g", {"PROMPT", "\"$p $g\""}, false},
      {"WRITE \"Don't\"", {"WRITE", "\"Don\""}, true},
      {"WRITE 'ab'cd", {"WRITE", "\"ab\"", "D"}, false},
      {"write x", {"WRITE", "X"}, false},
      {"\t  WRITELIN\t\"Mixed Case\"", {"WRITELIN", "\"Mixed Case\""}, false},
      {"WRITE ''", {"WRITE", "\"\""}, false},
      {"WRITE 'open", {"WRITE"}, true},
      {"X \"a\"\"b\"", {"X", "\"a\"", "B\""}, false},
  };
  for (const CutCase& c : cases) {
    Scan scan = ScanAll(std::string(c.line) + "\r\n");
    ASSERT_EQ(scan.statements.size(), 1u) << c.line;
    EXPECT_EQ(scan.statements[0], c.tokens) << c.line;
    EXPECT_EQ(scan.errorFlag, c.unterminated) << c.line;
    if (c.unterminated) {
      EXPECT_NE(scan.screen.find("[] Quoted literal not terminated"), std::string::npos);
    }
  }
}

// The 16 tokens are the command word and A1 to A15. A16 and A17 vanish without an error.
TEST(Scanner, KeepsFifteenOperandsAndDropsTheRest) {
  std::string line = "WRITE";
  for (int i = 1; i <= 17; i++) line += " A" + std::to_string(i);
  Scan scan = ScanAll(line);
  ASSERT_EQ(scan.statements.size(), 1u);
  ASSERT_EQ(scan.statements[0].size(), 16u);
  EXPECT_EQ(scan.statements[0][15], "A15");
  EXPECT_FALSE(scan.errorFlag);
}

// Six line ends give six lines, although HALT is the only statement. Skipped lines must count, or
// messages would name the wrong line.
TEST(Scanner, SkipsBlankAndCommentLinesButCountsThem) {
  Scan scan = ScanAll("\r\n   \r\n\t\t\r\n  ; comment\r\nHALT\r\n;\r\n");
  ASSERT_EQ(scan.statements.size(), 1u);
  EXPECT_EQ(scan.statements[0], Tokens{"HALT"});
  EXPECT_EQ(scan.lines, 6);
}

TEST(Scanner, MessageLineKeepsTheLineAsReadWithTabsMadeBlanks) {
  Scan scan = ScanAll("  WRITE\t'x' ;note\r\n");
  ASSERT_EQ(scan.messageLines.size(), 1u);
  EXPECT_EQ(scan.messageLines[0], "  WRITE 'x' ;note");
}

struct LineEndCase {
  const char* name;
  std::string text;
  Tokens words;  // command word of each statement
  int lines;
};

TEST(Scanner, LineEndsOfTheHostAndOfDos) {
  const LineEndCase cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}, 2},
      {"LF alone", "A\nB\n", {"A", "B"}, 2},
      {"CR alone", "A\rB\r", {"A", "B"}, 2},
      {"mixed", "A\r\nB\nC\rD", {"A", "B", "C", "D"}, 4},
      {"LF CR is two ends", "A\n\rB", {"A", "B"}, 3},
      {"no end at the end", "A\r\nB", {"A", "B"}, 2},
      {"Ctrl-Z ends the text", "A\r\n\x1A" "B\r\n", {"A"}, 1},
      {"Ctrl-Z inside a line", "A\r\nB\x1A" "C\r\nD\r\n", {"A", "B"}, 2},
      {"empty file", "", {}, 0},
  };
  for (const LineEndCase& c : cases) {
    Scan scan = ScanAll(c.text);
    Tokens words;
    for (const auto& st : scan.statements) words.push_back(st[0]);
    EXPECT_EQ(words, c.words) << c.name;
    EXPECT_EQ(scan.lines, c.lines) << c.name;
  }
}

TEST(Scanner, LongLinesAreCutAt255AndTheRestSkipped) {
  std::string longLiteral = "WRITE '" + std::string(300, 'x') + "'";
  Scan scan = ScanAll(longLiteral + "\r\nHALT\r\n");
  ASSERT_EQ(scan.statements.size(), 2u);
  EXPECT_EQ(scan.messageLines[0].size(), 255u);
  EXPECT_TRUE(scan.errorFlag);  // the closing quote was cut away
  EXPECT_EQ(scan.statements[1], Tokens{"HALT"});
  EXPECT_EQ(scan.lines, 2);
}

TEST(Scanner, NulAndHighBytesPassThroughAsCharacters) {
  // The explicit length carries the embedded NUL along; a string built from the bare pointer would
  // end there.
  std::string text = std::string("WRITE '\0\xFF\x80'", 12) + "\r\n";
  Scan scan = ScanAll(text);
  ASSERT_EQ(scan.statements.size(), 1u);
  ASSERT_EQ(scan.statements[0].size(), 2u);
  EXPECT_EQ(scan.statements[0][1], std::string("\"\0\xFF\x80\"", 5));
}

TEST(Scanner, SetpathWithEqualsNearTheLimitStaysWithinTheLine) {
  // 8 + 250 gives 258 characters, more than the 255 that a line keeps.
  std::string line = "SETPATH=" + std::string(250, 'p');
  Scan scan = ScanAll(line);
  ASSERT_EQ(scan.statements.size(), 1u);
  EXPECT_EQ(scan.statements[0][0], "SETPATH");
  EXPECT_TRUE(scan.errorFlag);  // the appended quote did not fit
}

}  // namespace
