/*
 * Turns a problem in the source into a diagnostic for the Unix face, lines in the listing and, for
 * most reports, lines on the screen. The functions that report at a token get column and width
 * from TokenSpot, pass the diagnostic to Record and leave the text to WriteReport or
 * WriteUnixError. These read the message line and line number from the state, so a report has to
 * be made while its statement is still the current one. Reports about a variable use the place of
 * first use saved in its table entry instead.
 */
#include "compiler/diagnostics.h"

#include <string.h>

#include "compiler/console_output.h"
#include "compiler/listing.h"
#include "compiler/text_encoding.h"

// Indexed by message number, so the order has to follow ErrorMessage; the empty first entry keeps
// number 1 at index 1.
static const char* const kErrorTexts[kMessageCount + 1] = {
    "",
    "Not a valid command",
    "Missing variable",
    "Expected a variable name",
    "Expected a value or variable name",
    "Quoted literal not terminated",
    "Invalid max length specified",
    "Variable not defined",
    "Label not defined",
    "Invalid Varnel command",
    "Duplicate variable",
    "Duplicate label",
    "Too many operands, 8 at most",
    "Parameter number must be 1 to 16",
    "Initial value longer than max len",
    "No code page 437 form for character",
};

const char* ErrorText(int message) {
  if (message < 1 || message > kMessageCount) return "";
  return kErrorTexts[message];
}

static ByteText Bracketed(const ByteText& text, int message) {
  ByteText line(1, '[');
  // Cut to the length that names count to: an operand of 20 characters shows its first 15 between
  // the brackets.
  line.append(text.data(), text.size() < kNameLength ? text.size() : kNameLength);
  line.append("] ");
  line.append(ErrorText(message));
  return line;
}

void Record(CompilerState& s, int32_t line, bool warning, const ByteText& text,
            const ByteText& sourceLine, int column, int width) {
  // Outside the Unix face `diagnostics` is null or unused, so this test is what guards the
  // dereference.
  if (s.UnixFace())
    s.diagnostics->push_back({line, warning, text, sourceLine, column, width});
}

ByteText LineAsWritten(const CompilerState& s) {
  if (!s.source.utf8) return Utf8FromCp437(s.messageLine);
  ByteText shown = s.source.rawLine;
  for (char& c : shown)
    if (c == '\t') c = ' ';
  return shown;
}

// The column and width of a token, or of the end of the statement.
static void TokenSpot(const CompilerState& s, int token, int* column, int* width) {
  // kAtEnd (-1) fails the range test and a token that is not there has column 0; both then point
  // one character wide at the end of the statement.
  if (token >= 0 && token < kTokenCount && s.tokenColumn[token] > 0) {
    *column = s.tokenColumn[token];
    *width = s.tokenWidth[token];
  } else {
    *column = s.endColumn;
    *width = 1;
  }
}

// A message with its operand, for the Unix face: "Label not defined: X".
static ByteText WithOperand(const ByteText& operand, int message) {
  ByteText text = ErrorText(message);
  if (!operand.empty()) text += ": " + operand;
  return text;
}

// The listing's and the screen's three lines of a report.
static void WriteReport(CompilerState& s, const ByteText& operand, int message) {
  ByteText first = Decimal(s.lineNumber) + "  " + s.messageLine;
  ByteText second = Bracketed(operand, message);
  ListingWriteLine(s, first);
  ListingWriteLine(s, second);
  ListingWriteLine(s, "");
  ConWriteLine(s, first);
  ConWriteLine(s, second);
  ConWriteLine(s, "");
  // RunCompiler looks at this flag after the compile and builds no executable when it is set.
  s.errorFlag = true;
}

void ReportErrorAt(CompilerState& s, const ByteText& operand, int message, int column,
                   int width) {
  if (s.UnixFace())
    Record(s, s.lineNumber, false, WithOperand(operand, message), LineAsWritten(s), column, width);
  WriteReport(s, operand, message);
}

void ReportError(CompilerState& s, const ByteText& operand, int message, int token) {
  int column = 0, width = 0;
  TokenSpot(s, token, &column, &width);
  ReportErrorAt(s, operand, message, column, width);
}

void ReportErrorWords(CompilerState& s, const ByteText& operand, int message, int token,
                      const ByteText& unixText) {
  int column = 0, width = 0;
  TokenSpot(s, token, &column, &width);
  if (s.UnixFace()) Record(s, s.lineNumber, false, unixText, LineAsWritten(s), column, width);
  WriteReport(s, operand, message);
}

// An error only the Unix face reports: recorded, and written to the listing.
static void WriteUnixError(CompilerState& s, const ByteText& text, int column, int width) {
  Record(s, s.lineNumber, false, text, LineAsWritten(s), column, width);
  ListingWriteLine(s, Decimal(s.lineNumber) + "  " + s.messageLine);
  ListingWriteLine(s, text);
  ListingWriteLine(s, "");
  s.errorFlag = true;
}

void ReportUnixError(CompilerState& s, const ByteText& text, int token) {
  if (!s.UnixFace()) return;
  int column = 0, width = 0;
  TokenSpot(s, token, &column, &width);
  WriteUnixError(s, text, column, width);
}

void ReportLineTooLong(CompilerState& s, uint32_t length) {
  if (!s.UnixFace()) return;
  // Pass 2 reads the same line again and its report was made in pass 1, so only the flag is set,
  // without a second diagnostic.
  if (s.secondPass) {
    s.errorFlag = true;
    return;
  }
  ByteText text = "the line has " + Decimal(length) +
                     " characters, more than the 255 a line can have; the rest would be dropped";
  // Column 256 is the first character past the 255 kept: a line of 300 characters is marked where
  // its dropped part begins.
  WriteUnixError(s, text, 256, 1);
}

static void WriteNameReport(CompilerState& s, const ByteText& name, int message) {
  ByteText line = Bracketed(name, message);
  ListingWriteLine(s, line);
  ListingWriteLine(s, "");
  ConWriteLine(s, line);
  ConWriteLine(s, "");
  s.errorFlag = true;
}

void ReportNameError(CompilerState& s, const VariableEntry& v, int message) {
  if (s.UnixFace())
    Record(s, v.firstUseLine, false, WithOperand(v.name, message), v.firstUseText, v.firstUseColumn,
         v.firstUseWidth);
  WriteNameReport(s, v.name, message);
}

void ReportUndeclaredVariables(CompilerState& s) {
  TextIndex ofLine;  // line (its four bytes) -> its diagnostic
  for (const VariableEntry& v : s.variables) {
    // A maximum length of 0 marks a name that was used but not declared.
    if (v.maxLength != 0) continue;
    // The listing and the screen get a report for each variable; only the diagnostics below are
    // grouped by line.
    WriteNameReport(s, v.name, kMsgVariableNotDefined);
    if (!s.UnixFace()) continue;
    const char* line = reinterpret_cast<const char*>(&v.firstUseLine);
    int found = 0;
    if (!ofLine.Find(line, sizeof v.firstUseLine, &found)) {
      // The size before Record adds the diagnostic is the index it will have: with 3 diagnostics
      // present, the new one becomes number 3, counted from 0. Swapping the two calls would store
      // an index one too high.
      ofLine.Add(line, sizeof v.firstUseLine, static_cast<int>(s.diagnostics->size()));
      Record(s, v.firstUseLine, false, WithOperand(v.name, kMsgVariableNotDefined), v.firstUseText,
             v.firstUseColumn, v.firstUseWidth);
      continue;
    }
    // "Variable not defined: A" becomes "Variables not defined: A, B".
    // "Variable not defined: A" becomes "Variables not defined: A, B".
    ByteText& text = (*s.diagnostics)[static_cast<size_t>(found)].text;
    static const char kPlural[] = "Variables not defined";
    // The first 20 characters, "Variable not defined", are replaced and the rest, ": A", is kept.
    // A third variable on the line finds the plural in place and only adds its name, giving "A, B,
    // C". Column and width remain those of the first variable found.
    if (!text.starts_with(kPlural))
      text = kPlural + text.substr(strlen(ErrorText(kMsgVariableNotDefined)));
    text += ", " + v.name;
  }
}

void ReportWarning(CompilerState& s, const ByteText& text, int token) {
  // Pass 2 goes over the same statements, so warning there would give each one twice. `errorFlag`
  // is left alone: a warning does not stop the build.
  if (s.secondPass || !s.UnixFace()) return;
  int column = 0, width = 0;
  TokenSpot(s, token, &column, &width);
  Record(s, s.lineNumber, true, text, LineAsWritten(s), column, width);
}

void ReportFailure(CompilerState& s, const ByteText& text) {
  ScreenThenListing(s, text);
  if (s.UnixFace()) Record(s, 0, false, text, "");
}

void ScreenThenListing(CompilerState& s, const ByteText& line) {
  ConWriteLine(s, line);
  ListingWriteLine(s, line);
}

static ByteText RightAligned(unsigned value, size_t width) {
  ByteText digits = Decimal(value);
  // Pads but does not cut: 7 in width 3 becomes two blanks and the digit, while 1000 stays four
  // characters wide.
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

void WriteMapListing(CompilerState& s) {
  ListingWriteLine(s, "");
  ListingWriteLine(s, ByteText(20, ' ') + "Varnel Map of " + NameToShow(s.outputName));
  ListingWriteLine(s, " Variable Name  MaxLen" + ByteText(22, ' ') + "Value");
  ListingWriteLine(s, ByteText(15, '-') + "  --- " + ByteText(43, '-') + ">");
  for (const LiteralEntry& lit : s.literals)
    ListingWriteLine(s, "Literal (No Name)" + RightAligned(static_cast<unsigned>(lit.text.size()), 3) +
                            " " + lit.text);
  ListingWriteLine(s, "");
  for (const VariableEntry& var : s.variables) {
    ByteText name = var.name;
    // "Literal (No Name)" is 17 characters long, so names are padded to 17 as well. A length of up
    // to three digits then ends in column 20 and the value starts in column 22, under the arrow of
    // dashes, for literals and variables alike.
    if (name.size() < 17) name.append(17 - name.size(), ' ');
    ListingWriteLine(s, name + RightAligned(var.maxLength, 3) + " " + var.initial);
  }
  ListingWriteLine(s, "");
  ListingWriteLine(s, "    Labels");
  ListingWriteLine(s, ByteText(14, '-'));
  ListingWriteLine(s, "");
  // Labels are kept with the commands they stand at, so they come out in command order; a command
  // without one has an empty name.
  for (const CommandEntry& cmd : s.commands)
    if (!cmd.labelName.empty()) ListingWriteLine(s, cmd.labelName);
}
