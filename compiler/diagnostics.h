// Error reports on the screen and in the error listing (and, for the Unix
// face, collected as diagnostics), and the map of literals, variables and
// labels that +M adds to the listing.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

enum ErrorMessage : int {
  kMsgNotValidCommand = 1,      // kept with its number; nothing raises it
  kMsgMissingVariable = 2,
  kMsgExpectedVariable = 3,
  kMsgExpectedValue = 4,        // kept with its number; nothing raises it
  kMsgUnterminatedLiteral = 5,
  kMsgInvalidMaxLength = 6,
  kMsgVariableNotDefined = 7,
  kMsgLabelNotDefined = 8,
  kMsgInvalidCommand = 9,
  kMsgDuplicateVariable = 10,
  kMsgDuplicateLabel = 11,
  kMsgTooManyOperands = 12,
  kMsgBadParameterNumber = 13,
  kMsgInitialTooLong = 14,
  kMsgNoCp437Form = 15,         // a UTF-8 source's character that code page 437 lacks
  kMessageCount = 15,
};

const char* ErrorText(int message);

// The line being read as the user wrote it, for the Unix face: a UTF-8
// source's own bytes (so that a character without a code page 437 form
// shows as itself), a code page 437 source's line in UTF-8; tabs made
// blanks, as in the line the columns count.
ByteText LineAsWritten(const CompilerState& s);

// The token a report is about; kAtEnd: the end of the statement, where a
// missing operand would stand.
inline constexpr int kAtEnd = -1;

// Three lines (line number and source line; "[operand] message"; empty) to
// the listing, then to the screen. Sets ErrorFlag. The Unix face's
// diagnostic points at the token.
void ReportError(CompilerState& s, const ByteText& operand, int message, int token = kAtEnd);
// The same at a column of the line, `width` characters wide.
void ReportErrorAt(CompilerState& s, const ByteText& operand, int message, int column,
                   int width);
// The same report, for which the Unix face has words that fit the line
// better than the message's.
void ReportErrorWords(CompilerState& s, const ByteText& operand, int message, int token,
                      const ByteText& unixText);
// An error that only the Unix face reports (the DOS face keeps its own
// listing): the diagnostic, and the line and the text in its listing.
void ReportUnixError(CompilerState& s, const ByteText& text, int token);
// A line of more characters than the 255 kept (Unix face, pass 1).
void ReportLineTooLong(CompilerState& s, uint32_t length);
// Two lines ("[name] message"; empty) to the listing, then to the screen;
// the Unix face reports it at the variable's first use.
void ReportNameError(CompilerState& s, const VariableEntry& v, int message);
// Message 7 for every variable used but never declared, in table order.
// The Unix face gives one diagnostic for each line, naming all the
// variables first used there.
void ReportUndeclaredVariables(CompilerState& s);
// A warning of the Unix face at a token of the statement being read (pass 1
// only); the DOS face's screen and listing show none.
void ReportWarning(CompilerState& s, const ByteText& text, int token = 0);
// A failure of the run that belongs to no line (a file, the model, table
// space): to the screen and the listing, and for the Unix face an error of
// the source as a whole.
void ReportFailure(CompilerState& s, const ByteText& text);
// Only the Unix face's diagnostic, for reports that write their own lines.
void Record(CompilerState& s, int32_t line, bool warning, const ByteText& text,
            const ByteText& sourceLine, int column = 0, int width = 0);
// A line to the screen, then to the listing (notices and warnings).
void ScreenThenListing(CompilerState& s, const ByteText& line);
// The map listing, appended to the error listing.
void WriteMapListing(CompilerState& s);
