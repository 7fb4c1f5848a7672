#include "compiler/unix_face.h"

#include <algorithm>
#include <unordered_set>

#include "common/dos_helpers.h"
#include "compiler/diagnostics.h"
#include "compiler/driver.h"
#include "compiler/executable_builder.h"
#include "compiler/listing.h"
#include "compiler/source_input.h"
#include "compiler/target_options.h"
#include "compiler/text_encoding.h"
#include "compiler/unix_options.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;

void Write(int handle, const std::string& text) {
  uint32_t wrote = 0;
  PlatWrite(handle, text.data(), static_cast<uint32_t>(text.size()), &wrote);
}

// A refusal before or outside the passes: "dravok: error: TEXT".
int Refused(const std::string& text) {
  Write(kErr, "dravok: error: " + Utf8FromCp437(text) + "\n");
  return kExitRefused;
}

int UsageError(const std::string& text) {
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
  return std::string(term) != "dumb";
}

// Everything up to and with the last '/' or '\' of a name.
std::string FolderOf(const std::string& name) {
  size_t last = name.find_last_of("/\\");
  return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

// The names, the listing and the model from the options; an empty result
// when the run can go on, else the refusal.
std::string Prepare(CompilerState& s, const UnixOptions& o) {
  std::string problem;
  if (!o.target.empty() && !ApplyTarget(s, o.target, problem)) return problem;
  if (!o.model.empty()) ApplyModel(s, o.model);
  s.sourceName = o.source;
  if (!NameExists(s.sourceName)) return "cannot find " + NameToShow(s.sourceName);
  // DOS runs only names with an extension: a DOS executable gets ".EXE".
  s.outputName =
      !o.output.empty() ? o.output : CutAtExtension(s.sourceName) + (s.targetDos ? ".EXE" : "");
  // The executable is renamed into place: a device or FIFO there (-o
  // /dev/null) would be replaced by it.
  if (!RegularOrMissing(s.outputName))
    return "Cannot write " + NameToShow(s.outputName) + " (not a regular file).";
  if (s.outputName == s.sourceName || SameFile(s.outputName, s.sourceName))
    return "the output would replace the source " + NameToShow(s.sourceName) +
           "; name the output with -o";
  s.mapWanted = o.map;
  s.listingWanted = o.listing;
  s.listingName = o.listingFile.empty() ? FolderOf(s.outputName) + "QELVIN.ERR" : o.listingFile;
  s.listingNamed = !o.listingFile.empty();
  if (s.listingWanted && (s.listingName == s.sourceName || SameFile(s.listingName, s.sourceName) ||
                          s.listingName == s.outputName || SameFile(s.listingName, s.outputName)))
    return "the listing " + NameToShow(s.listingName) + " would replace the source or the output";
  if (!LocateModel(s))
    return "cannot find the runtime model " + NameToShow(s.modelPath) +
           (s.modelNamed ? std::string() : " (beside the compiler, in PATH, or --model=FILE)");
  if (!CheckModel(s, problem)) return problem;
  return "";
}

std::string Summary(const CompilerState& s) {
  return s.outputName + ": " + std::to_string(s.lineNumber) + " source lines, " +
         std::to_string(s.variableCount) + " variables (" + std::to_string(s.variableBytes) +
         " bytes), " + std::to_string(s.commandNumber - 1) + " commands (" +
         std::to_string(s.commandBytes) + " bytes)\n";
}

}  // namespace

bool IsUnixFaceName(const std::string& argv0) {
  size_t last = argv0.find_last_of('/');
  return argv0.substr(last == std::string::npos ? 0 : last + 1) == "dravok";
}

std::string FormatDiagnostics(const std::string& source, std::vector<Diagnostic> diagnostics,
                              bool colour) {
  std::stable_sort(
      diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
        auto key = [](const Diagnostic& d) { return d.line == 0 ? INT32_MAX : d.line; };
        return key(a) < key(b);
      });
  const char* bold = colour ? "\x1b[1m" : "";
  const char* red = colour ? "\x1b[1;31m" : "";
  const char* magenta = colour ? "\x1b[1;35m" : "";
  const char* plain = colour ? "\x1b[0m" : "";
  std::string out;
  // The second pass reads a line again and may report it again: a
  // diagnostic is given once for its line. After the sort the diagnostics
  // of one line lie together, so only those are remembered.
  std::unordered_set<std::string> given;
  for (size_t i = 0; i < diagnostics.size(); i++) {
    const Diagnostic& d = diagnostics[i];
    if (i == 0 || diagnostics[i - 1].line != d.line) given.clear();
    if (!given.insert((d.warning ? "w" : "e") + d.text).second) continue;
    std::string where = source + (d.line > 0 ? ":" + std::to_string(d.line) : std::string()) + ":";
    out += std::string(bold) + where + plain + " ";
    out +=
        d.warning ? std::string(magenta) + "warning:" + plain : std::string(red) + "error:" + plain;
    out += " " + Utf8FromCp437(d.text) + "\n";
    if (d.line > 0) out += "    " + Utf8FromCp437(d.sourceLine) + "\n";
  }
  return out;
}

int RunUnixCompiler(CompilerState& s, const std::vector<std::string>& args) {
  UnixOptions o = ParseUnixOptions(args);
  if (!o.error.empty()) return UsageError(o.error);
  if (o.help) {
    Write(kOut, kUnixUsage);
    return kExitBuilt;
  }
  if (o.version) {
    Write(kOut, std::string("dravok ") + kBanner + "\n");
    return kExitBuilt;
  }
  std::vector<Diagnostic> diagnostics;
  s.consoleOff = true;
  s.diagnostics = &diagnostics;
  std::string problem = Prepare(s, o);
  if (!problem.empty()) return Refused(problem);
  if (!RegularOrMissing(s.sourceName))
    return Refused("Cannot compile " + NameToShow(s.sourceName) + " (not a regular file).");
  int handle = -1;
  int rc = PlatOpen(s.sourceName.c_str(), kOpenRead, &handle);
  if (rc != 0)
    return Refused("cannot open " + NameToShow(s.sourceName) + " (DOS error " + std::to_string(rc) +
                   ")");
  SourceFromFile(s.source, handle);
  if (s.listingWanted) {
    rc = ListingCreate(s);
    if (rc != 0) {
      PlatClose(handle);
      return Refused("cannot create " + NameToShow(s.listingName) + " (DOS error " +
                     std::to_string(rc) + ")");
    }
    ListingWriteLine(s, kBanner);
  }
  CompileSource(s);
  PlatClose(handle);
  bool built = false;
  if (!s.errorFlag && !s.aborted) {
    StatementCountLine(s);
    built = FinishBuild(s);
  } else {
    CloseListing(s);
  }
  Write(kErr, FormatDiagnostics(s.sourceName, diagnostics, ColourWanted()));
  if (built && !o.quiet) Write(kOut, Summary(s));
  return EndCode(s);
}
