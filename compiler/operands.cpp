#include "compiler/operands.h"

#include <string.h>

#include "compiler/diagnostics.h"
#include "compiler/literals.h"
#include "compiler/symbol_tables.h"
#include "compiler/warnings.h"

static constexpr int kLastOperandToken = kTokenCount - 1;

int16_t LiteralOperand(CompilerState& s, const ByteText& text) {
  int16_t id = FindLiteral(s, text);
  if (id != 0) return id;
  id = NewLiteral(s, text);
  if (id == 0) return 0;
  s.variableCount++;
  s.variableBytes += VarEntryAreaBytes(static_cast<uint8_t>(text.size()));
  return id;
}

// The variable operand token k names.
static int16_t VariableOperand(CompilerState& s, const ByteText& name, int k) {
  int16_t id = FindVariable(s, name);
  return id != 0 ? id : NewPlaceholder(s, name, k);
}

static int16_t ValueOperand(CompilerState& s, int k) {
  ByteText token = s.tokens[k];
  return IsLiteral(token) ? LiteralOperand(s, token) : VariableOperand(s, token, k);
}

// "WRITEAT needs 3 operands; 1 given": the Unix face's words for a
// statement short of operands.
static ByteText NeedsOperands(const char* keyword, int needed, int given) {
  return ByteText(keyword) + " needs " + Decimal(needed) +
         (needed == 1 ? " operand; " : " operands; ") + Decimal(given) + " given";
}

// A label operand: the command number of its LABEL, 0 when that comes later,
// or the next command's number when the source left the operand out.
static int16_t LabelOperand(CompilerState& s, int k) {
  if (s.tokens[k].empty()) return static_cast<int16_t>(s.commandNumber + 1);
  return FindLabel(s, s.tokens[k]);
}

// Operands up to the first empty token (at most 16 after an external
// command's shift).
static int OperandCount(const CompilerState& s) {
  int n = 0;
  while (n < kLastOperandToken && !s.tokens[n + 1].empty()) n++;
  return n;
}

static bool Emit(CompilerState& s, int operandCount, const ByteText& label = "") {
  if (!AddCommand(s, s.currentOpcode, static_cast<uint8_t>(operandCount), label)) return false;
  s.commandBytes += CommandEntryBytes(static_cast<uint8_t>(operandCount));
  return true;
}

// A command holds 8 operands; a statement with more is refused rather than
// compiled into something other than what it says.
static bool TooManyOperands(CompilerState& s, int n) {
  if (n <= kMaxOperands) return false;
  ReportError(s, s.tokens[kMaxOperands + 1], kMsgTooManyOperands, kMaxOperands + 1);
  return true;
}

static void CompileGeneral(CompilerState& s, const KeywordEntry* e) {
  for (int k = 1; k <= e->count; k++)
    if (s.tokens[k].empty()) {
      ReportErrorWords(s, "", kMsgMissingVariable, kAtEnd, NeedsOperands(e->text, e->count, k - 1));
      return;
    }
  int n = OperandCount(s);
  if (TooManyOperands(s, n)) return;
  int letters = static_cast<int>(strlen(e->signature));
  for (int i = 1; i <= n && !s.aborted; i++) {
    if (i > letters) continue;  // counted, but stands for no operand
    if (e->signature[i - 1] == 'F') {
      s.operandIds[i - 1] = ValueOperand(s, i);
      continue;
    }
    ByteText token = s.tokens[i];
    if (IsLiteral(token)) {
      ReportErrorWords(s, token, kMsgExpectedVariable, i,
                       ByteText(e->text) + " stores into operand " + Decimal(i) +
                           ", which must be a variable, not the literal \"" + token + "\"");
      return;
    }
    s.operandIds[i - 1] = VariableOperand(s, token, i);
  }
  if (s.aborted) return;
  WarnStoreIntoLiteral(s, e);
  Emit(s, n);
}

// The value operands of a jumping form, then its labels in the slots that
// the program format gives the form.
static void CompileJump(CompilerState& s, const KeywordEntry* e, CompileForm form) {
  LabelSlots labels = LabelSlotsOfForm(form);
  // A value left out would be the variable with no name, reported without
  // one after pass 1; the Unix face says at the line what is missing.
  if (s.UnixFace())
    for (int k = 1; k < labels.first; k++)
      if (s.tokens[k].empty()) {
        ReportUnixError(s,
                        form == kFormCompare
                            ? "COMPARE needs two values to compare; " + Decimal(k - 1) +
                                  " given"
                            : ByteText(e->text) + " needs the name to look for",
                        kAtEnd);
        return;
      }
  for (int k = 1; k < labels.first; k++) s.operandIds[k - 1] = ValueOperand(s, k);
  for (int k = labels.first; k < labels.first + labels.count; k++)
    s.operandIds[k - 1] = LabelOperand(s, k);
  if (!s.aborted) Emit(s, labels.first + labels.count - 1);
}

static void CompileExecute(CompilerState& s) {
  int n = OperandCount(s);
  if (TooManyOperands(s, n)) return;
  ByteText program = s.tokens[1];
  Unquote(program);
  s.operandIds[0] = LiteralOperand(s, program);
  for (int i = 2; i <= n && !s.aborted; i++) s.operandIds[i - 1] = ValueOperand(s, i);
  if (s.aborted) return;
  WarnCommandLineTooLong(s, n);
  Emit(s, n);
}

static void CompileGoto(CompilerState& s) {
  if (s.tokens[1].empty()) {
    ReportErrorWords(s, "", kMsgMissingVariable, kAtEnd, "GOTO needs the label to go to");
    return;
  }
  s.operandIds[0] = FindLabel(s, s.tokens[1]);
  Emit(s, 1);
}

static void CompileLabel(CompilerState& s) {
  if (s.tokens[1].empty()) {
    ReportErrorWords(s, "", kMsgMissingVariable, kAtEnd, "LABEL needs the label's name");
    return;
  }
  if (FindLabel(s, s.tokens[1]) != 0) {
    ReportError(s, s.tokens[1], kMsgDuplicateLabel, 1);
    return;
  }
  Emit(s, 0, s.tokens[1]);
}

// A parameter variable that statements used before its declaration was a
// placeholder with an ordinary VarId; it takes its parameter's VarId now, and
// the operands that named it follow, so that it receives its parameter.
static void MoveToParameterId(CompilerState& s, int16_t oldId, int16_t newId) {
  for (size_t v = 0; v < s.variables.size(); v++)
    if (s.variables.RecordOf(v).id == oldId) s.variables.SetId(v, newId);
  for (size_t c = 0; c < s.commands.size(); c++) {
    CommandTable::Record cmd = s.commands.RecordOf(c);
    LabelSlots labels = LabelSlotsOf(cmd.opcode);
    for (int i = 0; i < cmd.operandCount && i < kMaxOperands; i++)
      if (!IsLabelSlot(labels, i + 1) && cmd.operands[i] == oldId) s.commands.SetOperand(c, i, newId);
  }
}

// The number after "CLP%" (at most two characters); 0 when it does not read
// or lies outside 1 to 16.
static int16_t ParameterNumber(const ByteText& name) {
  int32_t value = 0;
  if (!ReadsAsNumber(name.substr(4, 2), &value)) return 0;
  if (value < kFirstParameterId || value > kLastParameterId) return 0;
  return static_cast<int16_t>(value);
}

void DeclareFromTokens(CompilerState& s) {
  Unquote(s.tokens[2]);
  Unquote(s.tokens[3]);
  int32_t number = 0;
  if (!ReadsAsNumber(s.tokens[2], &number)) {
    if (s.tokens[2].empty())
      ReportErrorWords(s, "", kMsgInvalidMaxLength, kAtEnd,
                       "VARIABLE needs the maximum length after the name");
    else
      ReportError(s, s.tokens[2], kMsgInvalidMaxLength, 2);
    return;
  }
  uint8_t maxLength = static_cast<uint8_t>(number & 0xFF);
  const ByteText& name = s.tokens[1];
  // The length is taken modulo 256, as on the PC; the Unix face says so
  // when that changes it, and declares nothing for a length of 0 (the DOS
  // face keeps such a variable as not defined, reported after pass 1).
  if (s.UnixFace() && (maxLength != number || maxLength == 0)) {
    ByteText length = "length " + s.tokens[2];
    if (maxLength == 0) {
      ReportWarning(s,
                    length + (number == 0 ? "" : ", taken modulo 256, is 0 and") +
                        " declares nothing: " + name + " is not declared",
                    2);
      return;
    }
    ReportWarning(s, length + " is taken modulo 256: " + name + " gets the maximum length " +
                         Decimal(maxLength), 2);
  }
  s.variableBytes += VarEntryAreaBytes(maxLength);
  ByteText initial = s.tokens[3];
  bool parameter = name.starts_with("CLP%");
  int16_t id = static_cast<int16_t>(s.nextVariableId);
  if (parameter) {
    id = ParameterNumber(name);
    if (id == 0) {
      ReportError(s, name, kMsgBadParameterNumber, 1);
      return;
    }
    // Another name for a number already declared (CLP%01 beside CLP%1) is a
    // duplicate, also when a use made it a placeholder first.
    if (s.parameterTaken[id]) {
      ReportError(s, name, kMsgDuplicateVariable, 1);
      return;
    }
  }
  if (maxLength != 0 && initial.size() > maxLength) {
    ReportError(s, name, kMsgInitialTooLong, 3);
    initial.resize(maxLength);
  }
  s.variableCount++;
  int16_t placeholder = FindVariable(s, name);
  DeclareResult result = DeclareVariable(s, id, name, maxLength, initial);
  if (result == kDuplicate) ReportError(s, name, kMsgDuplicateVariable, 1);
  if (result != kDeclared) return;
  if (!parameter) {
    s.nextVariableId++;
    return;
  }
  s.parameterTaken[id] = true;
  if (placeholder != 0 && placeholder != id) MoveToParameterId(s, placeholder, id);
}

void CompileStatement(CompilerState& s, const KeywordEntry* e) {
  if (e->opcode == kOpSentinel) {
    ReportError(s, s.tokens[0], kMsgInvalidCommand, 0);
    return;
  }
  switch (e->form) {
    case kFormNone: WarnReservedKeyword(s, e); return;
    case kFormGeneral: CompileGeneral(s, e); return;
    case kFormLabelInquiry: CompileJump(s, e, kFormLabelInquiry); return;
    case kFormCompare: CompileJump(s, e, kFormCompare); return;
    case kFormExecute: CompileExecute(s); return;
    case kFormGoto: CompileGoto(s); return;
    case kFormLabel: CompileLabel(s); return;
    case kFormDeclaration: DeclareFromTokens(s); return;
  }
}

void ResolveLabels(CompilerState& s, size_t command) {
  CommandTable::Record cmd = s.commands.RecordOf(command);
  LabelSlots labels = LabelSlotsOf(cmd.opcode);
  for (int slot = 0; slot < cmd.operandCount && slot < kMaxOperands; slot++) {
    if (!IsLabelSlot(labels, slot + 1) || cmd.operands[slot] != 0) continue;
    const ByteText& token = s.tokens[slot + 1];
    int16_t number = FindLabel(s, token);
    s.commands.SetOperand(command, slot, number);
    if (number == 0) ReportError(s, token, kMsgLabelNotDefined, slot + 1);
  }
}

void CompileFinalHalt(CompilerState& s) {
  for (ByteText& t : s.tokens) t.clear();
  for (int16_t& id : s.operandIds) id = 0;
  s.currentOpcode = kOpHalt;
  if (Emit(s, 0)) s.commandBytes += kCommandAreaSpare;
}
