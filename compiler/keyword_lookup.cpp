#include "compiler/keyword_lookup.h"

#include "compiler/console_output.h"
#include "compiler/diagnostics.h"
#include "compiler/listing.h"
#include "compiler/warnings.h"

static constexpr size_t kKeyLength = 8;

const KeywordEntry* FindKeyword(const ByteText& key) {
  int low = 0, high = kKeywordCount;  // the sentinel is the last entry
  while (low <= high) {
    int mid = (low + high) / 2;
    int order = key.compare(kKeywordTable[mid].text);  // byte order, like memcmp
    if (order == 0) return &kKeywordTable[mid];
    if (order < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return nullptr;
}

// The notice of an external command: the whole word on the screen, its
// first 8 characters in the listing; for SET and PATH a warning that the
// change is lost when the command interpreter returns.
static void ExternalNotice(CompilerState& s, const ByteText& key) {
  ByteText head = "External command > " + Decimal(s.lineNumber) + " ";
  ConWriteLine(s, head + s.tokens[0]);
  ListingWriteLine(s, head + key);
  if (key != "SET" && key != "PATH") return;
  ScreenThenListing(s, "WARNING !! Changes to the environment using " + key + " are not permanent");
  if (s.UnixFace())
    ReportWarning(s, key + " changes only the environment of a child shell; use SETENV or SETPATH");
  ScreenThenListing(s, "           See Varnel commands SetPath and SetEnv");
  ScreenThenListing(s, "");
}

const KeywordEntry* LookupKeyword(CompilerState& s) {
  ByteText key = s.tokens[0].substr(0, kKeyLength);
  const KeywordEntry* entry = FindKeyword(key);
  if (entry != nullptr) return entry;
  if (!s.secondPass) {
    ExternalNotice(s, key);
    if (!WarnBatchSyntax(s)) WarnMisspeltKeyword(s, s.tokens[0]);
  }
  // The command word becomes operand 1 and every operand moves up one slot,
  // so no argument is lost on the way (Tokens[16] is free for the last).
  for (int k = kTokenCount - 1; k >= 2; k--) {
    s.tokens[k] = s.tokens[k - 1];
    s.tokenColumn[k] = s.tokenColumn[k - 1];
    s.tokenWidth[k] = s.tokenWidth[k - 1];
  }
  s.tokens[1] = s.tokens[0];
  s.tokenColumn[1] = s.tokenColumn[0];
  s.tokenWidth[1] = s.tokenWidth[0];
  return KeywordByOpcode(kOpExecute);
}
