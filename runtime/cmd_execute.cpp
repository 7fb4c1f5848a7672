// EXECUTE: runs a program, a batch file or an internal command of the
// command interpreter, waits for it, and records the outcome in DOSERROR
// and ERRORLEVEL.
#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/environment_block.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/runtime_state.h"
#ifndef VARNEL_DOS
#include "platform/platform_host.h"
#include "runtime/shell/shell.h"
#endif

// Host paths are often longer than DOS's 79 characters; a path cut short
// would start another file or none, so a program path keeps all it has.
static const int kProgramLimit = 255;
// What a line that does not fit leaves behind: DOS's "bad request
// structure length" in DOSERROR, which nothing else gives, and 255 in
// ERRORLEVEL, so that neither reads as a run that went well.
static const int kNotRunError = kDosBadRequestLength;
static const int kNotRunLevel = 255;

// Words handed to the command interpreter instead of being searched for.
static const char* const kInternalCommands[] = {
    "CD",  "CHDIR", "COPY",   "CTTY",  "DATE", "DIR",    "DEL", "ERASE", "EXIT", "MD",
    "MKDIR", "RD",  "REN", "RENAME", "RMDIR", "TIME", "VER", "VERIFY", "VOL",
};

static bool IsInternal(const Text* name) {
  Text head = *name;
  TextCut(&head, 6);
  for (const char* word : kInternalCommands)
    if (TextEqualsC(&head, word)) return true;
  return false;
}

static bool HasDot(const Text* t) { return TextFind(t, '.') >= 0; }

// The found name as a full path, in the host's case: two host folders may
// differ only in case, and an upper-cased path could name the wrong one.
static bool FullPath(const Text* found, Text* path) {
  char in[256], out[256];
  TextToC(found, in, sizeof in);
  if (PlatFullDosName(in, out, sizeof out) != 0) return false;
  TextSetC(path, out);
  return true;
}

// Whether the path ends in BAT, letters compared in upper case.
static bool EndsWithBat(const Text* path) {
  if (path->len < 3) return false;
  const uint8_t* e = path->ch + path->len - 3;
  return (e[0] & 0xDF) == 'B' && (e[1] & 0xDF) == 'A' && (e[2] & 0xDF) == 'T';
}

// A text being built for a command line, and which of its stretches hold
// values from data (variables) rather than text of the program.
struct CommandText {
  Text text;
  PlatTailData data[kMaxOperands];
  int dataCount;
};

static void CommandClear(CommandText* c) {
  TextClear(&c->text);
  c->dataCount = 0;
}

static void CommandAppendC(CommandText* c, const char* s) { TextAppendC(&c->text, s); }

// Cuts the text to `limit` characters, and its data stretches with it.
static void CommandCut(CommandText* c, int limit) {
  TextCut(&c->text, limit);
  int kept = 0;
  for (int i = 0; i < c->dataCount; i++) {
    PlatTailData d = c->data[i];
    if (d.start >= c->text.len) break;
    if (d.start + d.length > c->text.len) d.length = static_cast<uint16_t>(c->text.len - d.start);
    c->data[kept++] = d;
  }
  c->dataCount = kept;
}

// Appends an operand's value; a variable's is marked as data.
static void CommandAppendOperand(CommandText* c, int16_t id, const Text* value) {
  int start = c->text.len;
  TextAppendText(&c->text, value);
  int length = c->text.len - start;
  if (!IsLiteralId(id) && length > 0 && c->dataCount < kMaxOperands) {
    PlatTailData& d = c->data[c->dataCount++];
    d.start = static_cast<uint16_t>(start);
    d.length = static_cast<uint16_t>(length);
  }
}

// Appends another command text, its data stretches moved along. (A text
// cut by the append is a line too long to be run.)
static void CommandAppend(CommandText* c, const CommandText* more) {
  int shift = c->text.len;
  TextAppendText(&c->text, &more->text);
  for (int i = 0; i < more->dataCount && c->dataCount < kMaxOperands; i++) {
    PlatTailData d = more->data[i];
    d.start = static_cast<uint16_t>(d.start + shift);
    c->data[c->dataCount++] = d;
  }
}

// Starts the program with the tail and waits for it: 0 when the child ran,
// otherwise the DOS error of the start. The program is kept apart from the
// tail, so a host path with a blank in it stays whole.
static int RunProgram(const Text* program, CommandText* tail) {
  Text p = *program;
  TextCut(&p, kProgramLimit);
  CommandCut(tail, kDosTailMax);
  char programC[kProgramLimit + 1], tailC[kDosTailMax + 1];
  TextToC(&p, programC, sizeof programC);
  TextToC(&tail->text, tailC, sizeof tailC);
  uint16_t returnCode = 0;
  return PlatRunProgram(programC, tailC, tail->data, tail->dataCount, &returnCode);
}

// The operands from 2 on, each followed by one blank, up to the first
// absent one. Returns their whole length, which may be more than the 255
// that the text holds.
static int CollectArguments(CommandText* args) {
  CommandClear(args);
  int length = 0;
  for (int slot = 2; slot <= kMaxOperands && Operand(slot) != 0; slot++) {
    Text value;
    FetchValue(Operand(slot), &value);
    CommandAppendOperand(args, Operand(slot), &value);
    CommandAppendC(args, " ");
    length += value.len + 1;
  }
  return length;
}

// A command line that does not fit is never run cut: a cut line may name
// another program, or hand `rm` a shorter path. The message names the
// limit; DOSERROR and ERRORLEVEL say that nothing ran.
static void RefuseTooLong(const char* what, const Text* name) {
  WriteC(what);
  WriteText(name);
  WriteLineC("");
  StoreNumber(kDosErrorId, kNotRunError);
  StoreNumber(kErrorLevelId, kNotRunLevel);
}

static void ReportFailure(int result, const Text* name) {
  if (result == -1 || result == -4) {
    WriteC("Insufficient memory to run ");
  } else if (result == kDosFileNotFound) {
    WriteC("Program not found ");
  } else if (result == kDosInvalidDrive) {
    WriteC("Invalid drive specified ");
  } else {
    Text t;
    TextSetC(&t, "DOS error ");
    TextAppendInt(&t, result);
    TextAppendC(&t, " while running ");
    WriteText(&t);
  }
  WriteText(name);
  WriteLineC("");
}

#ifndef VARNEL_DOS
static bool HasSmallLetter(const Text* t) {
  for (int i = 0; i < t->len; i++)
    if (t->ch[i] >= 'a' && t->ch[i] <= 'z') return true;
  return false;
}

// On the host a name without a dot is also the file of that name itself,
// when it runs, after the three extensions: OTHER finds the program
// "other". The interpreter's own command names stay its commands, and a
// name written in small letters stays a line for the host's shell, which
// does its redirections and patterns.
static bool BareNameWanted(const Text* name) {
  return !HasSmallLetter(name) && !ShellIsCommandName(name);
}
#endif

// A name without a dot as NAME.com, NAME.exe, then NAME.bat, each through
// the whole search list (and on the host then as the bare name), every
// folder of it read once for all of them.
static bool LocateAsProgram(const Text* name, Text* found) {
  static const char* const kKinds[] = {".com", ".exe", ".bat", ""};
  int kinds = 3;
#ifndef VARNEL_DOS
  if (BareNameWanted(name)) kinds = 4;
#endif
  int kind = LocateFirstOf(name, kKinds, kinds, found);
  if (kind < 0) return false;
#ifndef VARNEL_DOS
  if (kind == 3) {
    char c[256];
    TextToC(found, c, sizeof c);
    return PlatIsExecutableFile(c);
  }
#endif
  return true;
}

#ifndef VARNEL_DOS
// On the host a line for the default interpreter is carried out by the
// program itself, with DOS's meaning (runtime/shell/); a first word in
// small letters was written for the host's shell and goes there.
static bool CarriedOutHere(const Text* name, const Text* interpreter, bool batch,
                           const Text* args, const Text* missing) {
  char c[256];
  TextToC(interpreter, c, sizeof c);
  if (!PlatInterpreterIsDefault(c) || (!batch && HasSmallLetter(name))) return false;
  Text line = *name;
  TextAppendChar(&line, ' ');
  TextAppendText(&line, args);
  uint16_t code = ShellRunLine(&line, missing);
  PlatLastReturnCode();
  StoreNumber(kDosErrorId, 0);
  StoreNumber(kErrorLevelId, code);
  return true;
}
#endif

// An EXECUTE without a name, whose operands from 2 on are the pieces of a
// whole command line: a line of a batch file compiled as it stands, which
// the command interpreter carries out exactly as written (the pieces are
// joined as they are, and no blank is added after them, as one is after
// EXECUTE's arguments). The interpreter's own commands do not change
// ERRORLEVEL in a batch file, so it is left as it was.
static void ExecuteWholeLine() {
  CommandText tail;
  CommandClear(&tail);
  CommandAppendC(&tail, "/C ");
  int length = 0;
  for (int slot = 2; slot <= kMaxOperands && Operand(slot) != 0; slot++) {
    Text piece;
    FetchValue(Operand(slot), &piece);
    CommandAppendOperand(&tail, Operand(slot), &piece);
    length += piece.len;
  }
  Text value;
  TextSet(&value, tail.text.ch + 3, tail.text.len - 3);
  Text name = value;
  int word = 0;
  while (word < name.len && name.ch[word] != ' ') word++;
  TextCut(&name, word);
  if (3 + length > kDosTailMax) {
    RefuseTooLong("Command line over 126 characters, not run: ", &name);
    return;
  }
  Text program;
  GetEnvironmentStringC("COMSPEC", &program);
#ifndef VARNEL_DOS
  char c[256];
  TextToC(&program, c, sizeof c);
  if (PlatInterpreterIsDefault(c)) {
    ShellRunLine(&value);
    PlatLastReturnCode();
    StoreNumber(kDosErrorId, 0);
    return;
  }
#endif
  int result = RunProgram(&program, &tail);
  if (result != 0) ReportFailure(result, &name);
  StoreNumber(kDosErrorId, result);
  PlatLastReturnCode();
}

// SHIFT of a compiled batch file: the parameters move down one, and the
// last takes the next argument held back at start-up (the empty text once
// they are all in), so that a batch file given more arguments than there
// are parameter variables sees every one.
static void Shift() {
  for (int16_t n = 1; n < kLastParameterId; n++) {
    Text value;
    FetchValue(static_cast<int16_t>(n + 1), &value);
    StoreValueMarked(n, &value, ValueIsCut(static_cast<int16_t>(n + 1)));
  }
  StoreArgument(kLastParameterId, g_rt.nextArgument);
  if (g_rt.nextArgument <= PlatArgCount()) g_rt.nextArgument++;
}

void CmdExecute() {
  if (Operand(1) == 0 && Operand(2) != 0) {
    Text line;
    FetchValue(Operand(2), &line);
    if (Operand(3) == 0 && TextEqualsC(&line, "SHIFT")) {
      Shift();
      return;
    }
    ExecuteWholeLine();
    return;
  }
  Text name;
  FetchValue(Operand(1), &name);
  if (name.len > kDosNameMax) {
    TextCut(&name, kDosNameMax);
    RefuseTooLong("Program name over 79 characters, not run: ", &name);
    return;
  }

  bool internal = false, found = false;
  Text located, path;
  if (!HasDot(&name)) {
    internal = IsInternal(&name);
    if (!internal) found = LocateAsProgram(&name, &located);
  } else {
    found = LocateProgram(&name, &located);
  }
#ifndef VARNEL_DOS
  // Looked for along the whole search list and found nowhere.
  bool nowhere = !internal && !found;
#endif
  bool batch = false;
  if (found) {
    found = FullPath(&located, &path);
    batch = found && EndsWithBat(&path);
    found = found && !batch;
  }

  CommandText args;
  int argsLength = CollectArguments(&args);

  // The tail of a program keeps its own limit whatever the program path's
  // length, since the host keeps program and tail apart.
  Text program;
  CommandText tail;
  CommandClear(&tail);
  if (internal) {
    // COMSPEC as read at start-up, run with " /C NAME ARGS".
    program = *StartComspec();
    CommandAppendC(&tail, " /C ");
    TextAppendText(&tail.text, &name);
    CommandAppendC(&tail, " ");
    CommandAppend(&tail, &args);
  } else if (found) {
    program = path;
    CommandAppendC(&tail, " ");
    CommandAppend(&tail, &args);
  } else {
    // Through the interpreter: COMSPEC as it stands now, "/C NAME ARGS".
    GetEnvironmentStringC("COMSPEC", &program);
    CommandAppendC(&tail, "/C ");
    TextAppendText(&tail.text, &name);
    CommandAppendC(&tail, " ");
    CommandAppend(&tail, &args);
  }
  // The tail as it would be whole: " ARGS", " /C NAME ARGS" or "/C NAME ARGS".
  int tailLength = internal ? 5 + name.len + argsLength
                   : found  ? 1 + argsLength
                            : 4 + name.len + argsLength;
  if (tailLength > kDosTailMax) {
    RefuseTooLong("Command line over 126 characters, not run: ", &name);
    return;
  }
#ifndef VARNEL_DOS
  // A line that COMMAND.COM could not be given is not carried out here
  // either; `program` is then the interpreter the line would go to.
  if (!found && CarriedOutHere(&name, &program, batch, &args.text, nowhere ? &name : nullptr))
    return;
#endif

  int result = RunProgram(&program, &tail);
  if (result != 0) ReportFailure(result, &name);
  StoreNumber(kDosErrorId, result);
  StoreNumber(kErrorLevelId, static_cast<int32_t>(PlatLastReturnCode()));
}
