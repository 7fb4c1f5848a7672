// The key decoder: terminal sequences and their modifiers, UTF-8, split
// input, unknown sequences, and stream-mode bytes.
#include "platform/host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys as text: a character as its code, a key without one as "0:scan".
std::string Show(const DecodedKey* k, int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    if (!s.empty()) s += ' ';
    s += k[i].ch != 0 ? std::to_string(k[i].ch) : "0:" + std::to_string(k[i].scan);
  }
  return s;
}

// Feeds the bytes one at a time, then flushes as a timed-out wait would.
std::string Decode(KeyMode mode, const std::string& bytes, bool flush = true) {
  KeyDecoder d(mode);
  std::string all;
  DecodedKey k[KeyDecoder::kMaxOut];
  auto add = [&](int n) {
    std::string s = Show(k, n);
    if (s.empty()) return;
    if (!all.empty()) all += ' ';
    all += s;
  };
  for (unsigned char c : bytes) add(d.Feed(c, k));
  if (flush) add(d.Flush(k));
  return all;
}

std::string Term(const std::string& bytes) { return Decode(KeyMode::kTerminal, bytes); }

struct Case {
  const char* bytes;
  const char* keys;
};

TEST(KeyDecoderTerminal, SequencesGivePcScanCodes) {
  const Case cases[] = {
      {"\x1bOP", "0:59"},      {"\x1bOS", "0:62"},      {"\x1b[11~", "0:59"},
      {"\x1b[14~", "0:62"},    {"\x1b[15~", "0:63"},    {"\x1b[17~", "0:64"},
      {"\x1b[21~", "0:68"},    {"\x1b[23~", "0:133"},   {"\x1b[24~", "0:134"},
      {"\x1b[A", "0:72"},      {"\x1bOB", "0:80"},      {"\x1b[D", "0:75"},
      {"\x1b[C", "0:77"},      {"\x1b[H", "0:71"},      {"\x1bOF", "0:79"},
      {"\x1b[1~", "0:71"},     {"\x1b[7~", "0:71"},     {"\x1b[4~", "0:79"},
      {"\x1b[8~", "0:79"},     {"\x1b[5~", "0:73"},     {"\x1b[6~", "0:81"},
      {"\x1b[2~", "0:82"},     {"\x1b[3~", "0:83"},     {"\x1b[Z", "0:15"},
      {"\x1b[[A", "0:59"},     {"\x1b[[E", "0:63"},
  };
  for (const Case& c : cases) EXPECT_EQ(Term(c.bytes), c.keys) << c.bytes + 1;
}

TEST(KeyDecoderTerminal, ModifiersPickShiftCtrlOrAltWithAltWinning) {
  const Case cases[] = {
      {"\x1b[1;2P", "0:84"},    {"\x1b[1;5P", "0:94"},    {"\x1b[1;3P", "0:104"},
      {"\x1b[15;2~", "0:88"},   {"\x1b[21;5~", "0:103"},  {"\x1b[21;3~", "0:113"},
      {"\x1b[23;2~", "0:135"},  {"\x1b[24;5~", "0:138"},  {"\x1b[24;3~", "0:140"},
      {"\x1b[1;5A", "0:141"},   {"\x1b[1;3B", "0:160"},   {"\x1b[1;2A", "0:72"},
      {"\x1b[1;5D", "0:115"},   {"\x1b[1;5C", "0:116"},   {"\x1b[1;3D", "0:155"},
      {"\x1b[1;5H", "0:119"},   {"\x1b[1;5F", "0:117"},   {"\x1b[1;3F", "0:159"},
      {"\x1b[5;5~", "0:132"},   {"\x1b[6;5~", "0:118"},   {"\x1b[6;3~", "0:161"},
      {"\x1b[2;5~", "0:146"},   {"\x1b[3;5~", "0:147"},   {"\x1b[3;3~", "0:163"},
      // Ctrl-Alt (mask 6) is Alt; Ctrl-Shift (mask 5) is Ctrl; all three Alt.
      {"\x1b[1;7A", "0:152"},   {"\x1b[1;6A", "0:141"},   {"\x1b[1;8P", "0:104"},
  };
  for (const Case& c : cases) EXPECT_EQ(Term(c.bytes), c.keys) << c.bytes + 1;
}

TEST(KeyDecoderTerminal, AltLettersAndDigits) {
  const Case cases[] = {
      {"\x1bq", "0:16"}, {"\x1bp", "0:25"}, {"\x1b" "a", "0:30"}, {"\x1bl", "0:38"},
      {"\x1bz", "0:44"}, {"\x1bm", "0:50"}, {"\x1bX", "0:45"}, {"\x1b" "1", "0:120"},
      {"\x1b" "0", "0:129"}, {"\x1b-", "0:130"}, {"\x1b=", "0:131"},
      // ESC O alone is Alt-O once the wait runs out.
      {"\x1bO", "0:24"},
  };
  for (const Case& c : cases) EXPECT_EQ(Term(c.bytes), c.keys) << c.bytes + 1;
}

TEST(KeyDecoderTerminal, PlainBytes) {
  const Case cases[] = {
      {"a", "97"},          {"\x7f", "8"},        {"\x08", "8"},    {"\r", "13"},
      {"\x03", "3"},        {"\t", "9"},          {"\x1b", "27"},   {"\x1b\x1b", "27 27"},
      {"\x1b!", "27 33"},   {"\x1b[", "27 91"},
  };
  for (const Case& c : cases) EXPECT_EQ(Term(c.bytes), c.keys) << c.bytes;
  EXPECT_EQ(Term(std::string("\0", 1)), "0:3");  // Ctrl-Space, as the PC's Ctrl-@
}

TEST(KeyDecoderTerminal, UnknownSequencesAreDroppedWhole) {
  const Case cases[] = {
      {"\x1b[99~x", "120"},        {"\x1b[1;2;3Ax", "120"},  {"\x1b[?1;2cx", "120"},
      {"\x1b[12;40Rx", "120"},     {"\x1b[Ex", "120"},       {"\x1bO5Qx", "120"},
      {"\x1b[200~x", "120"},       {"\x1b[<0;1;2Mx", "120"},
      // Very long parameters are still one sequence.
      {"\x1b[1111111111111111111111111111111111111111~x", "120"},
  };
  for (const Case& c : cases) EXPECT_EQ(Term(c.bytes), c.keys) << c.bytes + 1;
}

TEST(KeyDecoderTerminal, BytesSplitAcrossFeedsStillMakeOneKey) {
  KeyDecoder d(KeyMode::kTerminal);
  DecodedKey k[KeyDecoder::kMaxOut];
  const std::string seq = "\x1b[15;5~";
  for (size_t i = 0; i + 1 < seq.size(); i++) {
    EXPECT_EQ(d.Feed(static_cast<uint8_t>(seq[i]), k), 0);
    EXPECT_TRUE(d.Pending());
  }
  ASSERT_EQ(d.Feed('~', k), 1);
  EXPECT_EQ(Show(k, 1), "0:98");
  EXPECT_FALSE(d.Pending());
  // A UTF-8 character in pieces.
  EXPECT_EQ(d.Feed(0xE2, k), 0);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Feed(0x96, k), 0);
  ASSERT_EQ(d.Feed(0x91, k), 1);
  EXPECT_EQ(k[0].ch, 0xB0);  // U+2591 light shade
}

TEST(KeyDecoderTerminal, ASequenceCutByAnotherEscStartsAfresh) {
  EXPECT_EQ(Term("\x1b[1\x1b[A"), "0:72");
  EXPECT_EQ(Term("\x1b[1\rx"), "13 120");
}

TEST(KeyDecoderUtf8, CharactersBecomeCodePage437) {
  const Case cases[] = {
      {"\xc3\xa9", "130"},              // é
      {"\xe2\x95\x94", "201"},          // ╔
      {"\xce\xb2", "225"},              // β as ß (E1h)
      {"\xce\xbc", "230"},              // μ as µ (E6h)
      {"\xc2\xb5", "230"},              // µ itself
      {"\xc2\xa0", "255"},              // no-break space
      {"\xe2\x98\xba", "1"},            // ☺, the picture of 01h
      {"\xe2\x8c\x82", "127"},          // ⌂
      {"\xe2\x82\xac", ""},             // € has no code: dropped
      {"\xf0\x9f\x98\x80x", "120"},     // an emoji: dropped
      {"\xc3x", "120"},                 // cut short: dropped, x kept
      {"\x80\xbfx", "120"},             // stray continuation bytes
      {"\xc0\xa9x", "120"},             // overlong
      {"\xed\xa0\x80x", "120"},         // surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Term(c.bytes), c.keys) << "terminal " << c.bytes;
    EXPECT_EQ(Decode(KeyMode::kStream, c.bytes), c.keys) << "stream " << c.bytes;
  }
}

TEST(KeyDecoderStream, EveryByteIsAKey) {
  using namespace std::string_literals;
  struct StreamCase {
    std::string bytes;
    const char* keys;
  };
  const StreamCase cases[] = {
      {"ab\n", "97 98 13"},
      {"a\r\nb", "97 13 98"},
      {"\r\r\n", "13 13"},
      {"\n\n", "13 13"},
      {"\x1b[A", "27 91 65"},   // no sequences in a script
      {"\x7f\x08", "127 8"},
      {"\0;"s, "0:59"},
      {"\0\0"s, "0:0"},
      {"x\0"s, "120"},          // NUL at the very end: nothing
      {"\x03", "3"},
  };
  for (const StreamCase& c : cases) EXPECT_EQ(Decode(KeyMode::kStream, c.bytes), c.keys);
}

TEST(KeyDecoderStream, CrAndLfMayArriveInSeparateFeeds) {
  KeyDecoder d(KeyMode::kStream);
  DecodedKey k[KeyDecoder::kMaxOut];
  ASSERT_EQ(d.Feed('\r', k), 1);
  EXPECT_EQ(k[0].ch, 13);
  EXPECT_EQ(d.Flush(k), 0);
  EXPECT_EQ(d.Feed('\n', k), 0);
  ASSERT_EQ(d.Feed('\n', k), 1);
  EXPECT_EQ(k[0].ch, 13);
}

}  // namespace
