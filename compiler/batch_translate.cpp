#include "compiler/batch_translate.h"

#include <string.h>

#include "common/keyword_table.h"
#include "common/number_syntax.h"
#include "compiler/diagnostics.h"
#include "compiler/driver.h"
#include "compiler/file_names.h"
#include "compiler/operands.h"
#include "compiler/symbol_tables.h"
#include "compiler/text_encoding.h"
#include "platform/platform.h"

namespace {

// COMMAND.COM reads at most this many characters of a batch line.
constexpr size_t kDosLineLimit = 127;
// Labels count to their first 8 characters, as COMMAND.COM compares them.
constexpr size_t kLabelLength = 8;
// The variables the translation works with: the line being built for a
// command, the two sides of a comparison, and one environment value.
const char* const kLineVar = "LINE";
const char* const kSide1Var = "SIDE1";
const char* const kSide2Var = "SIDE2";
const char* const kEnvVar = "ENVVALUE";
const char* const kArg0Var = "ARG0";
// The number of the shown line that the prompt routine goes back to.
const char* const kReturnVar = "PROMPTBACK";
// What COMMAND.COM says when a SET does not fit the environment.
const char* const kNoRoom = "Out of environment space";

ByteText Upper(ByteText t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The characters that end a command word for COMMAND.COM.
bool EndsWord(char c) {
  return IsBlank(c) || c == ',' || c == ';' || c == '=' || c == '/' || c == '<' || c == '>' ||
         c == '|' || c == '+' || c == '"';
}

ByteText TrimLeft(const ByteText& t) {
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) i++;
  return t.substr(i);
}

// Whether the text redirects or pipes (outside double quotes): such a line
// is the command interpreter's to carry out.
bool Redirects(const ByteText& t) {
  bool quoted = false;
  for (char c : t) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '<' || c == '>' || c == '|')) return true;
  }
  return false;
}

// Up to 8 operands (or operand slots) written as a braced list.
struct IdList {
  int16_t id[kMaxOperands] = {};
  int count = 0;
  template <typename... T>
  IdList(T... ids) : id{static_cast<int16_t>(ids)...}, count(static_cast<int>(sizeof...(T))) {}  // NOLINT
};

// A piece of a batch text: bytes as written, a parameter %0-%9, or an
// environment value %NAME%.
struct Piece {
  enum Kind { kText, kParameter, kEnvironment } kind;
  ByteText text;  // the bytes, or the variable's name
  int number;        // the parameter
};

RecordArray<Piece> Pieces(const ByteText& t) {
  RecordArray<Piece> out;
  auto text = [&](const ByteText& bytes) {
    if (bytes.empty()) return;
    if (!out.empty() && out.back().kind == Piece::kText) {
      out.back().text += bytes;
    } else {
      out.push_back(Piece{Piece::kText, bytes, 0});
    }
  };
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i] != '%') {
      text(ByteText(1, t[i]));
      continue;
    }
    if (i + 1 >= t.size()) break;  // a % at the end is dropped
    char next = t[i + 1];
    if (next == '%') {
      text("%");
      i++;
    } else if (next >= '0' && next <= '9') {
      out.push_back(Piece{Piece::kParameter, "", next - '0'});
      i++;
    } else {
      size_t close = t.find('%', i + 1);
      if (close == ByteText::npos) continue;  // the lone % is dropped
      out.push_back(Piece{Piece::kEnvironment, Upper(t.substr(i + 1, close - i - 1)), 0});
      i = close;
    }
  }
  return out;
}

// A label as COMMAND.COM compares it: the word after the colon, upper case,
// its first 8 characters.
ByteText LabelName(const ByteText& t) {
  size_t i = 0;
  while (i < t.size() && (IsBlank(t[i]) || t[i] == ':')) i++;
  size_t end = i;
  while (end < t.size() && !EndsWord(t[end]) && t[end] != ':') end++;
  return Upper(t.substr(i, end - i)).substr(0, kLabelLength);
}

// One batch file being translated: the main one, or one compiled in by
// CALL. Labels belong to it alone.
struct Unit {
  ByteText path;       // as found
  BatchText* text = nullptr;
  RecordArray<ByteText> labelNames;  // every label, in order, once
  struct LabelAt {
    ByteText name;
    int number;  // its command
  };
  RecordArray<LabelAt> labels;
  struct Fixup {
    size_t command;
    int slot;
    ByteText label;
    int line;
  };
  RecordArray<Fixup> fixups;
  RecordArray<size_t> endJumps;  // commands that go to the unit's end
  bool echoOn = true;
  bool inlined = false;  // compiled in by CALL: its end returns
  int lineNumber = 0;
};

struct Translator {
  CompilerState& s;
  // For the Varnel source form only (kept when `sourceForm` is set):
  bool sourceForm = false;
  RecordArray<int> commandLine;          // source line of each command
  RecordArray<ByteText> commandNote;  // what the source form cannot say
  RecordArray<ByteText> callStack;    // batch files being compiled in
  ByteText folder;                    // the main batch file's folder
  int callDepth = 0;
  Unit* unit = nullptr;

  explicit Translator(CompilerState& state) : s(state) {}

  // ---- diagnostics ----
  void Warn(const ByteText& text) {
    if (collecting) return;
    const ByteText line =
        unit->lineNumber > 0 && unit->lineNumber <= static_cast<int>(unit->text->size())
            ? unit->text->Line(static_cast<size_t>(unit->lineNumber - 1))
            : ByteText();
    if (s.UnixFace() && callDepth == 0) {
      Record(s, unit->lineNumber, true, text, Utf8FromCp437(line));
    } else if (s.UnixFace()) {
      Record(s, 0, true, NameToShow(unit->path) + ":" + Decimal(unit->lineNumber) + ": " + text,
             "");
    } else {
      ScreenThenListing(s, NameToShow(unit->path) + ":" + Decimal(unit->lineNumber) +
                               ": warning: " + text);
    }
  }

  // ---- tables ----
  int16_t Literal(const ByteText& text) { return LiteralOperand(s, text.substr(0, 255)); }

  int16_t Variable(const ByteText& name, const ByteText& initial = "") {
    int16_t id = FindVariable(s, name);
    if (id != 0) return id;
    id = static_cast<int16_t>(s.nextVariableId);
    if (DeclareVariable(s, id, name, 255, initial) != kDeclared) return 0;
    s.nextVariableId++;
    s.variableCount++;
    s.variableBytes += VarEntryAreaBytes(255);
    return id;
  }

  void DeclareParameters() {
    for (int n = 1; n <= kLastParameterId; n++) {
      ByteText name = "CLP%" + Decimal(n);
      DeclareVariable(s, static_cast<int16_t>(n), name, 255, "");
      s.parameterTaken[n] = true;
      s.variableCount++;
      s.variableBytes += VarEntryAreaBytes(255);
    }
  }

  int16_t Parameter(int n) {
    return n == 0 ? FindVariable(s, kArg0Var) : static_cast<int16_t>(n);
  }

  // ---- commands ----
  size_t Emit(uint8_t opcode, const IdList& ids, const ByteText& note = "") {
    for (int16_t& id : s.operandIds) id = 0;
    int n = ids.count;
    for (int i = 0; i < n; i++) s.operandIds[i] = ids.id[i];
    s.lineNumber = unit->lineNumber;
    AddCommand(s, opcode, static_cast<uint8_t>(n), "");
    s.commandBytes += CommandEntryBytes(static_cast<uint8_t>(n));
    if (sourceForm) {
      commandLine.push_back(callDepth == 0 ? unit->lineNumber : -1);
      commandNote.push_back(note);
    }
    return s.commands.size() - 1;
  }

  int16_t Next() const { return static_cast<int16_t>(s.commandNumber); }

  void Patch(size_t command, int slot, int number) {
    s.commands.SetOperand(command, slot, static_cast<int16_t>(number));
  }

  // The value of a batch text: a literal when nothing in it is read at run
  // time, one parameter as it is, otherwise the text built in `target`
  // (after `prefix`) piece by piece.
  int16_t Value(const ByteText& t, const char* target, const ByteText& prefix = "") {
    RecordArray<Piece> pieces = Pieces(t);
    if (!prefix.empty()) pieces.insert(0, Piece{Piece::kText, prefix, 0});
    if (pieces.empty()) return Literal("");
    if (pieces.size() == 1 && pieces[0].kind == Piece::kText) return Literal(pieces[0].text);
    if (pieces.size() == 1 && pieces[0].kind == Piece::kParameter)
      return Parameter(pieces[0].number);
    if (pieces.size() == 1 && pieces[0].kind == Piece::kEnvironment)
      if (const Kept* k = KeptVariable(pieces[0].text)) return k->value;
    int16_t into = Variable(target);
    bool first = true;
    for (const Piece& p : pieces) {
      int16_t part;
      if (p.kind == Piece::kText) {
        part = Literal(p.text);
      } else if (p.kind == Piece::kParameter) {
        part = Parameter(p.number);
      } else if (const Kept* k = KeptVariable(p.text)) {
        part = k->value;
      } else {
        int16_t env = first ? into : Variable(kEnvVar);
        Emit(kOpInqEnvStr, {Literal(p.text), env});
        if (first) {
          first = false;
          continue;
        }
        part = env;
      }
      if (first) {
        Emit(kOpSetVar, {into, part});
        first = false;
      } else {
        Emit(kOpConcat, {into, into, part});
      }
    }
    return into;
  }

  // A line for the command interpreter: one of its own commands, or one
  // that redirects or pipes, goes to it whole, exactly as written; a
  // program is started by its name and arguments, so that its ERRORLEVEL
  // is kept.
  void Interpreter(const ByteText& t) {
    ByteText line = TrimLeft(t);
    size_t w = 0;
    while (w < line.size() && !EndsWord(line[w]) && line[w] != '.') w++;
    ByteText first = Upper(line.substr(0, w));
    bool own = IsInterpreterCommand(first);
    if (own || Redirects(line)) {
      if (!own)
        Warn("a program run with redirection or a pipe is carried out by the command interpreter, "
             "and ERRORLEVEL keeps its value from before the line");
      const char* note =
          "the command interpreter gets this line whole, as written; EXECUTE puts a blank "
          "between the word and the rest and one after them";
      if (line.substr(0, w).find('%') == ByteText::npos && w < line.size()) {
        int16_t word = Literal(Upper(line.substr(0, w)));
        int16_t args = Value(line.substr(w), kLineVar);
        Sync();
        Emit(kOpExecute, {0, word, args}, note);
      } else {
        int16_t whole = Value(line, kLineVar);
        Sync();
        Emit(kOpExecute, {0, whole}, note);
      }
      return;
    }
    Program(line);
  }

  static bool IsInterpreterCommand(const ByteText& word) {
    static const char* const kNames[] = {
        "BREAK", "CALL", "CD",    "CHDIR", "CLS",   "COPY",  "CTTY",   "DATE",  "DEL",
        "DIR",   "ECHO", "ERASE", "EXIT",  "FOR",   "GOTO",  "IF",     "LH",    "LOADHIGH",
        "MD",    "MKDIR", "PATH", "PAUSE", "PROMPT", "RD",   "REM",    "REN",   "RENAME",
        "RMDIR", "SET",  "SHIFT", "TIME",  "TRUENAME", "TYPE", "VER",  "VERIFY", "VOL"};
    for (const char* n : kNames)
      if (word == n) return true;
    // A drive change, such as A:.
    return word.size() == 2 && word[1] == ':' && word[0] >= 'A' && word[0] <= 'Z';
  }

  void Program(const ByteText& line, const ByteText& why = "") {
    size_t end = 0;
    while (end < line.size() && !EndsWord(line[end])) end++;
    if (end == 0) end = line.find_first_of(" \t") == ByteText::npos ? line.size()
                                                                         : line.find_first_of(" \t");
    ByteText word = line.substr(0, end);
    ByteText rest = line.substr(end);
    if (!rest.empty() && (IsBlank(rest[0]) || rest[0] == ',' || rest[0] == ';')) rest.erase(0, 1);
    int16_t name;
    if (word.find('%') == ByteText::npos) {
      name = Literal(Upper(word));
    } else {
      // A command word that comes from a parameter is upper case like any
      // other: a word in small letters would be taken for the host shell's.
      int16_t value = Value(word, kSide1Var);
      int16_t copy = Variable(kSide1Var);
      if (value != copy) Emit(kOpSetVar, {copy, value});
      Emit(kOpUpper, {copy});
      name = copy;
    }
    if (rest.empty()) {
      Sync();
      Emit(kOpExecute, {name}, why);
    } else {
      int16_t args = Value(rest, kLineVar);
      Sync();
      Emit(kOpExecute, {name, args}, why);
    }
    // A batch file started without CALL ends the one that started it.
    if (StartsBatchFile(word)) EndProgram();
  }

  // Whether the word names a batch file found beside the main one now.
  bool StartsBatchFile(const ByteText& word) {
    if (word.empty() || word.find('%') != ByteText::npos) return false;
    return !FindBatch(word).empty();
  }

  ByteText FindBatch(const ByteText& word) {
    ByteText base = word;
    ByteText upper = Upper(word);
    bool hasExt = upper.size() > 4 && upper.ends_with(".BAT");
    if (upper.find('.') != ByteText::npos && !hasExt) return "";
    if (!hasExt) base += ".BAT";
    const ByteText candidates[] = {folder + base, folder + Upper(base), folder + Lower(base)};
    for (const ByteText& c : candidates)
      if (NameExists(c) && RegularOrMissing(c)) return c;
    return "";
  }

  static ByteText Lower(ByteText t) {
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
  }

  // The batch file ends: the whole program with the ERRORLEVEL it has, or
  // a batch file compiled in by CALL returns to the caller.
  void EndProgram() {
    if (unit->inlined) {
      unit->endJumps.push_back(Emit(kOpGoto, {0}));
    } else {
      Sync();
      Emit(kOpHalt, {kErrorLevelId});
    }
  }

  // ---- the batch file's variables ----
  // A variable that the batch file SETs is kept in a program variable while
  // it runs: SET and %NAME% are then a copy, where the environment would be
  // searched and rewritten at every turn of a loop. Nothing else changes
  // the program's environment while it runs (the command interpreter's
  // lines and the children work on copies of it), so the program variable
  // starts from the environment's value and is written back into it, the
  // own block and the master block, before anything that could see it: a
  // program, a line for the command interpreter, and the program's end.
  // A flag says which have been SET since they were last written back.
  struct Kept {
    ByteText name;
    int16_t value;
    int16_t changed;
  };
  bool collecting = false;             // a first run that only learns the names
  RecordArray<ByteText> setNames;   // what that run learnt
  RecordArray<Kept> kept;

  // A name the environment keeps as it is: those the runtime reads itself,
  // and those that the environment's reading cuts to 31 characters.
  static bool KeptInEnvironment(const ByteText& name) {
    return name.empty() || name.size() > 31 || name == "PATH" || name == "PROMPT" ||
           name == "COMSPEC";
  }

  void KeepVariables(const RecordArray<ByteText>& names) {
    for (const ByteText& name : names) {
      if (KeptInEnvironment(name) || KeptVariable(name) != nullptr) continue;
      ByteText n = Decimal(kept.size() + 1);
      Kept k{name, Variable("ENVVALUE" + n), Variable("ENVSET" + n)};
      Emit(kOpInqEnvStr, {Literal(name), k.value});
      kept.push_back(k);
    }
  }

  const Kept* KeptVariable(const ByteText& name) const {
    for (const Kept& k : kept)
      if (k.name == name) return &k;
    return nullptr;
  }

  // Writes back each variable SET since it was last written.
  void Sync() {
    for (const Kept& k : kept) {
      int16_t past = static_cast<int16_t>(Next() + 3);
      Emit(kOpCompare, {k.changed, Literal("1"), past, past, static_cast<int16_t>(Next() + 1)});
      Emit(kOpSetEnv, {Literal(k.name), k.value, Literal(kNoRoom)});
      Emit(kOpSetVar, {k.changed, Literal("")});
    }
  }

  void LabelNotFound() {
    Emit(kOpWriteLine, {Literal("Label not found")});
    EndProgram();
  }

  // A batch text as a line of output. WRITELIN cuts a text to the 78
  // characters of a screen line; a longer one (or one known only at run
  // time) is written whole and then ended.
  void ShowLine(const ByteText& text) {
    int16_t value = Value(text, kLineVar);
    if (IsLiteralId(value) && text.size() <= 78 && text.find('%') == ByteText::npos) {
      Emit(kOpWriteLine, {value});
      return;
    }
    Emit(kOpWrite, {value});
    Emit(kOpWriteLine, {Literal("")});
  }

  // ---- ECHO ON ----
  // While ECHO is on, each command is shown before it runs, as COMMAND.COM
  // shows it: a line end, the prompt, and the line with its parameters and
  // variables put in. The prompt is written by one routine at the end of
  // the program, which each shown line goes to and comes back from by its
  // number.
  RecordArray<size_t> promptCalls;                  // the GOTOs to the routine
  struct PromptReturn {
    int number;
    int16_t to;  // the command to go on with
  };
  RecordArray<PromptReturn> promptReturns;

  void ShowCommand(const ByteText& line) {
    int number = static_cast<int>(promptReturns.size()) + 1;
    Emit(kOpWriteLine, {Literal("")});
    Emit(kOpSetVar, {Variable(kReturnVar), Literal(Decimal(number))});
    promptCalls.push_back(Emit(kOpGoto, {0}));
    promptReturns.push_back(PromptReturn{number, Next()});
    ShowLine(line);
  }

  // The prompt from PROMPT ($N$G when there is none), its $ codes put in:
  // $P the drive and folder, $N the drive, $G > $L < $B | $Q = $$ $ $_ a
  // line end, $E escape, $H backspace, $V the DOS version; $D and $T (the
  // date and the time) and any other code give nothing.
  void PromptRoutine() {
    if (promptCalls.empty()) return;
    int16_t start = Next();
    for (size_t c : promptCalls) Patch(c, 0, start);
    int16_t prompt = Variable("PROMPTTEXT"), length = Variable("PROMPTLEN");
    int16_t ch = Variable("PROMPTCHAR"), mark = Variable("PROMPTMARK");
    int16_t drive = Variable("PROMPTDRIVE"), dir = Variable("PROMPTDIR");
    Emit(kOpInqEnvStr, {Literal("PROMPT"), prompt});
    Emit(kOpLength, {length, prompt});
    // A label slot always names a command: "go on" is the next one.
    auto on = [&]() { return static_cast<int16_t>(Next() + 1); };
    int16_t loop = static_cast<int16_t>(Next() + 2);
    Emit(kOpCompare, {length, Literal("0"), loop, loop, on()});
    Emit(kOpSetVar, {prompt, Literal("$N$G")});
    // loop: the next character, and the one after a $
    RecordArray<size_t> toEnd;
    auto take = [&]() {
      Emit(kOpLength, {length, prompt});
      toEnd.push_back(Emit(kOpCompare, {length, Literal("0"), on(), on(), 0}));
      Emit(kOpMidString, {ch, prompt, Literal("1"), Literal("1")});
      Emit(kOpMidString, {prompt, prompt, Literal("2"), Literal("255")});
      Emit(kOpConcat, {mark, Literal("="), ch});
    };
    take();
    size_t notDollar = Emit(kOpCompare, {mark, Literal("=$"), 0, 0, on()});
    Emit(kOpLength, {length, prompt});
    size_t dollarLast = Emit(kOpCompare, {length, Literal("0"), on(), on(), 0});
    take();
    Emit(kOpUpper, {mark});
    const struct {
      const char* code;
      const char* text;
    } codes[] = {
        {"G", ">"}, {"L", "<"}, {"B", "|"}, {"Q", "="}, {"$", "$"},
        {"E", "\x1B"}, {"H", "\b"}, {"V", "MS-DOS Version 5.00"}};
    for (const auto& [code, text] : codes) {
      int16_t past = static_cast<int16_t>(Next() + 3);
      Emit(kOpCompare, {mark, Literal(ByteText("=") + code), past, past, on()});
      Emit(kOpWrite, {Literal(text)});
      Emit(kOpGoto, {loop});
    }
    int16_t past = static_cast<int16_t>(Next() + 3);
    Emit(kOpCompare, {mark, Literal("=_"), past, past, on()});
    Emit(kOpWriteLine, {Literal("")});
    Emit(kOpGoto, {loop});
    for (int pass = 0; pass < 2; pass++) {
      bool withFolder = pass == 1;
      past = static_cast<int16_t>(Next() + (withFolder ? 7 : 5));
      Emit(kOpCompare, {mark, Literal(withFolder ? "=P" : "=N"), past, past, on()});
      Emit(kOpSetVar, {drive, Literal("")});
      Emit(kOpInqCurrDir, {drive, dir});
      Emit(kOpWrite, {drive});
      if (withFolder) {
        Emit(kOpWrite, {Literal(":")});
        Emit(kOpWrite, {dir});
      }
      Emit(kOpGoto, {loop});
    }
    Emit(kOpGoto, {loop});  // a code that gives nothing
    int16_t write = Next();
    Patch(notDollar, 2, write);
    Patch(notDollar, 3, write);
    Patch(dollarLast, 4, write);
    Emit(kOpWrite, {ch});
    Emit(kOpGoto, {loop});
    int16_t back = Next();
    for (size_t c : toEnd) Patch(c, 4, back);
    for (const auto& [number, to] : promptReturns)
      Emit(kOpCompare, {Variable(kReturnVar), Literal(Decimal(number)), on(), on(), to});
    Emit(kOpHalt, {kErrorLevelId});
  }

  // ---- statements ----
  void Statement(const ByteText& text) {
    ByteText t = TrimLeft(text);
    while (!t.empty() && t[0] == '@') t = TrimLeft(t.substr(1));
    if (t.empty()) return;
    ByteText upper = Upper(t);
    if (upper.starts_with("ECHO.")) {
      ShowLine(t.substr(5));
      return;
    }
    size_t end = 0;
    while (end < t.size() && !EndsWord(t[end])) end++;
    ByteText word = upper.substr(0, end);
    ByteText rest = t.substr(end);
    if (word == "REM") return;
    if (word == "IF") return If(rest);
    if (word == "GOTO") return Goto(rest);
    if (Redirects(t)) return Interpreter(t);
    if (word == "ECHO") return Echo(rest);
    if (word == "SET") return Set(rest, t);
    if (word == "PATH" || word == "PROMPT") return PathOrPrompt(word, rest, t);
    if (word == "SHIFT") return Shift();
    if (word == "EXIT") return Exit();
    if (word == "CALL") return Call(rest, t);
    Interpreter(t);
  }

  void Echo(const ByteText& rest) {
    ByteText shown = rest;
    if (!shown.empty() && (IsBlank(shown[0]) || shown[0] == ',' || shown[0] == ';' ||
                           shown[0] == '='))
      shown.erase(0, 1);
    ByteText word = Upper(TrimLeft(shown));
    while (!word.empty() && IsBlank(word.back())) word.pop_back();
    if (word == "OFF" || word == "ON") {
      unit->echoOn = word == "ON";
      return;
    }
    if (word.empty()) {
      Emit(kOpWriteLine, {Literal(unit->echoOn ? "ECHO is on" : "ECHO is off")});
      return;
    }
    ShowLine(TrimLeft(shown));
  }

  void Set(const ByteText& rest, const ByteText& whole) {
    ByteText a = TrimLeft(rest);
    size_t eq = a.find('=');
    if (eq == ByteText::npos || eq == 0) return Interpreter(whole);
    ByteText name = Upper(a.substr(0, eq));
    if (name.find('%') != ByteText::npos) {
      Warn("SET of a name read at run time is carried out by the command interpreter, and its "
           "change ends with that line");
      return Interpreter(whole);
    }
    // The third operand is what COMMAND.COM says when the value does not
    // fit the environment; the program then writes it instead of staying
    // silent about its own block.
    if (collecting) setNames.push_back(name);
    int16_t value = Value(a.substr(eq + 1), kLineVar);
    if (const Kept* k = KeptVariable(name)) {
      Emit(kOpSetVar, {k->value, value});
      Emit(kOpSetVar, {k->changed, Literal("1")});
      return;
    }
    Emit(kOpSetEnv, {Literal(name), value, Literal(kNoRoom)});
  }

  // A batch file run from the prompt stands for the compiled program (its
  // SETs stay in the shell's environment), and there EXIT has no effect:
  // the primary command interpreter cannot be left, and the batch file
  // goes on with its next line.
  void Exit() {
    Warn("EXIT has no effect in a batch file run from the prompt: the program goes on with the "
         "next line");
  }

  // PATH and PROMPT with a value change the environment as SET does (and
  // the shell's, as a batch file run from the prompt does); without one
  // they are the interpreter's (showing the path, the default prompt).
  void PathOrPrompt(const ByteText& word, const ByteText& rest, const ByteText& whole) {
    ByteText a = rest;
    if (!a.empty() && (IsBlank(a[0]) || a[0] == '=')) a.erase(0, 1);
    a = TrimLeft(a);
    if (a.empty()) return Interpreter(whole);
    if (word == "PATH") {
      Emit(kOpSetPath, {a == ";" ? Literal("") : Value(a, kLineVar)});
    } else {
      Emit(kOpPrompt, {Value(a, kLineVar)});
    }
  }

  // SHIFT in the main batch file is the runtime's: it moves the program's
  // parameters down and brings in the 17th and later ones, which no
  // parameter variable holds. A batch file compiled in by CALL has no more
  // parameters than its variables hold, and moves them itself.
  void Shift() {
    Emit(kOpSetVar, {Parameter(0), Parameter(1)});
    if (!unit->inlined) {
      Emit(kOpExecute, {0, Literal("SHIFT")});
      return;
    }
    for (int n = 1; n < kLastParameterId; n++) Emit(kOpSetVar, {Parameter(n), Parameter(n + 1)});
    Emit(kOpSetVar, {Parameter(kLastParameterId), Literal("")});
  }

  void Goto(const ByteText& rest) {
    ByteText target = TrimLeft(rest);
    if (target.find('%') != ByteText::npos) return GotoTable(target);
    ByteText name = LabelName(target);
    if (name.empty()) {
      Warn("GOTO without a label: COMMAND.COM ends the batch file here");
      return EndProgram();
    }
    if (!HasLabel(name)) {
      Warn("label " + name + " is not defined: the program says \"Label not found\" and ends here");
      return LabelNotFound();
    }
    unit->fixups.push_back(Unit::Fixup{Emit(kOpGoto, {0}), 0, name, unit->lineNumber});
  }

  bool HasLabel(const ByteText& name) const {
    for (const ByteText& l : unit->labelNames)
      if (l == name) return true;
    return false;
  }

  // A GOTO whose label is read at run time: the value, made a label name,
  // is compared with each of the batch file's labels in turn.
  void GotoTable(const ByteText& target) {
    Warn("GOTO " + target + " goes to a label known only at run time: it is compiled as a "
         "comparison with each of the " + Decimal(unit->labelNames.size()) +
         " labels of the batch file");
    size_t cut = 0;
    while (cut < target.size() && !IsBlank(target[cut])) cut++;
    int16_t value = Value(target.substr(0, cut), kSide1Var);
    int16_t name = Variable(kSide1Var);
    if (value != name) Emit(kOpSetVar, {name, value});
    Emit(kOpUpper, {name});
    Emit(kOpMidString, {name, name, Literal("1"), Literal(Decimal(kLabelLength))});
    for (const ByteText& label : unit->labelNames) {
      int16_t next = static_cast<int16_t>(Next() + 1);
      unit->fixups.push_back(Unit::Fixup{Emit(kOpCompare, {name, Literal(label), next, next, 0}), 4,
                                         label, unit->lineNumber});
    }
    LabelNotFound();
  }

  void If(const ByteText& rest) {
    ByteText t = TrimLeft(rest);
    bool negate = false;
    if (Upper(t.substr(0, 3)) == "NOT" && (t.size() == 3 || IsBlank(t[3]))) {
      negate = true;
      t = TrimLeft(t.substr(3));
    }
    ByteText u = Upper(t);
    size_t test;  // the command to carry out when the condition holds
    int yesSlot, noSlot;
    IdList noSlots;
    if (u.starts_with("ERRORLEVEL") && t.size() > 10 && IsBlank(t[10])) {
      ByteText after = TrimLeft(t.substr(10));
      size_t e = 0;
      while (e < after.size() && !IsBlank(after[e])) e++;
      ByteText level = after.substr(0, e);
      int32_t n = 0;
      if (!ReadNumber(reinterpret_cast<const uint8_t*>(level.data()), static_cast<int>(level.size()),
                      &n))
        Warn("ERRORLEVEL " + level + " is no number: the comparison decides nothing and the "
             "command always runs");
      int16_t next = static_cast<int16_t>(Next() + 1);
      // ERRORLEVEL n holds when the level is n or more.
      test = Emit(kOpCompare, {kErrorLevelId, Literal(level), next, 0, next});
      noSlots = {3};
      if (negate) {
        s.commands.SetOperand(test, 2, 0);
        s.commands.SetOperand(test, 3, next);
        s.commands.SetOperand(test, 4, 0);
        noSlots = {2, 4};
      }
      Body(after.substr(e), test, noSlots);
      return;
    }
    if (u.starts_with("EXIST") && t.size() > 5 && IsBlank(t[5])) {
      ByteText after = TrimLeft(t.substr(5));
      size_t e = 0;
      while (e < after.size() && !IsBlank(after[e])) e++;
      ByteText name = after.substr(0, e);
      int16_t file = Value(name, kSide1Var);
      int16_t next = static_cast<int16_t>(Next() + 1);
      yesSlot = negate ? 2 : 1;
      noSlot = negate ? 1 : 2;
      // The fourth operand lets the name hold wildcards, as COMMAND.COM's
      // IF EXIST does: any file that matches answers yes.
      int16_t ops[4] = {file, 0, 0, Literal("*?")};
      ops[yesSlot] = next;
      test = Emit(kOpInqFileExists, {ops[0], ops[1], ops[2], ops[3]},
                  name.find_first_of("*?%") == ByteText::npos
                      ? ""
                      : "?FILEEXI takes no wildcards: a name with * or ? asks for a file of "
                        "exactly that name");
      Body(after.substr(e), test, {noSlot});
      return;
    }
    // a==b: both sides compared as texts, byte for byte.
    size_t eq = t.find("==");
    if (eq == ByteText::npos) {
      Warn("IF without ERRORLEVEL, EXIST or ==: COMMAND.COM answers \"Syntax error\"");
      Emit(kOpWriteLine, {Literal("Syntax error")});
      return;
    }
    ByteText left = t.substr(0, eq);
    while (!left.empty() && IsBlank(left.back())) left.pop_back();
    ByteText after = TrimLeft(t.substr(eq + 2));
    size_t e = 0;
    while (e < after.size() && !IsBlank(after[e])) e++;
    ByteText right = after.substr(0, e);
    // A mark before each side keeps the comparison one of texts even where
    // both sides read as numbers ("01" is not "1").
    int16_t a = Value(left, kSide1Var, "=");
    int16_t b = Value(right, kSide2Var, "=");
    int16_t next = static_cast<int16_t>(Next() + 1);
    if (negate) {
      test = Emit(kOpCompare, {a, b, next, next, 0});
      Body(after.substr(e), test, {4});
    } else {
      test = Emit(kOpCompare, {a, b, 0, 0, next});
      Body(after.substr(e), test, {2, 3});
    }
  }

  // The command of an IF; the test's "no" slots then go past it.
  void Body(const ByteText& command, size_t test, const IdList& noSlots) {
    ByteText c = TrimLeft(command);
    if (c.empty()) Warn("IF without a command: COMMAND.COM answers \"Syntax error\"");
    Statement(c);
    for (int i = 0; i < noSlots.count; i++) Patch(test, noSlots.id[i], Next());
  }

  void Call(const ByteText& rest, const ByteText& whole) {
    ByteText a = TrimLeft(rest);
    size_t e = 0;
    while (e < a.size() && !EndsWord(a[e])) e++;
    ByteText word = a.substr(0, e);
    ByteText found = StartsBatchFile(word) ? FindBatch(word) : "";
    for (const ByteText& open : callStack)
      if (open == found) found.clear();  // a batch file that calls itself runs as one
    if (found.empty() || callDepth >= 8) {
      ByteText line = whole;
      return Interpreter(TrimLeft(line));
    }
    Inline(found, word, a.substr(e));
  }

  // CALL of a batch file found now: its lines are compiled in here, with
  // its own parameters; the caller's come back when it ends.
  void Inline(const ByteText& path, const ByteText& word, const ByteText& args) {
    BatchText text(BatchText::ByName{path});
    if (!text.Scan() || text.binary()) {
      Warn("CALL " + NameToShow(path) + ": the file cannot be read as a batch file now, so it is "
           "run as one at run time");
      return Interpreter("CALL " + path.substr(folder.size()) + args);
    }
    ByteText save = "SAVED" + Decimal(callDepth + 1) + "_";
    for (int n = 0; n <= kLastParameterId; n++)
      Emit(kOpSetVar, {Variable(save + Decimal(n)), Parameter(n)});
    // The new parameters: the name, then the words of the rest.
    RecordArray<ByteText> words;
    ByteText cur;
    for (char c : args) {
      if (IsBlank(c) || c == ',' || c == ';' || c == '=') {
        if (!cur.empty()) words.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) words.push_back(cur);
    // Each new value is made before any parameter changes, since the words
    // may read the caller's parameters.
    RecordArray<int16_t> values;
    for (size_t i = 0; i < words.size() && i < static_cast<size_t>(kLastParameterId); i++) {
      ByteText temp = "NEWARG" + Decimal(i + 1);
      int16_t v = Value(words[i], temp.c_str());
      int16_t into = Variable(temp);
      if (v != into) Emit(kOpSetVar, {into, v});
      values.push_back(into);
    }
    Emit(kOpSetVar, {Parameter(0), Literal(word)});
    for (int n = 1; n <= kLastParameterId; n++)
      Emit(kOpSetVar, {Parameter(n), n <= static_cast<int>(values.size())
                                         ? values[static_cast<size_t>(n - 1)]
                                         : Literal("")});
    Unit* caller = unit;
    Unit callee;
    callee.path = path;
    callee.inlined = true;
    callee.echoOn = caller->echoOn;
    callStack.push_back(path);
    callDepth++;
    // Only the file being read is open: the caller's waits closed.
    caller->text->Pause();
    TranslateUnit(callee, text);
    text.Pause();
    // Its lines are read again after the scan: a file changed or gone since
    // then would give empty lines, as the main file would.
    if (text.readFailed()) {
      ReportFailure(s, "Cannot read " + NameToShow(path) + " to its end; nothing compiled.");
      s.errorFlag = true;
    }
    callDepth--;
    callStack.pop_back();
    unit = caller;
    for (int n = 0; n <= kLastParameterId; n++)
      Emit(kOpSetVar, {Parameter(n), Variable(save + Decimal(n))});
  }

  // ---- a whole file ----
  void TranslateUnit(Unit& u, BatchText& text) {
    unit = &u;
    u.text = &text;
    for (size_t i = 0; i < text.size(); i++) {
      ByteText t = TrimLeft(text.Line(i));
      while (!t.empty() && t[0] == '@') t = TrimLeft(t.substr(1));
      if (t.empty() || t[0] != ':' || (t.size() > 1 && t[1] == ':')) continue;
      ByteText name = LabelName(t.substr(1));
      if (!name.empty() && !HasLabel(name)) u.labelNames.push_back(name);
    }
    for (size_t i = 0; i < text.size(); i++) {
      u.lineNumber = static_cast<int>(i + 1);
      uint32_t missing = 0;
      const ByteText line = text.Line(i, &missing);
      if (missing != 0)
        Warn("the character " + CodePointName(missing) + " has no code page 437 form: it is "
             "written as ?");
      if (line.size() > kDosLineLimit)
        Warn("line of " + Decimal(line.size()) + " characters: COMMAND.COM reads only "
             "the first " + Decimal(kDosLineLimit));
      ByteText t = TrimLeft(line);
      bool quiet = false;
      while (!t.empty() && t[0] == '@') {
        quiet = true;
        t = TrimLeft(t.substr(1));
      }
      if (t.empty()) continue;
      if (t[0] == ':') {
        if (t.size() > 1 && t[1] == ':') continue;
        ByteText name = LabelName(t.substr(1));
        bool known = false;
        for (const auto& l : u.labels) known = known || l.name == name;
        if (known) {
          Warn("label " + name + " is defined before: GOTO goes to the first one");
        } else if (!name.empty()) {
          u.labels.push_back(Unit::LabelAt{name, Next()});
        }
        continue;
      }
      if (u.echoOn && !quiet) ShowCommand(t);
      Statement(t);
    }
    for (const Unit::Fixup& f : u.fixups) {
      for (const auto& l : u.labels)
        if (l.name == f.label) Patch(f.command, f.slot, l.number);
    }
    for (size_t c : u.endJumps) Patch(c, 0, Next());
  }

};

// ---- the program as Varnel source ----

// A literal as Varnel source. A Varnel literal holds no quote of either
// kind: such a text is written without its quotes, and the note gives it
// whole.
ByteText Quoted(const ByteText& text, ByteText& note) {
  if (text.find_first_of("\"'") == ByteText::npos) return "\"" + text + "\"";
  note = "the text [" + text + "] holds quotes, which a Varnel literal cannot: they are left out";
  ByteText t;
  for (char c : text)
    if (c != '"' && c != '\'') t += c;
  return "\"" + t + "\"";
}

// The runtime's SHIFT: a whole line that is the word SHIFT alone.
bool IsShift(const CompilerState& s, const CommandEntry& c) {
  if (c.opcode != kOpExecute || c.operandCount != 2 || c.operands[0] != 0 ||
      !IsLiteralId(c.operands[1]))
    return false;
  for (const LiteralEntry& l : s.literals)
    if (l.id == c.operands[1]) return l.text == "SHIFT";
  return false;
}

ByteText VarnelSource(const CompilerState& s, const Translator& tr) {
  ByteText out = "; " + NameToShow(s.sourceName) + " as Varnel source\n";
  bool setenv = false, shift = false;
  for (const CommandEntry& c : s.commands) {
    setenv = setenv || c.opcode == kOpSetEnv;
    shift = shift || IsShift(s, c);
  }
  if (setenv)
    out += "; SETENV says \"Insufficient environment space to set NAME\" where the batch file "
           "says \"" + ByteText(kNoRoom) + "\", and nothing when only its own copy is full\n";
  if (shift) out += "; SHIFT is written as moves of the 16 parameter variables: a 17th is not seen\n";
  for (const VariableEntry& v : s.variables) {
    if (v.id == kErrorLevelId || v.id == kErrorLevelId + 1) continue;
    out += "VARIABLE " + v.name + " " + Decimal(v.maxLength);
    if (!v.initial.empty()) out += " \"" + v.initial + "\"";
    out += "\n";
  }
  RecordArray<ByteText> literalOf(32768);
  for (const LiteralEntry& l : s.literals) literalOf[static_cast<size_t>(l.id)] = l.text;
  RecordArray<ByteText> nameOf(32768);
  for (const VariableEntry& v : s.variables) nameOf[static_cast<size_t>(v.id)] = v.name;
  RecordArray<bool> target(s.commands.size() + 2, false);
  for (const CommandEntry& c : s.commands) {
    LabelSlots labels = LabelSlotsOf(c.opcode);
    for (int slot = 0; slot < c.operandCount; slot++)
      if (IsLabelSlot(labels, slot + 1) && c.operands[slot] > 0 &&
          static_cast<size_t>(c.operands[slot]) < target.size())
        target[static_cast<size_t>(c.operands[slot])] = true;
  }
  int shownLine = -1;
  for (size_t i = 0; i < s.commands.size(); i++) {
    const CommandEntry& c = s.commands[i];
    int line = i < tr.commandLine.size() ? tr.commandLine[i] : 0;
    if (line != shownLine && line > 0 && line <= static_cast<int>(tr.unit->text->size())) {
      out += "; line " + Decimal(line) + ": " +
             Utf8FromCp437(tr.unit->text->Line(static_cast<size_t>(line - 1))) + "\n";
      shownLine = line;
    }
    if (target[static_cast<size_t>(c.number)]) out += "LABEL L" + Decimal(c.number) + "\n";
    if (IsShift(s, c)) {
      for (int n = 1; n < kLastParameterId; n++)
        out += "SETVAR CLP%" + Decimal(n) + " CLP%" + Decimal(n + 1) + "\n";
      out += "SETVAR CLP%" + Decimal(kLastParameterId) + " \"\"\n";
      continue;
    }
    const KeywordEntry* k = KeywordByOpcode(c.opcode);
    ByteText stmt = k != nullptr ? k->text : "?";
    ByteText note = i < tr.commandNote.size() ? tr.commandNote[i] : "";
    LabelSlots labels = LabelSlotsOf(c.opcode);
    // The operands that only a compiled batch file has: SETENV's message
    // and ?FILEEXI's leave for wildcards.
    int count = c.operandCount;
    if (c.opcode == kOpSetEnv && count > 2) count = 2;
    if (c.opcode == kOpInqFileExists && count > 3) count = 3;
    for (int slot = 0; slot < count; slot++) {
      int16_t id = c.operands[slot];
      if (id == 0 && slot == 0 && c.opcode == kOpExecute) continue;  // a whole line
      stmt += " ";
      if (IsLabelSlot(labels, slot + 1)) {
        stmt += "L" + Decimal(id);
      } else if (IsLiteralId(id)) {
        stmt += Utf8FromCp437(Quoted(literalOf[static_cast<size_t>(id)], note));
      } else if (id > 0) {
        if (slot == 0 && c.opcode == kOpExecute)
          note = "the command word is read from a variable, which EXECUTE cannot say";
        stmt += nameOf[static_cast<size_t>(id)];
      }
    }
    out += stmt;
    if (!note.empty()) out += " ; " + note;
    out += "\n";
  }
  return out;
}

}  // namespace

namespace {

// One translation of the whole batch file into the tables of `s`, keeping
// the variables `keep` in program variables.
void Translate(CompilerState& s, Translator& tr, Unit& main, BatchText& text,
               const ByteText& base, const RecordArray<ByteText>& keep) {
  ResetForPassOne(s);
  main.path = s.sourceName;
  tr.unit = &main;
  for (ByteText& t : s.tokens) t.clear();
  s.tokens[0] = "VARIABLE";
  const char* predefined[][3] = {{"ERRORLEVEL", "3", "000"}, {"DOSERROR", "5", "00000"}};
  for (const auto& p : predefined) {
    s.tokens[1] = p[0];
    s.tokens[2] = p[1];
    s.tokens[3] = p[2];
    DeclareFromTokens(s);
  }
  for (ByteText& t : s.tokens) t.clear();
  tr.DeclareParameters();
  tr.Variable(kArg0Var, base);
  tr.KeepVariables(keep);
  tr.TranslateUnit(main, text);
  s.lineNumber = static_cast<int32_t>(text.size());
  tr.unit = &main;
  main.lineNumber = s.lineNumber;
  tr.EndProgram();
  tr.PromptRoutine();
  s.commandBytes += kCommandAreaSpare;
  for (ByteText& t : s.tokens) t.clear();
}

}  // namespace

void TranslateBatch(CompilerState& s, BatchText& text, ByteText* vrl) {
  ResetForPassOne(s);
  if (text.binary()) {
    ReportFailure(s, NameToShow(s.sourceName) +
                         " is no batch file: it holds binary data (a NUL byte); nothing compiled.");
    s.errorFlag = true;
    return;
  }
  size_t slash = s.sourceName.find_last_of("/\\");
  ByteText folder = slash == ByteText::npos ? ByteText() : s.sourceName.substr(0, slash + 1);
  ByteText base = s.sourceName.substr(slash == ByteText::npos ? 0 : slash + 1);
  // %0 is the name the batch file is known by, in the case it is written
  // in, as COMMAND.COM gives the name the user typed.
  base = base.substr(0, base.find('.'));
  // A first run learns which variables the batch file SETs (in any batch
  // file it compiles in, too); the second keeps them in program variables.
  RecordArray<ByteText> setNames;
  {
    Translator learn(s);
    learn.folder = folder;
    learn.collecting = true;
    Unit first;
    Translate(s, learn, first, text, base, {});
    setNames = static_cast<RecordArray<ByteText>&&>(learn.setNames);
  }
  Translator tr(s);
  tr.sourceForm = vrl != nullptr;
  tr.folder = folder;
  Unit main;
  Translate(s, tr, main, text, base, setNames);
  if (text.readFailed()) {
    ReportFailure(s, "Cannot read " + NameToShow(s.sourceName) + " to its end; nothing compiled.");
    s.errorFlag = true;
    return;
  }
  CheckAreaSizes(s);
  if (vrl != nullptr) *vrl = VarnelSource(s, tr);
}

void TranslateBatch(CompilerState& s, const ByteText& bytes, ByteText* vrl) {
  BatchText text(bytes);
  text.Scan();
  TranslateBatch(s, text, vrl);
}
