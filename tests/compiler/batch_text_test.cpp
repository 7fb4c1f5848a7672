// The lines of a batch file as the translation reads them, alike from its
// bytes in memory, from the open file, which is read again block by block,
// and from the file by name, closed between reads: line ends, Ctrl-Z,
// binary data, the encoding judged on the whole file, a line end cut by a
// block's end, and lines asked for again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/batch_text.h"
#include "platform/platform.h"
#include "tests/support/own_text.h"
#include "tests/support/process.h"

namespace {

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // in code page 437
  bool binary = false;
};

// Each line read, then the file (when opened by name) closed until the
// next one.
std::vector<std::string> ReadForward(BatchText& text) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < text.size(); i++) {
    lines.push_back(Std(text.Line(i)));
    text.Pause();
  }
  return lines;
}

std::vector<std::string> ReadBackward(BatchText& text) {
  std::vector<std::string> lines(text.size());
  for (size_t i = text.size(); i-- > 0;) lines[i] = Std(text.Line(i));
  return lines;
}

TEST(BatchText, SameLinesFromMemoryAndFromTheFile) {
  const std::string block(1023, 'x');  // the reader's block is 1 KiB
  const TextCase cases[] = {
      {"CR LF and LF", "A\r\nB\nC\r\n", {"A", "B", "C"}},
      {"a last line without LF", "A\r\nB", {"A", "B"}},
      {"CR alone ends no line", "A\rB\r\n", {"A\rB"}},
      {"a CR alone after the last LF", "A\n\r", {"A", ""}},
      {"blank lines", "\r\n\n \r\n", {"", "", " "}},
      {"Ctrl-Z ends the text", "A\r\nB\x1A" "C\r\nD\r\n", {"A", "B"}},
      {"a NUL after Ctrl-Z is not binary", std::string("A\r\n\x1A\0\0", 6), {"A"}},
      {"a NUL before is", std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}, true},
      {"UTF-8 becomes code page 437", "caf\xC3\xA9\r\n\xE2\x94\x80\r\n", {"caf\x82", "\xC4"}},
      // The whole file decides, the bytes after Ctrl-Z too: this one is
      // not UTF-8, so its bytes stay as they are.
      {"bytes after Ctrl-Z make it no UTF-8", "caf\xC3\xA9\r\n\x1A\xFF", {"caf\xC3\xA9"}},
      {"CR and LF in two blocks", block + "\r\ny", {block, "y"}},
      {"a line longer than a block", std::string(3000, 'z') + "\r\n", {std::string(3000, 'z')}},
      {"empty", "", {}},
  };
  TempDir dir;
  for (const TextCase& c : cases) {
    const ByteText bytes(c.bytes.data(), c.bytes.size());
    BatchText fromMemory(bytes);
    ASSERT_TRUE(fromMemory.Scan()) << c.name;
    dir.write("CASE.BAT", c.bytes);
    int handle = -1;
    ASSERT_EQ(PlatOpen(dir.file("CASE.BAT").c_str(), kOpenRead, &handle), 0);
    BatchText fromFile(handle);
    ASSERT_TRUE(fromFile.Scan()) << c.name;
    const ByteText path(dir.file("CASE.BAT").c_str());
    BatchText byName(BatchText::ByName{path});
    ASSERT_TRUE(byName.Scan()) << c.name;
    for (BatchText* text : {&fromMemory, &fromFile, &byName}) {
      EXPECT_EQ(text->binary(), c.binary) << c.name;
      if (c.binary) continue;
      EXPECT_EQ(ReadForward(*text), c.lines) << c.name;
      EXPECT_EQ(ReadBackward(*text), c.lines) << c.name;
      EXPECT_FALSE(text->readFailed()) << c.name;
    }
    PlatClose(handle);
  }
}

// A file that cannot be opened by name has no text.
TEST(BatchText, MissingFileByNameHasNoText) {
  TempDir dir;
  const ByteText path(dir.file("NONE.BAT").c_str());
  BatchText text(BatchText::ByName{path});
  EXPECT_FALSE(text.Scan());
}

TEST(BatchText, FirstCharacterWithoutCodePage437FormOfEachLine) {
  const ByteText bytes("5 \xE2\x82\xAC \xE2\x82\xBF\r\nplain \xC3\xA4\r\n");
  BatchText text(bytes);
  ASSERT_TRUE(text.Scan());
  uint32_t missing = 1;
  EXPECT_EQ(Std(text.Line(0, &missing)), "5 ? ?");
  EXPECT_EQ(missing, 0x20ACu);
  EXPECT_EQ(Std(text.Line(1, &missing)), "plain \x84");
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(Std(text.Line(0, &missing)), "5 ? ?");
  EXPECT_EQ(missing, 0x20ACu);
}

// A file longer than any batch file is not read to its end.
TEST(BatchText, FileLongerThanTheLimitIsRefused) {
  TempDir dir;
  dir.write("BIG.BAT", std::string(kBatchTextLimit, 'x') + "\r\n");
  int handle = -1;
  ASSERT_EQ(PlatOpen(dir.file("BIG.BAT").c_str(), kOpenRead, &handle), 0);
  BatchText text(handle);
  EXPECT_FALSE(text.Scan());
  PlatClose(handle);
}

}  // namespace
