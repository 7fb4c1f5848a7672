#include "compiler/warnings.h"

#include <algorithm>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/literals.h"
#include "platform/platform.h"

namespace {

constexpr size_t kShortestChecked = 5;

// Optimal string alignment distance, stopped early above 1.
bool WithinOneEdit(const std::string& a, const std::string& b) {
  size_t n = a.size(), m = b.size();
  if (n > m + 1 || m > n + 1) return false;
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; i++) d[i][0] = i;
  for (size_t j = 0; j <= m; j++) d[0][j] = j;
  for (size_t i = 1; i <= n; i++)
    for (size_t j = 1; j <= m; j++) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m] <= 1;
}

// The operand slot (0-based) that each storing command writes, where its
// signature lets a literal in.
int StoredSlot(uint8_t opcode) {
  switch (opcode) {
    case kOpSetVar:
    case kOpReadKey:
    case kOpReadStr:
    case kOpReadUpKey:
    case kOpUpper:
    case kOpLower:
      return 0;
    case kOpReadYN:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

const char* LikelyKeyword(const std::string& word) {
  if (word.size() < kShortestChecked) return nullptr;
  for (int i = 0; i < kKeywordCount; i++) {
    const KeywordEntry& k = kKeywordTable[i];
    if (k.runs && WithinOneEdit(word, k.text)) return k.text;
  }
  return nullptr;
}

void WarnMisspeltKeyword(CompilerState& s, const std::string& word) {
  if (s.diagnostics == nullptr) return;
  const char* keyword = LikelyKeyword(word);
  if (keyword == nullptr) return;
  ReportWarning(
      s, word + " is no keyword and runs as an external command; did you mean " + keyword + "?");
}

void WarnReservedKeyword(CompilerState& s, const KeywordEntry* e) {
  ReportWarning(s, std::string(e->text) + " is a reserved keyword and compiles to nothing");
}

void WarnStoreIntoLiteral(CompilerState& s, const KeywordEntry* e) {
  int slot = StoredSlot(e->opcode);
  if (slot < 0 || s.diagnostics == nullptr) return;
  const std::string& token = s.tokens[slot + 1];
  if (token.empty() || token[0] != '"') return;
  ReportWarning(s, std::string(e->text) + " stores into the literal " + token +
                       ", which changes it everywhere in the program");
}

void WarnQuoteEndsLiteral(CompilerState& s, const std::string& text) {
  ReportWarning(s, "a quote inside a word ends the literal \"" + text +
                       "\" there (an apostrophe is a quote too); the rest of the word is dropped");
}

void WarnQuoteInsideWord(CompilerState& s, const std::string& word) {
  ReportWarning(s, "a quote inside the word " + word + " is taken as part of the word");
}

void WarnCommandLineTooLong(CompilerState& s, int n) {
  constexpr size_t kNameLimit = kDosNameMax;
  constexpr size_t kTailLimit = kDosTailMax;
  std::string name = s.tokens[1];
  IsLiteral(name);
  // The shortest tail the line can have: a program started directly gets a
  // blank and each argument followed by a blank; a variable may be empty.
  size_t tail = 1;
  for (int k = 2; k <= n; k++) {
    std::string token = s.tokens[k];
    tail += (IsLiteral(token) ? token.size() : 0) + 1;
  }
  std::string line = std::to_string(s.lineNumber);
  if (name.size() > kNameLimit) {
    ScreenThenListing(s, "WARNING !! Line " + line + ": program name over 79 characters, never run");
    ReportWarning(s, "the program name has " + std::to_string(name.size()) +
                         " characters, more than the 79 a program name can have; the line is "
                         "never run");
  } else if (tail > kTailLimit) {
    ScreenThenListing(s, "WARNING !! Line " + line + ": command line over 126 characters, never run");
    ReportWarning(s, "the command line has at least " + std::to_string(tail) +
                         " characters after the program name, more than the 126 a program can "
                         "be given; the line is never run");
  }
}
