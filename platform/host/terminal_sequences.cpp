#include "platform/host/terminal_sequences.h"

namespace {

// How each sequence is written: the text before its numbers, how many
// numbers it takes (-1: any count, each after a ';'), the text after them.
struct SeqForm {
  const char* lead;
  int numbers;
  const char* tail;
};

// In the order of Seq.
constexpr SeqForm kForms[] = {
    {"\x1b[", 2, "H"},         // kCursorTo
    {"\x1b[", 2, "r"},         // kScrollRegion
    {"\x1b[", 0, "r"},         // kRegionOff
    {"\x1b[", 1, "X"},         // kEraseChars
    {"\x1b[", 0, "K"},         // kEraseToLineEnd
    {"\x1b[", 0, "J"},         // kEraseDown
    {"\x1b[0", -1, "m"},       // kColours
    {"\x1b[0", 0, "m"},        // kColoursOff
    {"\x1b[0;39;49", 0, "m"},  // kDefaultColours
    {"\0337", 0, ""},          // kSaveCursor: ESC 7
    {"\0338", 0, ""},          // kRestoreCursor: ESC 8
    {"\x1b[?25", 0, "h"},      // kShowCursor
    {"\x1b[4", 0, "l"},        // kReplaceMode
    {"\x1b[?1", 0, "l"},       // kCursorKeysNormal
    {"\x1b>", 0, ""},          // kKeypadNormal
    {"\x1b[?7", 0, "h"},       // kAutoWrap
    {"\x1b[6", 0, "n"},        // kAskPosition
    {"\x1b[", 0, "c"},         // kAskDevice
    {"\a", 0, ""},             // kBell
};
static_assert(sizeof(kForms) / sizeof(kForms[0]) == static_cast<size_t>(Seq::kBell) + 1,
              "one form for every sequence");

size_t Copy(const char* s, char* out) {
  size_t n = 0;
  while (s[n] != '\0') {
    out[n] = s[n];
    n++;
  }
  return n;
}

// The reset, in the order it is sent.
// The region is reset between cursor save and restore, as setting it homes
// the cursor; the colours go off after the restore, which would bring back
// the saved ones.
constexpr Seq kReset[] = {Seq::kSaveCursor,       Seq::kRegionOff,    Seq::kRestoreCursor,
                          Seq::kColoursOff,       Seq::kShowCursor,   Seq::kReplaceMode,
                          Seq::kCursorKeysNormal, Seq::kKeypadNormal, Seq::kAutoWrap};

}  // namespace

size_t FormatDecimal(long v, char* out) {
  char digits[24];
  size_t n = 0;
  unsigned long u = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  size_t len = 0;
  if (v < 0) out[len++] = '-';
  while (n > 0) out[len++] = digits[--n];
  return len;
}

size_t SeqFormat(Seq s, const int* numbers, int count, char* out) {
  const SeqForm& f = kForms[static_cast<size_t>(s)];
  size_t len = Copy(f.lead, out);
  int take = f.numbers < 0 ? (count < kSeqMaxNumbers ? count : kSeqMaxNumbers) : f.numbers;
  for (int i = 0; i < take; i++) {
    // A sequence that takes a fixed count separates its numbers; one that
    // takes any count follows its lead with ';' before each.
    if (f.numbers < 0 || i > 0) out[len++] = ';';
    len += FormatDecimal(i < count && numbers != nullptr ? numbers[i] : 0, out + len);
  }
  return len + Copy(f.tail, out + len);
}

size_t SeqFormatReset(char* out) {
  size_t len = 0;
  for (Seq s : kReset) len += SeqFormat(s, nullptr, 0, out + len);
  return len;
}
