// Error reports on the screen and in the error listing (and, for the Unix
// face, collected as diagnostics), and the map of literals, variables and
// labels that +M adds to the listing.
#pragma once
#include <string>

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

// Three lines (line number and source line; "[operand] message"; empty) to
// the listing, then to the screen. Sets ErrorFlag.
void ReportError(CompilerState& s, const std::string& operand, int message);
// Two lines ("[name] message"; empty) to the listing, then to the screen;
// the Unix face reports it at the variable's first use.
void ReportNameError(CompilerState& s, const VariableEntry& v, int message);
// A warning of the Unix face at the statement being read (pass 1 only); the
// DOS face's screen and listing show none.
void ReportWarning(CompilerState& s, const std::string& text);
// A failure of the run that belongs to no line (a file, the model, table
// space): to the screen and the listing, and for the Unix face an error of
// the source as a whole.
void ReportFailure(CompilerState& s, const std::string& text);
// Only the Unix face's diagnostic, for reports that write their own lines.
void Record(CompilerState& s, int32_t line, bool warning, const std::string& text,
            const std::string& sourceLine);
// A line to the screen, then to the listing (notices and warnings).
void ScreenThenListing(CompilerState& s, const std::string& line);
// The map listing, appended to the error listing.
void WriteMapListing(CompilerState& s);
