#include "compiler/diagnostics.h"

#include "compiler/console_output.h"
#include "compiler/listing.h"
#include "compiler/text_encoding.h"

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

static std::string Bracketed(const std::string& text, int message) {
  std::string line(1, '[');
  line.append(text, 0, kNameLength);
  line.append("] ");
  line.append(ErrorText(message));
  return line;
}

void Record(CompilerState& s, int32_t line, bool warning, const std::string& text,
            const std::string& sourceLine) {
  if (s.diagnostics != nullptr) s.diagnostics->push_back({line, warning, text, sourceLine});
}

// A message with its operand, for the Unix face: "Label not defined: X".
static std::string WithOperand(const std::string& operand, int message) {
  std::string text = ErrorText(message);
  if (!operand.empty()) text += ": " + operand;
  return text;
}

void ReportError(CompilerState& s, const std::string& operand, int message) {
  Record(s, s.lineNumber, false, WithOperand(operand, message), s.messageLine);
  std::string first = std::to_string(s.lineNumber) + "  " + s.messageLine;
  std::string second = Bracketed(operand, message);
  ListingWriteLine(s, first);
  ListingWriteLine(s, second);
  ListingWriteLine(s, "");
  ConWriteLine(s, first);
  ConWriteLine(s, second);
  ConWriteLine(s, "");
  s.errorFlag = true;
}

void ReportNameError(CompilerState& s, const VariableEntry& v, int message) {
  const std::string& name = v.name;
  Record(s, v.firstUseLine, false, WithOperand(name, message), v.firstUseText);
  std::string line = Bracketed(name, message);
  ListingWriteLine(s, line);
  ListingWriteLine(s, "");
  ConWriteLine(s, line);
  ConWriteLine(s, "");
  s.errorFlag = true;
}

void ReportWarning(CompilerState& s, const std::string& text) {
  if (!s.secondPass) Record(s, s.lineNumber, true, text, s.messageLine);
}

void ReportFailure(CompilerState& s, const std::string& text) {
  ScreenThenListing(s, text);
  Record(s, 0, false, text, "");
}

void ScreenThenListing(CompilerState& s, const std::string& line) {
  ConWriteLine(s, line);
  ListingWriteLine(s, line);
}

static std::string RightAligned(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

void WriteMapListing(CompilerState& s) {
  ListingWriteLine(s, "");
  ListingWriteLine(s, std::string(20, ' ') + "Varnel Map of " + NameToShow(s.outputName));
  ListingWriteLine(s, " Variable Name  MaxLen" + std::string(22, ' ') + "Value");
  ListingWriteLine(s, std::string(15, '-') + "  --- " + std::string(43, '-') + ">");
  for (const LiteralEntry& lit : s.literals)
    ListingWriteLine(s, "Literal (No Name)" + RightAligned(static_cast<unsigned>(lit.text.size()), 3) +
                            " " + lit.text);
  ListingWriteLine(s, "");
  for (const VariableEntry& var : s.variables) {
    std::string name = var.name;
    if (name.size() < 17) name.append(17 - name.size(), ' ');
    ListingWriteLine(s, name + RightAligned(var.maxLength, 3) + " " + var.initial);
  }
  ListingWriteLine(s, "");
  ListingWriteLine(s, "    Labels");
  ListingWriteLine(s, std::string(14, '-'));
  ListingWriteLine(s, "");
  for (const CommandEntry& cmd : s.commands)
    if (!cmd.labelName.empty()) ListingWriteLine(s, cmd.labelName);
}
