#include "compiler/unix_face.h"

#include "common/dos_helpers.h"
#include "common/stable_order.h"
#include "common/text_index.h"
#include "compiler/batch_translate.h"
#include "compiler/diagnostics.h"
#include "compiler/driver.h"
#include "compiler/executable_builder.h"
#include "compiler/listing.h"
#include "compiler/scanner.h"
#include "compiler/source_input.h"
#include "compiler/target_options.h"
#include "compiler/text_encoding.h"
#include "compiler/unix_options.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;

void Write(int handle, const ByteText& text) {
  uint32_t wrote = 0;
  PlatWrite(handle, text.data(), static_cast<uint32_t>(text.size()), &wrote);
}

// A refusal before or outside the passes: "dravok: error: TEXT".
int Refused(const ByteText& text) {
  Write(kErr, "dravok: error: " + Utf8FromCp437(text) + "\n");
  return kExitRefused;
}

int UsageError(const ByteText& text) {
  Write(kErr, "dravok: " + text + "\nTry 'dravok --help' for more information.\n");
  return kExitRefused;
}

// Colour on a terminal, unless NO_COLOR is set (and not empty) or the
// terminal is a dumb one.
bool ColourWanted() {
  if (!PlatHandleIsTerminal(kErr)) return false;
  Text name, value;
  TextSetC(&name, "NO_COLOR");
  GetEnvironmentString(&name, &value);
  if (value.len != 0) return false;
  TextSetC(&name, "TERM");
  GetEnvironmentString(&name, &value);
  char term[8];
  TextToC(&value, term, sizeof term);
  return ByteText(term) != "dumb";
}

// Everything up to and with the last '/' or '\' of a name.
ByteText FolderOf(const ByteText& name) {
  size_t last = name.find_last_of("/\\");
  return last == ByteText::npos ? ByteText() : name.substr(0, last + 1);
}

// Everything the handle gives up to its end; false on a read error or
// past what a source can be.
bool ReadWhole(int handle, ByteText& bytes) {
  uint8_t block[65536];
  for (;;) {
    uint32_t got = 0;
    if (PlatRead(handle, block, sizeof block, &got) != 0) return false;
    if (got == 0) return true;
    if (bytes.size() + got > UINT32_MAX / 2) return false;
    bytes.append(reinterpret_cast<const char*>(block), got);
  }
}

// The name under which a source read from standard input is reported.
const char* const kStdinName = "<stdin>";

bool FromStdin(const UnixOptions& o) { return o.source == "-"; }

// Whether a name (without its folder) is a DOS name: at most 8 characters,
// then at most a dot and 3 more, of the characters DOS allows.
bool IsDosName(const ByteText& name) {
  size_t dot = name.find('.');
  ByteText base = name.substr(0, dot);
  ByteText ext = dot == ByteText::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != ByteText::npos)
    return false;
  for (char c : base + ext) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || ByteText("\"*+,/:;<=>?[\\]|").find(c) != ByteText::npos)
      return false;
  }
  return true;
}

// The short name DOS gives a long one (its first six letters, ~1 and the
// first three of the extension), as DOSBox shows it.
ByteText ShortDosName(const ByteText& name) {
  size_t dot = name.find_last_of('.');
  ByteText base, ext;
  for (char c : name.substr(0, dot))
    if (c != ' ' && c != '.' && base.size() < 6) base += UpperAscii(ByteText(1, c));
  if (dot != ByteText::npos)
    for (char c : name.substr(dot + 1))
      if (c != ' ' && ext.size() < 3) ext += UpperAscii(ByteText(1, c));
  return base + "~1" + (ext.empty() ? "" : "." + ext);
}

// A DOS program whose name is no DOS name is found under another name there.
void WarnNoDosName(CompilerState& s) {
  size_t slash = s.outputName.find_last_of('/');
  ByteText name = s.outputName.substr(slash == ByteText::npos ? 0 : slash + 1);
  if (!s.targetDos || IsDosName(name)) return;
  Record(s, 0, true,
         "the output name " + NameToShow(name) + " is no DOS name (8 characters, a dot and 3 more): "
             "DOS shows it as another name, such as " + ShortDosName(NameToShow(name)),
         "");
}

// The names, the listing and the model from the options; an empty result
// when the run can go on, else the refusal.
ByteText Prepare(CompilerState& s, const UnixOptions& o) {
  ByteText problem;
  if (!o.target.empty() && !ApplyTarget(s, o.target, problem)) return problem;
  if (!o.model.empty()) ApplyModel(s, o.model);
  s.sourceName = FromStdin(o) ? kStdinName : o.source;
  if (FromStdin(o) && o.output.empty())
    return "a source read from standard input needs -o FILE to name the executable";
  if (!FromStdin(o) && !NameExists(s.sourceName)) return "cannot find " + NameToShow(s.sourceName);
  // DOS runs only names with an extension: a DOS executable gets ".EXE".
  s.outputName =
      !o.output.empty() ? o.output : CutAtExtension(s.sourceName) + (s.targetDos ? ".EXE" : "");
  // The executable is renamed into place: a device or FIFO there (-o
  // /dev/null) would be replaced by it.
  if (!RegularOrMissing(s.outputName))
    return "Cannot write " + NameToShow(s.outputName) + " (not a regular file).";
  if (!FromStdin(o) && (s.outputName == s.sourceName || SameFile(s.outputName, s.sourceName)))
    return "the output would replace the source " + NameToShow(s.sourceName) +
           "; name the output with -o";
  s.mapWanted = o.map;
  s.listingWanted = o.listing;
  s.listingName = o.listingFile.empty() ? FolderOf(s.outputName) + "QELVIN.ERR" : o.listingFile;
  s.listingNamed = !o.listingFile.empty();
  bool overSource = !FromStdin(o) && (s.listingName == s.sourceName ||
                                       SameFile(s.listingName, s.sourceName));
  if (s.listingWanted && (overSource || s.listingName == s.outputName ||
                          SameFile(s.listingName, s.outputName)))
    return "the listing " + NameToShow(s.listingName) + " would replace the source or the output";
  // A batch file that the source CALLs is found only while the translation
  // runs, after a named listing has been created over it: the file would be
  // lost and compiled in as the listing's lines. No listing is a batch
  // file, so a batch source's listing is never written over one.
  bool batchSource = o.fromBatch || (!o.fromVrl && IsBatchName(s.sourceName));
  if (s.listingWanted && s.listingNamed && batchSource && IsBatchName(s.listingName) &&
      NameExists(s.listingName))
    return "the listing " + NameToShow(s.listingName) + " would replace a batch file";
  if (!LocateModel(s))
    return "cannot find the runtime model " + NameToShow(s.modelPath) +
           (s.modelNamed ? ByteText() : " (beside the compiler, in PATH, or --model=FILE)");
  if (!CheckModel(s, problem)) return problem;
  return "";
}

ByteText Summary(const CompilerState& s) {
  return s.outputName + ": " + Decimal(s.lineNumber) + " source lines, " +
         Decimal(s.variableCount) + " variables (" + Decimal(s.variableBytes) +
         " bytes), " + Decimal(s.commandNumber - 1) + " commands (" +
         Decimal(s.commandBytes) + " bytes)\n";
}

}  // namespace

bool IsUnixFaceName(const ByteText& argv0) {
  size_t last = argv0.find_last_of('/');
  return argv0.substr(last == ByteText::npos ? 0 : last + 1) == "dravok";
}

ByteText FormatDiagnostics(const ByteText& source, const RecordArray<Diagnostic>& diagnostics,
                              bool colour) {
  RecordArray<uint32_t> order;
  StableOrder(order, diagnostics.size(), [&](uint32_t x, uint32_t y) {
    auto line = [](const Diagnostic& d) { return d.line == 0 ? INT32_MAX : d.line; };
    const Diagnostic& a = diagnostics[x];
    const Diagnostic& b = diagnostics[y];
    return line(a) != line(b) ? line(a) < line(b) : a.column < b.column;
  });
  const char* bold = colour ? "\x1b[1m" : "";
  const char* red = colour ? "\x1b[1;31m" : "";
  const char* magenta = colour ? "\x1b[1;35m" : "";
  const char* green = colour ? "\x1b[1;32m" : "";
  const char* plain = colour ? "\x1b[0m" : "";
  ByteText out;
  // The second pass reads a line again and may report it again: a
  // diagnostic is given once for its line. After the sort the diagnostics
  // of one line lie together, so only those are remembered.
  TextIndex given;
  for (size_t i = 0; i < diagnostics.size(); i++) {
    const Diagnostic& d = diagnostics[order[i]];
    if (i == 0 || diagnostics[order[i - 1]].line != d.line) given.Clear();
    ByteText key = Decimal(d.column) + (d.warning ? 'w' : 'e') + d.text;
    if (!given.Add(key, 0)) continue;
    out.append(bold).append(source);
    if (d.line > 0) out.append(":").append(Decimal(d.line));
    if (d.line > 0 && d.column > 0) out.append(":").append(Decimal(d.column));
    out.append(":").append(plain).append(" ");
    out.append(d.warning ? magenta : red).append(d.warning ? "warning:" : "error:").append(plain);
    out.append(" ").append(Utf8FromCp437(d.text)).append("\n");
    if (d.line <= 0) continue;
    // The line as written, under a gutter with its number, and a caret
    // under the column, as gcc shows them.
    ByteText number = Decimal(d.line);
    size_t gutter = number.size() < 4 ? 4 : number.size();
    out.append(gutter + 1 - number.size(), ' ').append(number).append(" | ");
    out.append(d.sourceLine).append("\n");
    out.append(gutter + 1, ' ').append(" |");
    if (d.column > 0) {
      size_t width = d.width > 1 ? static_cast<size_t>(d.width) : 1;
      out.append(" ").append(static_cast<size_t>(d.column - 1), ' ').append(green).append("^");
      out.append(width - 1, '~').append(plain);
    }
    out.append("\n");
  }
  return out;
}

namespace {

// The steps both kinds of source share. Each gives the exit code of a
// refusal, or kGoOn when the run goes on.
constexpr int kGoOn = -1;

// Opens the named source for reading.
int OpenSource(const CompilerState& s, int* handle) {
  if (!RegularOrMissing(s.sourceName))
    return Refused("Cannot compile " + NameToShow(s.sourceName) + " (not a regular file).");
  int rc = PlatOpen(s.sourceName.c_str(), kOpenRead, handle);
  if (rc != 0)
    return Refused("cannot open " + NameToShow(s.sourceName) + " (DOS error " + Decimal(rc) + ")");
  return kGoOn;
}

// Creates the listing, when one is wanted, and writes its first line.
int OpenListing(CompilerState& s) {
  if (!s.listingWanted) return kGoOn;
  int rc = ListingCreate(s);
  if (rc != 0)
    return Refused("cannot create " + NameToShow(s.listingName) + " (DOS error " + Decimal(rc) + ")");
  ListingWriteLine(s, kBanner);
  return kGoOn;
}

// The end of a compile: the executable when the source has no errors, the
// listing closed, the diagnostics, and the summary line.
int EndRun(CompilerState& s, const UnixOptions& o) {
  bool built = false;
  if (!s.errorFlag && !s.aborted) {
    StatementCountLine(s);
    built = FinishBuild(s);
  } else {
    CloseListing(s);
  }
  Write(kErr, FormatDiagnostics(s.sourceName, *s.diagnostics, ColourWanted()));
  if (built && !o.quiet) Write(kOut, Summary(s));
  return EndCode(s);
}

// Writes the Varnel source whole to a temporary file beside `name`, then
// renames it into place, so that a failed write leaves no partial file.
bool WriteVarnelSource(const ByteText& name, const ByteText& text) {
  ByteText temporary = CutAtExtension(name) + ".~VS";
  if (!PlatDeleteIfInterrupted(temporary.c_str())) return false;
  int handle = -1;
  bool ok = PlatCreateAfresh(temporary.c_str(), &handle) == 0;
  if (ok) {
    uint32_t wrote = 0;
    ok = PlatWrite(handle, text.data(), static_cast<uint32_t>(text.size()), &wrote) == 0 &&
         wrote == text.size();
    ok = PlatClose(handle) == 0 && ok;
    ok = ok && PlatRename(temporary.c_str(), name.c_str()) == 0;
    if (!ok) PlatDelete(temporary.c_str());
  }
  PlatForgetIfInterrupted(temporary.c_str());
  return ok;
}

// A batch file: read whole, translated, then built like any source (or,
// with --emit-vrl, written out as Varnel source instead).
int CompileBatchFile(CompilerState& s, const UnixOptions& o) {
  ByteText bytes;
  if (FromStdin(o)) {
    if (!ReadWhole(0, bytes)) return Refused("cannot read the source from standard input");
  } else {
    int handle = -1;
    if (int refused = OpenSource(s, &handle); refused != kGoOn) return refused;
    bool whole = ReadWhole(handle, bytes);
    PlatClose(handle);
    if (!whole) return Refused("cannot read " + NameToShow(s.sourceName) + " to its end");
  }
  ByteText vrlName;
  if (o.emitVrl) {
    vrlName = !o.output.empty() ? o.output : CutAtExtension(s.sourceName) + ".vrl";
    // An existing source is never replaced unasked.
    if (o.output.empty() && NameExists(vrlName))
      return Refused(NameToShow(vrlName) + " exists already; name the Varnel source with -o");
    if (!RegularOrMissing(vrlName))
      return Refused("Cannot write " + NameToShow(vrlName) + " (not a regular file).");
    s.listingWanted = false;
  } else {
    WarnNoDosName(s);
  }
  if (int refused = OpenListing(s); refused != kGoOn) return refused;
  ByteText vrl;
  TranslateBatch(s, bytes, o.emitVrl ? &vrl : nullptr);
  if (!o.emitVrl) return EndRun(s, o);
  if (!s.errorFlag && !WriteVarnelSource(vrlName, vrl)) {
    Write(kErr, FormatDiagnostics(s.sourceName, *s.diagnostics, ColourWanted()));
    return Refused("cannot write " + NameToShow(vrlName));
  }
  Write(kErr, FormatDiagnostics(s.sourceName, *s.diagnostics, ColourWanted()));
  return EndCode(s);
}

}  // namespace

int RunUnixCompiler(CompilerState& s, const RecordArray<ByteText>& args) {
  UnixOptions o = ParseUnixOptions(args);
  if (!o.error.empty()) return UsageError(o.error);
  if (o.help) {
    Write(kOut, kUnixUsage);
    return kExitBuilt;
  }
  if (o.version) {
    Write(kOut, ByteText("dravok ") + kBanner + "\n");
    return kExitBuilt;
  }
  RecordArray<Diagnostic> diagnostics;
  s.consoleOff = true;
  s.diagnostics = &diagnostics;
  ByteText problem = Prepare(s, o);
  if (!problem.empty()) return Refused(problem);
  bool batch = o.fromBatch || (!o.fromVrl && IsBatchName(s.sourceName));
  if (o.emitVrl && !batch) return UsageError("--emit-vrl needs a batch file (a .BAT or --from=bat)");
  if (batch) return CompileBatchFile(s, o);
  WarnNoDosName(s);
  int handle = -1;
  // The passes read the source twice: standard input is read whole first.
  ByteText fromStdin;
  if (FromStdin(o)) {
    if (!ReadWhole(0, fromStdin)) return Refused("cannot read the source from standard input");
    SourceFromMemory(s.source, reinterpret_cast<const uint8_t*>(fromStdin.data()),
                     static_cast<uint32_t>(fromStdin.size()));
  } else {
    if (int refused = OpenSource(s, &handle); refused != kGoOn) return refused;
    SourceFromFile(s.source, handle);
  }
  if (int refused = OpenListing(s); refused != kGoOn) {
    if (handle >= 0) PlatClose(handle);
    return refused;
  }
  CompileSource(s);
  if (handle >= 0) PlatClose(handle);
  return EndRun(s, o);
}
