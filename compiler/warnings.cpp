/*
 * Words the warnings about statements that compile but probably mean something else, and hands
 * them to ReportWarning. The functions work from a word passed in or from the current statement's
 * tokens, where token 0 is the command word and the operands follow; the token index they pass on
 * says which one is meant. Only WarnCommandLineTooLong has an effect outside the Unix face, where
 * it writes to screen and listing. The statement itself is left unchanged.
 */
#include "compiler/warnings.h"

#include "common/record_array.h"
#include "compiler/diagnostics.h"
#include "compiler/literals.h"
#include "compiler/scanner.h"
#include "platform/platform.h"

namespace {

// Measured on the word typed, not on the keyword, so a word of five letters can still match a
// keyword of four.
constexpr size_t kShortestChecked = 5;

// Optimal string alignment distance, stopped early above 1.
bool WithinOneEdit(const ByteText& a, const ByteText& b) {
  size_t n = a.size(), m = b.size();
  // Adding or dropping a letter changes the length by one and the other edits leave it alone, so
  // lengths two or more apart rule out a single edit.
  if (n > m + 1 || m > n + 1) return false;
  // One row a line of the table, (m + 1) cells each.
  RecordArray<size_t> cells;
  cells.resize((n + 1) * (m + 1));
  // d(i, j) is the cost of turning the first i characters of a into the first j of b. Row 0 and
  // column 0 are filled first, since the other cells build on those above and to the left.
  auto d = [&](size_t i, size_t j) -> size_t& { return cells[i * (m + 1) + j]; };
  auto least = [](size_t x, size_t y) { return x < y ? x : y; };
  for (size_t i = 0; i <= n; i++) d(i, 0) = i;
  for (size_t j = 0; j <= m; j++) d(0, j) = j;
  for (size_t i = 1; i <= n; i++)
    for (size_t j = 1; j <= m; j++) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d(i, j) = least(least(d(i - 1, j) + 1, d(i, j - 1) + 1), d(i - 1, j - 1) + cost);
      // Swapped neighbours cost one edit instead of two changes. For WRTIE and WRITE, d(4, 4)
      // becomes d(2, 2) + 1 = 1, and the equal E keeps d(5, 5) at 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d(i, j) = least(d(i, j), d(i - 2, j - 2) + 1);
    }
  return d(n, m) <= 1;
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
    // Here the target is the second operand, so WarnStoreIntoLiteral looks at token 2.
    case kOpReadYN:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

// Returns the first match in table order, not the closest, so the order of kKeywordTable decides
// between several. A correct keyword would match itself at distance 0; pass only words that are
// none.
const char* LikelyKeyword(const ByteText& word) {
  if (word.size() < kShortestChecked) return nullptr;
  for (int i = 0; i < kKeywordCount; i++) {
    const KeywordEntry& k = kKeywordTable[i];
    // VARIABLE is carried out by the compiler, not the runtime, but is a
    // keyword to suggest all the same; reserved words are not.
    if ((k.runs || k.form == kFormDeclaration) && WithinOneEdit(word, k.text)) return k.text;
  }
  return nullptr;
}

void WarnMisspeltKeyword(CompilerState& s, const ByteText& word) {
  if (!s.UnixFace()) return;
  const char* keyword = LikelyKeyword(word);
  if (keyword == nullptr) return;
  ReportWarning(
      s, word + " is no keyword and runs as an external command; did you mean " + keyword + "?");
}

void WarnReservedKeyword(CompilerState& s, const KeywordEntry* e) {
  if (!s.UnixFace()) return;
  ReportWarning(s, ByteText(e->text) + " is a reserved keyword and compiles to nothing");
}

void WarnStoreIntoLiteral(CompilerState& s, const KeywordEntry* e) {
  int slot = StoredSlot(e->opcode);
  if (slot < 0 || !s.UnixFace()) return;
  // Slots count the operands from 0, but token 0 is the command word, hence the added one.
  const ByteText& token = s.tokens[slot + 1];
  if (token.empty() || token[0] != '"') return;
  ReportWarning(s,
                ByteText(e->text) + " stores into the literal " + token +
                    ", which changes it everywhere in the program",
                slot + 1);
}

void WarnQuoteEndsLiteral(CompilerState& s, const ByteText& text, int token) {
  if (!s.UnixFace()) return;
  ReportWarning(s,
                "a quote inside a word ends the literal \"" + text +
                    "\" there (an apostrophe is a quote too); the rest of the word is dropped",
                token);
}

void WarnQuoteInsideWord(CompilerState& s, const ByteText& word, int token) {
  if (!s.UnixFace()) return;
  ReportWarning(s, "a quote inside the word " + word + " is taken as part of the word", token);
}

void WarnCommandLineTooLong(CompilerState& s, int n) {
  // The message texts spell out 79 and 126, so a change to either constant has to be made there
  // too.
  constexpr size_t kNameLimit = kDosNameMax;
  constexpr size_t kTailLimit = kDosTailMax;
  ByteText name = s.tokens[1];
  // The result is not needed; the call is made for what it does to this copy of the token.
  IsLiteral(name);
  // The shortest tail the line can have: a program started directly gets a
  // blank and each argument followed by a blank; a variable may be empty.
  size_t tail = 1;
  for (int k = 2; k <= n; k++) {
    ByteText token = s.tokens[k];
    // A literal counted as 5 characters and then a variable give 1 + 6 + 1 = 8. As this is a lower
    // bound, a line over the limit is too long whatever its variables hold.
    tail += (IsLiteral(token) ? token.size() : 0) + 1;
  }
  ByteText line = Decimal(s.lineNumber);
  if (name.size() > kNameLimit) {
    ScreenThenListing(s, "WARNING !! Line " + line + ": program name over 79 characters, never run");
    if (s.UnixFace())
      ReportWarning(s,
                  "the program name has " + Decimal(name.size()) +
                      " characters, more than the 79 a program name can have; the line is "
                      "never run",
                  1);
  } else if (tail > kTailLimit) {
    ScreenThenListing(s, "WARNING !! Line " + line + ": command line over 126 characters, never run");
    if (s.UnixFace())
      ReportWarning(s,
                  "the command line has at least " + Decimal(tail) +
                      " characters after the program name, more than the 126 a program can "
                      "be given; the line is never run",
                  1);
  }
}

namespace {

// The statement's text from operand token k on, as written.
ByteText WrittenFrom(const CompilerState& s, int k) {
  int from = s.tokenColumn[k];
  // Columns count from 1 and endColumn lies just after the text: from 6 and endColumn 11 give
  // substr(5, 5). Without this test the length could go negative and wrap round in the cast.
  if (from <= 0 || from > s.endColumn) return "";
  return s.messageLine.substr(static_cast<size_t>(from - 1), static_cast<size_t>(s.endColumn - from));
}

// A file name of a batch-file line as a Varnel literal.
ByteText Quoted(const ByteText& token) {
  return !token.empty() && token[0] == '"' ? token : "\"" + token + "\"";
}

// What Varnel writes for an IF line of a batch file.
ByteText InsteadOfIf(const CompilerState& s) {
  const ByteText* t = s.tokens;
  // Relies on unused tokens being empty, so a line with more after the label gets the general
  // advice. IF EXIST A.TXT GOTO DONE gives ?FILEEXI "A.TXT" DONE.
  bool isGoto = t[3] == "GOTO" && !t[4].empty() && t[5].empty();
  if (t[1] == "EXIST" && isGoto) return "?FILEEXI " + Quoted(t[2]) + " " + t[4];
  // NOT shifts the later tokens by one and turns the jump round: NEXT takes the place of the label
  // for a file that exists.
  if (t[1] == "NOT" && t[2] == "EXIST" && t[4] == "GOTO" && !t[5].empty() && t[6].empty())
    return "?FILEEXI " + Quoted(t[3]) + " NEXT " + t[5] + ", then LABEL NEXT";
  // IF ERRORLEVEL 2 holds for 2 and above, so the batch label is given twice, for equal and for
  // greater, with NEXT for less.
  if (t[1] == "ERRORLEVEL" && isGoto)
    return "COMPARE ERRORLEVEL " + t[2] + " " + t[4] + " NEXT " + t[4] + ", then LABEL NEXT";
  return "COMPARE (for texts and numbers) or ?FILEEXI (for files), with the labels to go to";
}

}  // namespace

bool WarnBatchSyntax(CompilerState& s) {
  // The second pass is left out so that a line is not reported twice; false there does not mean
  // that the line is free of batch syntax.
  if (!s.UnixFace() || s.secondPass) return false;
  const ByteText& word = s.tokens[0];
  ByteText instead;
  if (word == "IF") {
    instead = "IF is batch-file syntax, not Varnel; Varnel writes " + InsteadOfIf(s);
  } else if (word == "ECHO" || word == "@ECHO") {
    ByteText rest = WrittenFrom(s, 1);
    // Upper case serves the test for ON and OFF alone. The advice keeps the text as written: ECHO
    // Hello there becomes WRITELIN "Hello there".
    ByteText upper = UpperAscii(rest);
    if (upper == "OFF" || upper == "ON" || word == "@ECHO")
      instead = word + " " + rest + " is not needed: a Varnel program shows none of its lines";
    else
      instead = "ECHO runs the command interpreter's ECHO; Varnel writes WRITELIN " +
                (s.tokens[1][0] == '"' && s.tokens[2].empty() ? s.tokens[1] : Quoted(rest));
  } else if (word == "ECHO.") {
    instead = "ECHO. runs the command interpreter's ECHO; Varnel writes WRITELIN \"\"";
  } else if (word == "REM") {
    instead = "REM runs as a command; a Varnel comment is a line that begins with ;";
  } else if (word == "CLS") {
    instead = "CLS runs the command interpreter's CLS; Varnel writes CLEAR";
  } else if (word == "PAUSE") {
    instead = "PAUSE runs the command interpreter's PAUSE; Varnel writes WRITE \"Press a "
              "key...\" and READKEY KEY";
  } else if (word.size() > 1 && word[0] == ':') {
    // A colon alone has no label name to suggest and goes on to the last branch.
    instead = word + " is a batch-file label; Varnel writes LABEL " + word.substr(1);
  } else if (word == "CALL" && !s.tokens[1].empty()) {
    instead = "CALL is batch-file syntax; Varnel starts a program by its name alone: " +
              WrittenFrom(s, 1);
  } else if (word == "FOR") {
    instead = "FOR is batch-file syntax; Varnel has no loop over files: hand the whole loop to "
              "the shell with EXECUTE \"for ...\"";
  } else if (word == "SHIFT") {
    instead = "SHIFT is batch-file syntax; Varnel's parameters stay where they are, CLP%1 to "
              "CLP%16";
  } else {
    // Only a percent sign with exactly one digit counts, so %12 and A%1 are passed over. The first
    // match is reported at its own token and ends the search.
    for (int k = 1; k < kTokenCount && !s.tokens[k].empty(); k++) {
      const ByteText& t = s.tokens[k];
      if (t.size() == 2 && t[0] == '%' && t[1] >= '0' && t[1] <= '9') {
        ReportWarning(s, t + " is a batch-file parameter; Varnel writes CLP%" + t.substr(1) +
                             " (declared with VARIABLE)", k);
        return true;
      }
    }
    return false;
  }
  ReportWarning(s, instead, 0);
  return true;
}
