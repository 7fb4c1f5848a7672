#include "compiler/driver.h"

#include "common/dos_helpers.h"
#include "common/keyword_table.h"
#include "compiler/console_output.h"
#include "compiler/diagnostics.h"
#include "compiler/executable_builder.h"
#include "compiler/keyword_lookup.h"
#include "compiler/listing.h"
#include "compiler/operands.h"
#include "compiler/scanner.h"
#include "compiler/source_input.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

static constexpr int kNameLimit = 79;
static constexpr uint8_t kKeyEsc = 27;
static constexpr uint8_t kKeyEnter = 13;

static size_t ExtensionSearchStart(const std::string& name) {
  size_t last = name.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

bool HasExtension(const std::string& name) {
  return name.find('.', ExtensionSearchStart(name)) != std::string::npos;
}

std::string CutAtExtension(const std::string& name) {
  size_t dot = name.find('.', ExtensionSearchStart(name));
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string UpToExtension(const std::string& name) {
  size_t dot = name.find('.', ExtensionSearchStart(name));
  return dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
}

static bool Exists(const std::string& name) {
  Text t;
  TextSetC(&t, name.c_str());
  return name.size() <= 255 && FileExists(&t);
}

static std::string ReadLineOfInput(CompilerState& s) {
  uint8_t buf[128];
  int n = PlatReadLine(buf, kNameLimit, s.attribute);
  return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n < 0 ? 0 : n));
}

static void SourcePrompt(CompilerState& s) {
  for (;;) {
    ConWrite(s, "Enter source file name : ");
    std::string name = ReadLineOfInput(s);
    if (!HasExtension(name)) name += ".VRL";
    name = UpperAscii(name);
    if (Exists(name)) {
      s.sourceName = name;
      return;
    }
    ConWriteLine(s, name + " does not exist !");
    ConBeep(s);
  }
}

// False when Esc ended the program.
static bool OutputPrompt(CompilerState& s) {
  ConWriteLine(s, "Enter Esc to exit, output file name or <Enter> for " + UpToExtension(s.sourceName) +
                      "EXE : ");
  std::string name;
  for (;;) {
    uint8_t key = PlatReadKey();
    if (key == kKeyEsc) return false;
    if (key == kKeyEnter) break;
    if (key == 0) {  // a key without a character: its scan code follows
      PlatReadKey();
      continue;
    }
    if (name.size() >= kNameLimit) continue;
    name.push_back(static_cast<char>(key));
    ConWrite(s, std::string(1, static_cast<char>(key)));
  }
  // Back to column 1 of the line (a carriage return) and clear it, so the
  // typed name disappears.
  ConWrite(s, "\r");
  if (s.screenCapture == nullptr) PlatClearToEndOfLine(s.attribute);
  s.outputName = name.empty() ? UpToExtension(s.sourceName) + "EXE" : name;
  return true;
}

static void Refuse(CompilerState& s, const std::string& line) {
  ConWriteLine(s, line);
  ConBeep(s);
}

static bool SameFile(const std::string& a, const std::string& b) {
  char ha[512], hb[512];
  if (PlatHostName(a.c_str(), ha, sizeof ha) != 0) return false;
  if (PlatHostName(b.c_str(), hb, sizeof hb) != 0) return false;
  return std::string(ha) == std::string(hb);
}

// Asks before an existing executable is replaced; any answer but N deletes
// it at once. False when the run ends here.
static bool OverwriteCheck(CompilerState& s) {
  for (;;) {
    s.outputName += ".EXE";
    if (!Exists(s.outputName)) return true;
    s.outputName = UpperAscii(s.outputName);
    ConWrite(s, s.outputName + " exists...Overwrite ? [Y/N] ");
    uint8_t key = PlatReadKey();
    if (key == 0) PlatReadKey();
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    ConWriteLine(s, key >= ' ' ? std::string(1, static_cast<char>(key)) : std::string());
    if (key == 'N') {
      if (!OutputPrompt(s)) return false;
    } else if (SameFile(s.outputName, s.sourceName)) {
      Refuse(s, s.outputName + " is the source file itself; it is not replaced.");
      return false;
    } else {
      int rc = PlatDelete(s.outputName.c_str());
      if (rc != 0) {
        Refuse(s, "Cannot delete " + s.outputName + " (DOS error " + std::to_string(rc) +
                      "); nothing compiled.");
        return false;
      }
    }
    s.outputName = CutAtExtension(s.outputName);
  }
}

static void DeclarePredefined(CompilerState& s, const char* name, const char* maxLength,
                              const char* initial) {
  for (std::string& t : s.tokens) t.clear();
  s.tokens[0] = "VARIABLE";
  s.tokens[1] = name;
  s.tokens[2] = maxLength;
  s.tokens[3] = initial;
  DeclareFromTokens(s);
}

static void PassOne(CompilerState& s) {
  ResetForPassOne(s);
  DeclarePredefined(s, "ERRORLEVEL", "3", "000");
  DeclarePredefined(s, "DOSERROR", "5", "00000");
  ConDirectWrite(s, 2, 6, "source records read Pass 1...");
  while (!s.aborted) {
    ReadStatement(s);
    if (s.endOfSource) break;
    const KeywordEntry* entry = LookupKeyword(s);
    s.currentOpcode = entry->opcode;
    for (int16_t& id : s.operandIds) id = 0;
    size_t before = s.commands.size();
    CompileStatement(s, entry);
    s.commandOfStatement.push_back(s.commands.size() > before ? static_cast<int>(before) : -1);
  }
}

static void PassTwo(CompilerState& s) {
  if (!SourceRewind(s.source)) return;
  s.endOfSource = false;
  s.lineNumber = 0;
  s.secondPass = true;
  ConDirectWrite(s, 2, 6, "source records read Pass 2...");
  size_t ordinal = 0;
  for (;;) {
    ReadStatement(s);
    if (s.endOfSource) break;
    LookupKeyword(s);
    int index = ordinal < s.commandOfStatement.size() ? s.commandOfStatement[ordinal] : -1;
    ordinal++;
    if (index < 0) continue;
    CommandEntry& cmd = s.commands[static_cast<size_t>(index)];
    if (LabelSlotsOf(cmd.opcode).count != 0) ResolveLabels(s, cmd);
  }
}

static void UndeclaredVariables(CompilerState& s) {
  for (const VariableEntry& v : s.variables)
    if (v.maxLength == 0) ReportNameError(s, v.name, kMsgVariableNotDefined);
}

// The runtime keeps each area as one block below 64 KiB; a program whose
// areas would not fit is refused instead of written.
static void CheckAreaSizes(CompilerState& s) {
  const struct {
    const char* what;
    uint32_t bytes;
  } areas[] = {{"Variable", s.variableBytes}, {"Command", s.commandBytes}};
  for (const auto& area : areas) {
    if (area.bytes <= kMaxAreaSize) continue;
    std::string line = std::string(area.what) + " area of " + std::to_string(area.bytes) +
                       " bytes is over the limit of " + std::to_string(kMaxAreaSize) + " bytes";
    ListingWriteLine(s, line);
    ListingWriteLine(s, "");
    ConWriteLine(s, line);
    ConWriteLine(s, "");
    s.errorFlag = true;
  }
}

static void SourceReadProblem(CompilerState& s) {
  if (!s.source.readFailed) return;
  std::string line = "Cannot read " + s.sourceName + " to its end";
  ListingWriteLine(s, line);
  ConWriteLine(s, line);
  s.errorFlag = true;
}

void CompileSource(CompilerState& s) {
  PassOne(s);
  if (s.aborted) return;
  ConWriteLine(s, "");
  CompileFinalHalt(s);
  if (s.aborted) return;
  UndeclaredVariables(s);
  PassTwo(s);
  SourceReadProblem(s);
  CheckAreaSizes(s);
  if (s.mapWanted) WriteMapListing(s);
}

static void CloseListing(CompilerState& s) {
  if (!ListingClose(s)) ConWriteLine(s, std::string("Error writing ") + kListingName + ": the listing is incomplete.");
}

// Finds the runtime model, asking for its pathname until it is found.
static std::string FindModel(CompilerState& s) {
  for (;;) {
    Text name, found;
    TextSetC(&name, s.modelPath.c_str());
    if (LocateProgram(&name, &found)) {
      char buf[256];
      TextToC(&found, buf, sizeof buf);
      s.modelPath = buf;
      return s.modelPath;
    }
    ConWriteLine(s, "Cannot find " + s.modelPath + ". Enter complete pathname.");
    ConBeep(s);
    ListingFlush(s);  // nothing is lost if the input ends at the prompt
    s.modelPath = ReadLineOfInput(s);
  }
}

static void BuildOutput(CompilerState& s) {
  ListingWriteLine(s, "");
  ScreenThenListing(s, std::to_string(s.lineNumber) + " batch source statements read and being compiled.");
  std::string model = FindModel(s);
  std::string problem;
  if (!BuildExecutable(s, model, problem)) {
    ScreenThenListing(s, problem);
    ScreenThenListing(s, "Varnel EXE file was not created");
    ConBeep(s);
    CloseListing(s);
    return;
  }
  ScreenThenListing(s, std::to_string(s.variableCount) + " variables, " + std::to_string(s.variableBytes) +
                           " bytes");
  ScreenThenListing(s, std::to_string(s.commandNumber - 1) + " commands, " +
                           std::to_string(s.commandBytes) + " bytes");
  ListingWriteLine(s, "");
  ListingWriteLine(s, kNoticeLine1);
  ListingWriteLine(s, kNoticeLine2);
  CloseListing(s);
  ConWriteLine(s, "");
  ConWriteLine(s, kNoticeLine1);
  ConWriteLine(s, kNoticeLine2);
}

static bool CountsAsMap(const std::string& parameter) {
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
static bool TakeNames(CompilerState& s, const std::vector<std::string>& args) {
  bool asked = args.empty() || args[0] == "?";
  if (asked) {
    ConWriteLine(s, "");
    ConWriteLine(s, "Syntax is Dravok SourceFileName [OutputFileName] [+M]");
    SourcePrompt(s);
  } else {
    s.sourceName = args[0];
    if (!HasExtension(s.sourceName)) s.sourceName += ".VRL";
    if (!Exists(s.sourceName)) SourcePrompt(s);
  }
  s.outputName = s.sourceName;
  if (args.size() >= 2 && CountsAsMap(args[1])) s.mapWanted = true;
  if (args.size() >= 2 && !CountsAsMap(args[1])) s.outputName = args[1];
  if (args.size() >= 3) {
    if (!CountsAsMap(args[2])) {
      Refuse(s, "Unknown parameter [" + UpperAscii(args[2]) + "]");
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
  int handle = -1;
  int rc = PlatOpen(s.sourceName.c_str(), kOpenRead, &handle);
  if (rc != 0) {
    Refuse(s, "Cannot open " + s.sourceName + " (DOS error " + std::to_string(rc) + "); nothing compiled.");
    return false;
  }
  SourceFromFile(s.source, handle);
  rc = ListingCreate(s);
  if (rc != 0) {
    PlatClose(handle);
    Refuse(s, std::string("Cannot create ") + kListingName + " (DOS error " + std::to_string(rc) +
                  "); nothing compiled.");
    return false;
  }
  ListingWriteLine(s, kBanner);
  return true;
}

int RunCompiler(CompilerState& s, const std::vector<std::string>& args) {
  StartScreen(s);
  if (!TakeNames(s, args)) return 0;
  ConWriteLine(s, "Building " + s.outputName + " from " + s.sourceName);
  if (!OpenFiles(s)) return 0;
  CompileSource(s);
  PlatClose(s.source.handle);
  if (s.aborted) {
    CloseListing(s);
    return 0;
  }
  if (s.errorFlag) {
    ConWriteLine(s, "");
    ConWriteLine(s, "Fatal errors in compile...Varnel EXE file will not be created");
    ConBeep(s);
    CloseListing(s);
    return 0;
  }
  BuildOutput(s);
  return 0;
}
