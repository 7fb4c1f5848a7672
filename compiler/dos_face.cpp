// The DOS face of the compiler (DRAVOK.EXE, DRAVOK): positional parameters,
// questions on its own screen, the listing QELVIN.ERR in the current
// directory.
#include "compiler/dos_face.h"

#include "compiler/batch_translate.h"
#include "compiler/console_output.h"
#include "compiler/diagnostics.h"
#include "compiler/driver.h"
#include "compiler/listing.h"
#include "compiler/scanner.h"
#include "compiler/source_input.h"
#include "compiler/target_options.h"
#include "compiler/text_encoding.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

static constexpr uint8_t kKeyEsc = 27;
static constexpr uint8_t kKeyEnter = 13;

// While the compiler asks, Ctrl-C (a key, or SIGINT as Ctrl-Break) ends the
// run at once through the platform's break end: "^C" and exit code 255.
// Between the questions break checking stays off.
struct AskingWithBreak {
  AskingWithBreak() { PlatSetBreakChecking(true); }
  ~AskingWithBreak() { PlatSetBreakChecking(false); }
  AskingWithBreak(const AskingWithBreak&) = delete;
  AskingWithBreak& operator=(const AskingWithBreak&) = delete;
};

// Ctrl-\ (quit) and Ctrl-Z (end of input) leave a question as Ctrl-C does;
// in a terminal in raw mode all three arrive as keys.
static bool IsLeaveKey(uint8_t key) { return key == 3 || key == 26 || key == 28; }

[[noreturn]] static void LeaveAtQuestion(CompilerState& s, uint8_t key) {
  ConWriteLine(s, ByteText("^") + static_cast<char>(key + '@'));
  AbandonRun(s);
  PlatExit(kExitInterrupted);
}

// The next key of an answer; a key without a character comes as 0 (its scan
// code is read and dropped).
static uint8_t AnswerKey(CompilerState& s) {
  uint8_t key = PlatReadKey();
  if (key == 0) PlatReadKey();
  if (IsLeaveKey(key)) LeaveAtQuestion(s, key);
  return key;
}

// A line typed at a question, at most 79 characters: Enter ends it,
// Backspace rubs out the last character, Esc the whole line.
static ByteText ReadLineOfInput(CompilerState& s) {
  AskingWithBreak asking;
  ByteText line;
  for (;;) {
    uint8_t key = AnswerKey(s);
    if (key == kKeyEnter) break;
    if (key == 8 || key == kKeyEsc) {
      size_t keep = key == 8 && !line.empty() ? line.size() - 1 : 0;
      for (; line.size() > keep; line.pop_back()) ConWrite(s, "\b \b");
      continue;
    }
    if (key < ' ' || line.size() >= kDosNameMax) continue;
    line.push_back(static_cast<char>(key));
    ConWrite(s, ByteText(1, static_cast<char>(key)));
  }
  ConWriteLine(s, "");
  return line;
}

static void SourcePrompt(CompilerState& s) {
  for (;;) {
    ConWrite(s, "Enter source file name : ");
    ByteText name = ReadLineOfInput(s);
    if (!HasExtension(name)) name += ".VRL";
    name = UpperAscii(name);
    if (NameExists(name)) {
      s.sourceName = name;
      return;
    }
    ConWriteLine(s, name + " does not exist !");
    ConBeep(s);
  }
}

// False when Esc ended the program.
static bool OutputPrompt(CompilerState& s) {
  ConWriteLine(s, "Enter Esc to exit, output file name or <Enter> for " +
                      NameToShow(UpToExtension(s.sourceName)) + "EXE : ");
  AskingWithBreak asking;
  ByteText name;
  for (;;) {
    uint8_t key = AnswerKey(s);
    if (key == kKeyEsc) return false;
    if (key == kKeyEnter) break;
    if (key == 0 || name.size() >= kDosNameMax) continue;
    name.push_back(static_cast<char>(key));
    ConWrite(s, ByteText(1, static_cast<char>(key)));
  }
  // Back to column 1 of the line (a carriage return) and clear it, so the
  // typed name disappears.
  ConWrite(s, "\r");
  if (s.screenCapture == nullptr) PlatClearToEndOfLine(s.attribute);
  s.outputName = name.empty() ? UpToExtension(s.sourceName) + "EXE" : name;
  return true;
}

static void Refuse(CompilerState& s, const ByteText& line) {
  ConWriteLine(s, line);
  ConBeep(s);
  s.failed = true;
}


// Asks before an existing executable is replaced; any answer but N deletes
// it at once. False when the run ends here.
static bool OverwriteCheck(CompilerState& s) {
  for (;;) {
    s.outputName += ".EXE";
    if (!NameExists(s.outputName)) return true;
    s.outputName = UpperAscii(s.outputName);
    ConWrite(s, NameToShow(s.outputName) + " exists...Overwrite ? [Y/N] ");
    uint8_t key = 0;
    {
      AskingWithBreak asking;
      key = AnswerKey(s);
    }
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    ConWriteLine(s, key >= ' ' ? ByteText(1, static_cast<char>(key)) : ByteText());
    if (key == 'N') {
      if (!OutputPrompt(s)) return false;
    } else if (SameFile(s.outputName, s.sourceName)) {
      Refuse(s, NameToShow(s.outputName) + " is the source file itself; it is not replaced.");
      return false;
    } else {
      int rc = PlatDelete(s.outputName.c_str());
      if (rc != 0) {
        Refuse(s, "Cannot delete " + NameToShow(s.outputName) + " (DOS error " +
                      Decimal(rc) + "); nothing compiled.");
        return false;
      }
    }
    s.outputName = CutAtExtension(s.outputName);
  }
}

// Finds the runtime model, asking for its pathname until it is found; a
// model named by --model is not asked for again.
static bool FindModel(CompilerState& s) {
  while (!LocateModel(s)) {
    if (s.modelNamed) {
      Refuse(s, "Cannot find " + NameToShow(s.modelPath) + ".");
      return false;
    }
    ConWriteLine(s, "Cannot find " + NameToShow(s.modelPath) + ". Enter complete pathname.");
    ConBeep(s);
    ListingFlush(s);
    s.modelPath = ReadLineOfInput(s);
  }
  return true;
}

static void BuildOutput(CompilerState& s) {
  StatementCountLine(s);
  if (!FindModel(s)) {
    CloseListing(s);
    return;
  }
  FinishBuild(s);
}

static bool CountsAsMap(const ByteText& parameter) {
  return UpperAscii(parameter.substr(0, 2)) == "+M";
}

static void StartScreen(CompilerState& s) {
  PlatSetBreakChecking(false);
  s.attribute = PlatStartAttribute();
  PlatClearScreen(s.attribute);
  PlatGotoXY(1, 1);
  ConWriteLine(s, kBanner);
  PlatSetWindow(1, 3, PlatScreenWidth(), PlatScreenHeight());
  PlatGotoXY(1, 3);
}

// Parameters, prompts and the overwrite check; false when the run ends.
static bool TakeNames(CompilerState& s, const RecordArray<ByteText>& args) {
  bool asked = args.empty() || args[0] == "?";
  if (asked) {
    ConWriteLine(s, "");
    ConWriteLine(s, "Syntax is Dravok SourceFileName [OutputFileName] [+M]");
    SourcePrompt(s);
  } else {
    s.sourceName = args[0];
    if (!HasExtension(s.sourceName)) s.sourceName += ".VRL";
    if (!NameExists(s.sourceName)) SourcePrompt(s);
  }
  s.outputName = s.sourceName;
  if (args.size() >= 2 && CountsAsMap(args[1])) s.mapWanted = true;
  if (args.size() >= 2 && !CountsAsMap(args[1])) s.outputName = args[1];
  if (args.size() >= 3) {
    if (!CountsAsMap(args[2])) {
      Refuse(s, "Unknown parameter [" + NameToShow(UpperAscii(args[2])) + "]");
      return false;
    }
    s.mapWanted = true;
  }
  if (!args.empty() && args[0] == "?" && !OutputPrompt(s)) return false;
  s.outputName = CutAtExtension(s.outputName);
  if (!OverwriteCheck(s)) return false;
  s.sourceName = UpperAscii(s.sourceName);
  s.outputName = UpperAscii(s.outputName);
  return true;
}

static bool OpenFiles(CompilerState& s) {
  if (!RegularOrMissing(s.sourceName)) {
    Refuse(s, "Cannot compile " + NameToShow(s.sourceName) +
                  " (not a regular file); nothing compiled.");
    return false;
  }
  // The listing is created before the source is read: a source that is
  // the listing file itself would be emptied first.
  if (SameFile(s.listingName, s.sourceName)) {
    Refuse(s, NameToShow(s.sourceName) + " is the error listing itself; nothing compiled.");
    return false;
  }
  int handle = -1;
  int rc = PlatOpen(s.sourceName.c_str(), kOpenRead, &handle);
  if (rc != 0) {
    Refuse(s, "Cannot open " + NameToShow(s.sourceName) + " (DOS error " + Decimal(rc) +
                  "); nothing compiled.");
    return false;
  }
  SourceFromFile(s.source, handle);
  rc = ListingCreate(s);
  if (rc != 0) {
    PlatClose(handle);
    Refuse(s, "Cannot create " + NameToShow(s.listingName) + " (DOS error " + Decimal(rc) +
                  "); nothing compiled.");
    return false;
  }
  ListingWriteLine(s, kBanner);
  return true;
}

static void WritePlain(int handle, const ByteText& text) {
  uint32_t wrote = 0;
  PlatWrite(handle, text.data(), static_cast<uint32_t>(text.size()), &wrote);
}

const char* const kDosUsage =
    "Usage: DRAVOK [SourceFileName or ?] [OutputFileName or +M] [+M] [options]\n"
    "Compiles a Varnel source (.VRL when no extension is given) into the\n"
    "stand-alone executable OutputFileName.EXE (SourceFileName.EXE by default),\n"
    "with the error listing QELVIN.ERR in the current directory.\n"
    "\n"
    "  ?               ask for the source and the output name\n"
    "  +M              add the map of literals, variables and labels to the listing\n"
    "  --target=dos    build a DOS executable on ZORVIK16.MDL\n"
    "  --model=FILE    build on the runtime model FILE\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n"
    "\n"
    "Exit status: 0 executable written (or Esc at the output question),\n"
    "1 errors in the source, 2 refused or failed, 255 Ctrl-C at a question.\n";

bool WantsOnlyInformation(const RecordArray<ByteText>& args) {
  for (const ByteText& a : args)
    if (a == "--help" || a == "--version") return true;
  return false;
}

// Parameters that begin with "--" are options; the rest keep their places.
// False when an option is refused (the run then ends with exit code 2).
static bool TakeOptions(CompilerState& s, const RecordArray<ByteText>& args,
                        RecordArray<ByteText>& positional) {
  for (const ByteText& a : args) {
    if (!a.starts_with("--")) {
      positional.push_back(a);
      continue;
    }
    ByteText problem;
    if (a.starts_with("--target=")) {
      if (ApplyTarget(s, a.substr(9), problem)) continue;
    } else if (a.starts_with("--model=") && a.size() > 8) {
      ApplyModel(s, a.substr(8));
      continue;
    } else {
      problem = "Unknown parameter [" + NameToShow(UpperAscii(a)) + "]";
    }
    Refuse(s, problem);
    return false;
  }
  return true;
}

int RunCompiler(CompilerState& s, const RecordArray<ByteText>& args) {
  for (const ByteText& a : args) {
    if (a == "--help") {
      WritePlain(1, kDosUsage);
      return kExitBuilt;
    }
    if (a == "--version") {
      WritePlain(1, ByteText("DRAVOK ") + kBanner + "\n");
      return kExitBuilt;
    }
  }
  StartScreen(s);
  RecordArray<ByteText> positional;
  if (!TakeOptions(s, args, positional)) return kExitRefused;
  if (!TakeNames(s, positional)) return s.failed ? kExitRefused : kExitBuilt;
  ConWriteLine(s, "Building " + NameToShow(s.outputName) + " from " + NameToShow(s.sourceName));
  if (!OpenFiles(s)) return kExitRefused;
  if (IsBatchName(s.sourceName)) {
    BatchText text(s.source.handle);
    if (!text.Scan()) {
      PlatClose(s.source.handle);
      Refuse(s, "Cannot read " + NameToShow(s.sourceName) + " to its end; nothing compiled.");
      CloseListing(s);
      return kExitRefused;
    }
    TranslateBatch(s, text);
  } else {
    CompileSource(s);
  }
  PlatClose(s.source.handle);
  if (s.aborted) {
    CloseListing(s);
    return kExitRefused;
  }
  if (s.errorFlag) {
    ConWriteLine(s, "");
    ConWriteLine(s, "Fatal errors in compile...Varnel EXE file will not be created");
    ConBeep(s);
    CloseListing(s);
    return EndCode(s);
  }
  BuildOutput(s);
  return EndCode(s);
}
