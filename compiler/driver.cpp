/*
 * Carries a compile from the opened source to the written executable and its exit code.
 * CompileSource reads the source twice: pass one turns statements into commands and notes those
 * that can hold labels, pass two rereads the text and resolves these labels. Both passes, the
 * checks and the build share one CompilerState, whose errorFlag, failed and aborted flags EndCode
 * finally weighs. FinishBuild relies on the modelPath that LocateModel settles. AbandonRun cleans
 * up when a run ends early.
 */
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
#include "compiler/symbol_tables.h"
#include "compiler/text_encoding.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

// Fills the token slots as if the source held a VARIABLE statement, so predefined variables take
// the same path as declared ones. All slots are cleared first, so no operand of an earlier
// statement is left in them.
static void DeclarePredefined(CompilerState& s, const char* name, const char* maxLength,
                              const char* initial) {
  for (ByteText& t : s.tokens) t.clear();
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
  // The ordinal counts each statement read, dropped ones too, because continue still reaches the
  // increment. Pass two counts the same way, and the two must stay in step.
  for (uint32_t ordinal = 0; !s.aborted; ordinal++) {
    ReadStatement(s);
    if (s.endOfSource) break;
    if (s.statementDropped) continue;
    const KeywordEntry* entry = LookupKeyword(s);
    s.currentOpcode = entry->opcode;
    for (int16_t& id : s.operandIds) id = 0;
    size_t before = s.commands.size();
    CompileStatement(s, entry);
    // Only the first command a statement added is tested and recorded. With 7 commands before and
    // 9 after, index 7 is looked at.
    if (s.commands.size() > before && LabelSlotsOf(s.commands.RecordOf(before).opcode).count != 0)
      s.labelledStatements.Add({ordinal, static_cast<int16_t>(before)});
  }
}

static void PassTwo(CompilerState& s) {
  if (!SourceRewind(s.source)) return;
  s.endOfSource = false;
  s.lineNumber = 0;
  s.secondPass = true;
  ConDirectWrite(s, 2, 6, "source records read Pass 2...");
  size_t next = 0;  // the next of the labelled statements
  for (uint32_t ordinal = 0;; ordinal++) {
    ReadStatement(s);
    if (s.endOfSource) break;
    // The entry is not needed here, but the call is: for an external command it moves the operands
    // up one slot, as in pass one. With secondPass set it gives no second notice.
    LookupKeyword(s);
    if (next >= s.labelledStatements.size()) continue;
    // Pass one added these records in rising ordinal order, so a single cursor finds them all
    // without a search.
    CompilerState::LabelledStatement labelled = s.labelledStatements.Get(next);
    if (labelled.ordinal != ordinal) continue;
    next++;
    ResolveLabels(s, static_cast<size_t>(labelled.command));
  }
}


// The runtime keeps each area as one block below 64 KiB; a program whose
// areas would not fit is refused instead of written.
void CheckAreaSizes(CompilerState& s) {
  const struct {
    const char* what;
    uint32_t bytes;
  } areas[] = {{"Variable", s.variableBytes}, {"Command", s.commandBytes}};
  // The loop does not stop at the first area over the limit, so one run can report both.
  for (const auto& area : areas) {
    if (area.bytes <= kMaxAreaSize) continue;
    ByteText line = ByteText(area.what) + " area of " + Decimal(area.bytes) +
                       " bytes is over the limit of " + Decimal(kMaxAreaSize) + " bytes";
    ListingWriteLine(s, line);
    ListingWriteLine(s, "");
    ConWriteLine(s, line);
    ConWriteLine(s, "");
    if (s.UnixFace()) Record(s, 0, false, line, "");
    s.errorFlag = true;
    s.failed = true;
  }
}

// Setting failed as well as errorFlag makes this a refused run, not one with source errors.
static void SourceReadProblem(CompilerState& s) {
  if (!s.source.readFailed) return;
  ByteText line = "Cannot read " + NameToShow(s.sourceName) + " to its end";
  ListingWriteLine(s, line);
  ConWriteLine(s, line);
  if (s.UnixFace()) Record(s, 0, false, line, "");
  s.errorFlag = true;
  s.failed = true;
}

void CompileSource(CompilerState& s) {
  PassOne(s);
  if (s.aborted) return;
  ConWriteLine(s, "");
  CompileFinalHalt(s);
  if (s.aborted) return;
  ReportUndeclaredVariables(s);
  PassTwo(s);
  SourceReadProblem(s);
  CheckAreaSizes(s);
  if (s.mapWanted) WriteMapListing(s);
}

void CloseListing(CompilerState& s) {
  if (ListingClose(s)) return;
  ByteText text = "Error writing " + NameToShow(s.listingName) + ": the listing is incomplete.";
  ConWriteLine(s, text);
  // The Unix face has no screen: the failure is one of its reports.
  Record(s, 0, false, text, "");
  s.failed = true;
}

// The order matters: CheckAreaSizes sets both failed and errorFlag, and such a run must give 2,
// not 1.
int EndCode(const CompilerState& s) {
  if (s.failed || s.aborted) return kExitRefused;
  return s.errorFlag ? kExitSourceErrors : kExitBuilt;
}

// A second call does no harm: ListingDiscard returns at once when no listing is open, and the
// temporary name is empty by then.
void AbandonRun(CompilerState& s) {
  ListingDiscard(s);
  if (!s.temporaryName.empty()) PlatDelete(s.temporaryName.c_str());
  s.temporaryName.clear();
}

// The run whose files are removed when memory runs out.
static CompilerState* g_run = nullptr;

void WatchForTableSpace(CompilerState* s) { g_run = s; }

// The message is built in a stack array because the heap has just run out. The prefix takes 19
// characters, the name stops at position 40 and the tail adds 14, so at most 54 characters and the
// zero go into the 64. A longer tail or limit must keep within that.
void TableSpaceExhausted() {
  char line[64] = "Unable to allocate ";
  const char* tail = " heap space.\r\n";
  size_t n = 19;
  for (const char* p = TableBeingGrown(); *p && n < 40; p++) line[n++] = *p;
  for (const char* p = tail; *p; p++) line[n++] = *p;
  line[n] = 0;
  PlatConsoleWriteC(line, PlatStartAttribute());
  if (g_run != nullptr) AbandonRun(*g_run);
  PlatExit(kExitRefused);
}

// On a failed search modelPath keeps the name that was looked for.
bool LocateModel(CompilerState& s) {
  if (s.modelNamed) return NameExists(s.modelPath);
  Text name, found;
  TextSetC(&name, s.modelPath.c_str());
  if (!LocateProgram(&name, &found)) return false;
  char buf[256];
  TextToC(&found, buf, sizeof buf);
  s.modelPath = buf;
  return true;
}

void StatementCountLine(CompilerState& s) {
  ListingWriteLine(s, "");
  ScreenThenListing(s, Decimal(s.lineNumber) + " batch source statements read and being compiled.");
}

bool FinishBuild(CompilerState& s) {
  ByteText problem;
  if (!BuildExecutable(s, s.modelPath, problem)) {
    ReportFailure(s, problem);
    ScreenThenListing(s, "Varnel EXE file was not created");
    ConBeep(s);
    s.failed = true;
    CloseListing(s);
    return false;
  }
  ScreenThenListing(s, Decimal(s.variableCount) + " variables, " + Decimal(s.variableBytes) +
                           " bytes");
  // commandNumber is the number the next command would get, so 13 means 12 commands.
  ScreenThenListing(s, Decimal(s.commandNumber - 1) + " commands, " +
                           Decimal(s.commandBytes) + " bytes");
  ListingWriteLine(s, "");
  // These lines must come before CloseListing; once the handle is gone, ListingWriteLine only
  // gathers text that is not written.
  ListingWriteLine(s, kNoticeLine1);
  ListingWriteLine(s, kNoticeLine2);
  CloseListing(s);
  ConWriteLine(s, "");
  ConWriteLine(s, kNoticeLine1);
  ConWriteLine(s, kNoticeLine2);
  return true;
}
