#include "compiler/scanner.h"

#include "compiler/console_output.h"
#include "compiler/diagnostics.h"
#include "compiler/source_input.h"
#include "compiler/text_encoding.h"
#include "compiler/warnings.h"

std::string UpperAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

static void ShowProgress(CompilerState& s) {
  std::string count = std::to_string(s.lineNumber);
  if (count.size() < 4) count.insert(0, 4 - count.size(), ' ');
  ConDirectWrite(s, 2, 1, count);
}

static bool IsCommentOrBlank(std::string& line) {
  size_t first = line.find_first_not_of(' ');
  line.erase(0, first == std::string::npos ? line.size() : first);
  return line.empty() || line[0] == ';';
}

// Cuts the line before the first blank that is followed by ';' outside a
// literal.
static void CutTrailingComment(std::string& line) {
  bool inLiteral = false;
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == '"') inLiteral = !inLiteral;
    if (!inLiteral && line[i] == ' ' && i + 1 < line.size() && line[i + 1] == ';') {
      line.erase(i);
      return;
    }
  }
}

// SETPATH=value and PROMPT=value: the value becomes a literal.
static void QuoteAssignedValue(std::string& line) {
  std::string head = UpperAscii(line.substr(0, 7));
  bool keyword = head == "SETPATH" || head.compare(0, 6, "PROMPT") == 0;
  size_t eq = line.find('=');
  if (!keyword || eq == std::string::npos) return;
  line[eq] = ' ';
  line.insert(eq + 1, 1, '"');
  line.push_back('"');
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
}

// Outside literals commas become blanks and runs of blanks one blank.
static void Normalise(std::string& line) {
  std::string out;
  out.reserve(line.size());
  bool inLiteral = false;
  for (char c : line) {
    if (c == '"') inLiteral = !inLiteral;
    if (!inLiteral && c == ',') c = ' ';
    if (!inLiteral && c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  line.swap(out);
}

// The text before the first blank or comma, upper case; the line keeps what
// follows the separator.
static std::string CutWord(std::string& line) {
  size_t sep = line.find_first_of(" ,");
  std::string word = UpperAscii(line.substr(0, sep));
  line.erase(0, sep == std::string::npos ? line.size() : sep + 1);
  return word;
}

static void CutOperands(CompilerState& s, std::string& line) {
  bool warned = false;  // one quote warning a line: what follows the first is its echo
  for (int k = 1; k <= 15 && !line.empty(); k++) {
    if (line[0] != '"') {
      s.tokens[k] = CutWord(line);
      if (!warned && s.tokens[k].find('"') != std::string::npos) {
        WarnQuoteInsideWord(s, s.tokens[k]);
        warned = true;
      }
      continue;
    }
    size_t close = line.find('"', 1);
    if (close == std::string::npos) {
      ReportError(s, "", kMsgUnterminatedLiteral);
      return;
    }
    s.tokens[k] = line.substr(0, close + 1);
    // The character after the closing quote is dropped as the separator;
    // a letter there means the quote stood inside a word.
    if (!warned && close + 1 < line.size() && line[close + 1] != ' ' && line[close + 1] != ',') {
      WarnQuoteEndsLiteral(s, line.substr(1, close - 1));
      warned = true;
    }
    line.erase(0, close + 2 > line.size() ? line.size() : close + 2);
  }
}

void ReadStatement(CompilerState& s) {
  std::string line;
  for (;;) {
    if (SourceAtEnd(s.source)) {
      s.endOfSource = true;
      return;
    }
    SourceReadLine(s.source, line);
    s.lineNumber++;
    ShowProgress(s);
    for (char& c : line)
      if (c == '\t') c = ' ';
    s.messageLine = line;
    if (s.source.lineMissing != 0 && !s.secondPass)
      ReportError(s, CodePointName(s.source.lineMissing), kMsgNoCp437Form);
    if (!IsCommentOrBlank(line)) break;
  }
  for (char& c : line)
    if (c == '\'') c = '"';
  CutTrailingComment(line);
  QuoteAssignedValue(line);
  Normalise(line);
  s.tokens[0] = CutWord(line);
  for (int k = 1; k < kTokenCount; k++) s.tokens[k].clear();
  CutOperands(s, line);
}
