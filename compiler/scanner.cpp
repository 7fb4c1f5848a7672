#include "compiler/scanner.h"

#include "common/record_array.h"

#include "compiler/console_output.h"
#include "compiler/diagnostics.h"
#include "compiler/source_input.h"
#include "compiler/text_encoding.h"
#include "compiler/warnings.h"

ByteText UpperAscii(const ByteText& text) {
  ByteText out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

namespace {

// The working text of a statement, and for each of its characters the
// column of the physical line it came from, so that a report can point at
// a token however the steps below moved it.
struct WorkLine {
  ByteText text;
  RecordArray<int> column;

  void Erase(size_t from, size_t count = ByteText::npos) {
    if (from >= text.size()) return;
    if (count > text.size() - from) count = text.size() - from;
    text.erase(from, count);
    column.erase(from, count);
  }
  void Insert(size_t at, char c, int col) {
    text.insert(at, 1, c);
    column.insert(at, col);
  }
  // The column after the last character.
  int End(int fallback) const { return column.empty() ? fallback : column.back() + 1; }
};

void ShowProgress(CompilerState& s) {
  ByteText count = Decimal(s.lineNumber);
  if (count.size() < 4) count.insert(0, 4 - count.size(), ' ');
  ConDirectWrite(s, 2, 1, count);
}

void TakeLeadingBlanks(WorkLine& line) {
  size_t first = line.text.find_first_not_of(' ');
  line.Erase(0, first == ByteText::npos ? line.text.size() : first);
}

// Cuts the line before the first blank that is followed by ';' outside a
// literal; true when it cut.
bool CutTrailingComment(WorkLine& line) {
  bool inLiteral = false;
  const ByteText& t = line.text;
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i] == '"') inLiteral = !inLiteral;
    if (!inLiteral && t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ';') {
      line.Erase(i);
      return true;
    }
  }
  return false;
}

// SETPATH=value and PROMPT=value: the value becomes a literal.
void QuoteAssignedValue(WorkLine& line) {
  ByteText head = UpperAscii(line.text.substr(0, 7));
  bool keyword = head == "SETPATH" || head.starts_with("PROMPT");
  size_t eq = line.text.find('=');
  if (!keyword || eq == ByteText::npos) return;
  line.text[eq] = ' ';
  line.Insert(eq + 1, '"', line.column[eq] + 1);
  line.Insert(line.text.size(), '"', line.End(1));
  if (line.text.size() > kMaxLineLength) line.Erase(kMaxLineLength);
}

// Outside literals commas become blanks and runs of blanks one blank.
void Normalise(WorkLine& line) {
  WorkLine out;
  out.text.reserve(line.text.size());
  out.column.reserve(line.text.size());
  bool inLiteral = false;
  for (size_t i = 0; i < line.text.size(); i++) {
    char c = line.text[i];
    if (c == '"') inLiteral = !inLiteral;
    if (!inLiteral && c == ',') c = ' ';
    if (!inLiteral && c == ' ' && !out.text.empty() && out.text.back() == ' ') continue;
    out.text.push_back(c);
    out.column.push_back(line.column[i]);
  }
  line = static_cast<WorkLine&&>(out);
}

// Where a token of `width` characters at the start of the line stands.
void Place(CompilerState& s, int k, const WorkLine& line, size_t width) {
  s.tokenColumn[k] = line.column.empty() ? s.endColumn : line.column[0];
  int last = width == 0 || line.column.empty() ? s.tokenColumn[k]
                                               : line.column[width - 1];
  s.tokenWidth[k] = width == 0 ? 1 : last - s.tokenColumn[k] + 1;
}

// The text before the first blank or comma, upper case; the line keeps what
// follows the separator.
ByteText CutWord(CompilerState& s, int k, WorkLine& line) {
  size_t sep = line.text.find_first_of(" ,");
  size_t width = sep == ByteText::npos ? line.text.size() : sep;
  Place(s, k, line, width);
  ByteText word = UpperAscii(line.text.substr(0, sep));
  line.Erase(0, sep == ByteText::npos ? line.text.size() : sep + 1);
  return word;
}

void CutOperands(CompilerState& s, WorkLine& line) {
  bool warned = false;  // one quote warning a line: what follows the first is its echo
  for (int k = 1; k <= 15 && !line.text.empty(); k++) {
    if (line.text[0] != '"') {
      s.tokens[k] = CutWord(s, k, line);
      if (!warned && s.tokens[k].find('"') != ByteText::npos) {
        WarnQuoteInsideWord(s, s.tokens[k], k);
        warned = true;
      }
      continue;
    }
    size_t close = line.text.find('"', 1);
    if (close == ByteText::npos) {
      ReportErrorAt(s, "", kMsgUnterminatedLiteral, line.column[0], 1);
      // The Unix face stops at this one report: what the statement would
      // still give (a missing operand) stems from the same mistake.
      if (s.UnixFace()) s.statementDropped = true;
      return;
    }
    Place(s, k, line, close + 1);
    s.tokens[k] = line.text.substr(0, close + 1);
    // The character after the closing quote is dropped as the separator;
    // a letter there means the quote stood inside a word.
    const ByteText& t = line.text;
    if (!warned && close + 1 < t.size() && t[close + 1] != ' ' && t[close + 1] != ',') {
      WarnQuoteEndsLiteral(s, t.substr(1, close - 1), k);
      warned = true;
    }
    line.Erase(0, close + 2);
  }
}

}  // namespace

void ReadStatement(CompilerState& s) {
  WorkLine line;
  bool tooLong = false;
  s.statementDropped = false;
  for (;;) {
    if (SourceAtEnd(s.source)) {
      s.endOfSource = true;
      return;
    }
    SourceReadLine(s.source, line.text);
    s.lineNumber++;
    ShowProgress(s);
    for (char& c : line.text)
      if (c == '\t') c = ' ';
    s.messageLine = line.text;
    if (s.source.lineMissing != 0 && !s.secondPass)
      ReportErrorAt(s, CodePointName(s.source.lineMissing), kMsgNoCp437Form,
                    static_cast<int>(s.source.missingAt) + 1, 1);
    tooLong = s.source.lineLength > kMaxLineLength;
    // Blank and comment lines, most lines of many sources, need no columns.
    size_t first = line.text.find_first_not_of(' ');
    if (first == ByteText::npos || line.text[first] == ';') continue;
    line.column.resize(line.text.size());
    for (size_t i = 0; i < line.column.size(); i++) line.column[i] = static_cast<int>(i) + 1;
    TakeLeadingBlanks(line);
    break;
  }
  for (char& c : line.text)
    if (c == '\'') c = '"';
  bool commentCut = CutTrailingComment(line);
  // The rest of a line over 255 characters is dropped. When the cut falls
  // in a trailing comment nothing of the statement is lost; otherwise the
  // Unix face says what happened instead of what the cut line then gives.
  if (tooLong && !commentCut && s.UnixFace()) {
    ReportLineTooLong(s, s.source.lineLength);
    s.statementDropped = true;
  }
  QuoteAssignedValue(line);
  Normalise(line);
  s.endColumn = line.End(1);
  for (int k = 0; k < kTokenCount; k++) {
    s.tokens[k].clear();
    s.tokenColumn[k] = 0;
    s.tokenWidth[k] = 0;
  }
  s.tokens[0] = CutWord(s, 0, line);
  if (!s.statementDropped) CutOperands(s, line);
}
