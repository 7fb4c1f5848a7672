/*
 * Keeps the compiler's variables, literals and commands: a new entry is appended to its table,
 * then entered in a hash index under its name or text. The variable and literal indexes hold table
 * positions, so entries must not move or be removed; the label index holds command numbers
 * directly. Named variables and literals draw ids from opposite ends of one range and share one
 * check for room. Running out of ids or command numbers sets aborted and errorFlag, and the
 * message is left out if the run was already aborted.
 */
#include "compiler/symbol_tables.h"

#include "compiler/console_output.h"
#include "compiler/diagnostics.h"
#include "compiler/listing.h"
#include "platform/platform.h"

static constexpr int32_t kMaxCommandNumber = 32767;

// The table that is being grown, for the out-of-memory message.
static const char* g_growing = "Variable";

const char* TableBeingGrown() { return g_growing; }

// The part of a variable or label name that counts: its first 15 characters.
static size_t CountedLength(const ByteText& name) {
  // Lookups pass this length with the uncut name, which spares a copy. It must cut where
  // CountedName cuts, or long names would be stored under one key and sought under another.
  return name.size() < kNameLength ? name.size() : kNameLength;
}
static ByteText CountedName(const ByteText& name) { return name.substr(0, kNameLength); }

int16_t FindLiteral(const CompilerState& s, const ByteText& text) {
  int entry = 0;
  return s.literalIndex.Find(text, &entry) ? s.literals.IdOf(static_cast<size_t>(entry)) : 0;
}

int16_t FindVariable(const CompilerState& s, const ByteText& name) {
  int entry = 0;
  return s.variableIndex.Find(name.data(), CountedLength(name), &entry)
             ? s.variables.RecordOf(static_cast<size_t>(entry)).id
             : 0;
}

int16_t FindLabel(const CompilerState& s, const ByteText& name) {
  int number = 0;
  return s.labelIndex.Find(name.data(), CountedLength(name), &number) ? static_cast<int16_t>(number) : 0;
}

// Equal counters still leave one id, which either side may take: with both at 20000 a new literal
// gets 20000, its counter drops to 19999, and the next test fails.
bool IdsLeft(const CompilerState& s) { return s.nextVariableId <= s.nextLiteralId; }

// Named variables count up from 17 and literals down from 32767; once the two
// would meet, a VarId would name two things, so the run ends here.
static bool CheckIdRoom(CompilerState& s) {
  if (IdsLeft(s)) return true;
  if (!s.aborted) {
    ByteText line = "Too many variables and literals: no VarId is left.";
    ConWriteLine(s, line);
    ListingWriteLine(s, line);
    if (s.UnixFace()) Record(s, s.lineNumber, false, line, LineAsWritten(s));
  }
  s.aborted = true;
  s.errorFlag = true;
  return false;
}

// Does not look for an equal text; a caller that wants one entry per text asks FindLiteral first.
int16_t NewLiteral(CompilerState& s, const ByteText& text) {
  if (!CheckIdRoom(s)) return 0;
  int16_t id = static_cast<int16_t>(s.nextLiteralId--);
  s.literals.Add({id, text});
  s.literalIndex.Add(text, static_cast<int>(s.literals.size() - 1));
  return id;
}

int16_t NewPlaceholder(CompilerState& s, const ByteText& name, int token) {
  if (!CheckIdRoom(s)) return 0;
  int16_t id = static_cast<int16_t>(s.nextVariableId++);
  bool placed = token >= 0 && token < kTokenCount && s.tokenColumn[token] > 0;
  // Maximum length 0 and declared false mark a placeholder, which DeclareVariable can complete
  // later.
  s.variables.Add({id, CountedName(name), 0, "", false, s.lineNumber,
                   s.UnixFace() ? LineAsWritten(s) : ByteText(),
                         placed ? s.tokenColumn[token] : s.endColumn,
                         placed ? s.tokenWidth[token] : 1});
  s.variableIndex.Add(name.data(), CountedLength(name), static_cast<int>(s.variables.size() - 1));
  return id;
}

DeclareResult DeclareVariable(CompilerState& s, int16_t id, const ByteText& name,
                              uint8_t maxLength, const ByteText& initial) {
  int found = 0;
  if (!s.variableIndex.Find(name.data(), CountedLength(name), &found)) {
    // Ids up to kLastParameterId need no room in the shared range. The id comes from the caller,
    // and nextVariableId is not advanced here.
    if (id > kLastParameterId && !CheckIdRoom(s)) return kNoRoom;
    s.variables.Add(
        {id, CountedName(name), maxLength, initial, true, s.lineNumber, s.messageLine});
    s.variableIndex.Add(name.data(), CountedLength(name), static_cast<int>(s.variables.size() - 1));
    return kDeclared;
  }
  VariableTable::Record entry = s.variables.RecordOf(static_cast<size_t>(found));
  // An entry that a VARIABLE already declared, even one whose maximum length
  // came out as 0, is counted in the header; a second declaration of it
  // would count one record twice.
  if (entry.maxLength != 0 || entry.declared) return kDuplicate;
  // The id passed in is not used on this path: the placeholder keeps its own, which operands may
  // already hold.
  s.variables.Declare(static_cast<size_t>(found), maxLength, initial);
  return kDeclared;
}

bool AddCommand(CompilerState& s, uint8_t opcode, uint8_t operandCount, const ByteText& label) {
  // Number 32767 is still given out; 32768 would not fit the entry's int16_t.
  if (s.commandNumber > kMaxCommandNumber) {
    if (!s.aborted) {
      ConWriteLine(s, "Unable to allocate Command heap space.");
      if (s.UnixFace())
        Record(s, s.lineNumber, false, "Unable to allocate Command heap space.", s.messageLine);
    }
    s.aborted = true;
    s.errorFlag = true;
    return false;
  }
  g_growing = "Command";
  CommandEntry cmd;
  cmd.number = static_cast<int16_t>(s.commandNumber);
  cmd.opcode = opcode;
  cmd.operandCount = operandCount;
  cmd.labelName = CountedName(label);
  for (int i = 0; i < kMaxOperands; i++) cmd.operands[i] = s.operandIds[i];
  s.commands.Add(cmd);
  if (!cmd.labelName.empty()) s.labelIndex.Add(cmd.labelName, cmd.number);
  s.commandNumber++;
  // Reset only after the label index has grown too, so that a failure there is also reported as
  // Command.
  g_growing = "Variable";
  return true;
}
