// Batch files as COMMAND.COM runs them: a line at a time from the file,
// %0 to %9 and %NAME% put in, ECHO shown with the prompt, '@', labels,
// and the commands that steer a batch file: GOTO, IF, FOR, SHIFT, CALL.
#include <string.h>

#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/shell/shell_internal.h"

namespace {

// The running batch file is the top of the stack in g_shell.batch, so its index is depth - 1. With
// no batch file running the result is null, which callers reachable from the command line must
// test.
BatchFile* Current() { return g_shell.depth > 0 ? &g_shell.batch[g_shell.depth - 1] : nullptr; }

const char* SkipSeparators(const char* p) {
  while (ShellIsSeparator(*p)) ++p;
  return p;
}

// The byte of the batch file at `at`, or -1 past its end.
int ByteAt(BatchFile* b, uint32_t at) {
  // The block holds blockLength bytes of the file starting at offset blockAt. A length of 0 puts
  // every offset outside it, so resetting the length is enough to force a fresh read.
  if (at < b->blockAt || at >= b->blockAt + b->blockLength) {
    // The file is opened when its first byte is wanted, and stays open until the batch file ends
    // or another takes its place.
    if (b->handle < 0 && PlatOpen(b->path, kOpenRead, &b->handle) != 0) {
      b->handle = -1;
      return -1;
    }
    uint32_t pos = 0;
    b->blockAt = at;
    b->blockLength = 0;
    if (PlatSeek(b->handle, static_cast<int32_t>(at), kSeekStart, &pos) != 0 ||
        PlatRead(b->handle, b->block, sizeof b->block, &b->blockLength) != 0 ||
        b->blockLength == 0) {
      // blockAt has already moved, so the length must go back to 0 here, or old bytes would pass
      // for those at the new offset.
      b->blockLength = 0;
      return -1;
    }
  }
  return b->block[at - b->blockAt];
}

// Reads the line of the file that begins at `at`, without its end, into
// `out`; gives the offset of the line after it, or false at the end of
// the file (or at a Ctrl-Z).
bool ReadLine(BatchFile* b, uint32_t at, char* out, int room, uint32_t* next) {
  int n = 0;
  bool any = false;
  *next = at;
  for (;;) {
    int c = ByteAt(b, *next);
    // The end mark is not stepped over: a later read from this offset stops at once, with nothing
    // read, and so reports the end.
    if (c < 0 || c == 0x1A) break;
    any = true;
    ++*next;
    if (c == '\n') break;
    // Characters that do not fit are dropped but still consumed, so the next line starts in the
    // right place however long this one was.
    if (c != '\r' && n < room - 1) out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  // An empty line counts as read because its newline was consumed, and so does a last line that
  // has no newline.
  return any;
}

// Parameter n of the running batch file (after SHIFT), "" past the last.
const char* Parameter(int n) {
  BatchFile* b = Current();
  if (b == nullptr) return "";
  // After one SHIFT, %0 gives the second word and %1 the third.
  int k = n + b->shift;
  return k < b->wordCount ? b->words + b->wordAt[k] : "";
}

void Append(char* out, int* k, int room, const char* s, int n) {
  // One byte is kept for the terminator: with room 100 and 95 already used, at most 4 more
  // characters go in.
  if (*k + n > room - 1) n = room - 1 - *k;
  if (n <= 0) return;
  memcpy(out + *k, s, static_cast<size_t>(n));
  *k += n;
}

// The line with %0 to %9, %% and %NAME% put in.
void Expand(const char* line, char* out, int room) {
  // Text put in is copied as it is and not scanned again, so a '%' inside a parameter or variable
  // value stays literal. A '%' that starts none of the forms below is dropped, and the text after
  // it is kept.
  int k = 0;
  for (const char* p = line; *p != '\0'; ++p) {
    if (*p != '%') {
      Append(out, &k, room, p, 1);
      continue;
    }
    char c = p[1];
    if (c == '%') {
      Append(out, &k, room, "%", 1);
      ++p;
    } else if (c >= '0' && c <= '9') {
      const char* v = Parameter(c - '0');
      Append(out, &k, room, v, static_cast<int>(strlen(v)));
      // The loop's own step moves past the digit, so p stops on the last character used, here and
      // in the other two forms.
      ++p;
    } else if (const char* end = strchr(p + 1, '%')) {
      Text name, value;
      TextSet(&name, reinterpret_cast<const uint8_t*>(p + 1), static_cast<int>(end - p - 1));
      GetEnvironmentString(&name, &value);
      Append(out, &k, room, reinterpret_cast<const char*>(value.ch), value.len);
      p = end;
    }
  }
  out[k] = '\0';
}

void EchoBatchLine(const char* line) {
  ShellNewLine();
  ShellWritePrompt();
  ShellOutLine(line);
}

// One line of a batch file.
void BatchLine(const char* raw) {
  char line[kShellLine];
  Expand(raw, line, sizeof line);
  const char* p = line;
  while (ShellIsBlank(*p)) ++p;
  // Labels and empty lines are neither shown nor run; GOTO finds labels by reading the file
  // itself.
  if (*p == ':' || *p == '\0') return;
  bool quiet = *p == '@';
  if (quiet) ++p;
  while (ShellIsBlank(*p)) ++p;
  if (*p == '\0') return;
  // The echo state is tested before the command runs, so an ECHO OFF line is itself still shown
  // unless it starts with '@'.
  if (g_shell.echo && !quiet) EchoBatchLine(p);
  ShellExecute(p);
}

// The first word of a text (up to a separator), cut to `room`.
const char* Word(const char* p, char* out, int room) {
  p = SkipSeparators(p);
  int n = 0;
  while (*p != '\0' && !ShellIsSeparator(*p)) {
    // A word that is too long is cut in `out`, but p still passes all of it, so the caller goes on
    // after the whole word.
    if (n < room - 1) out[n++] = *p;
    ++p;
  }
  out[n] = '\0';
  return p;
}

// Labels count to their eighth character, whatever their case.
bool SameLabel(const char* a, const char* b) {
  // LONGNAME1 and LONGNAME2 are the same label here, since their first eight characters agree. The
  // test for the terminator follows the comparison, so neither text is read past its end.
  for (int i = 0; i < 8; ++i) {
    if (ShellUpper(a[i]) != ShellUpper(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

}  // namespace

void ShellStartBatch(const char* path, const char* line, bool call) {
  // A new level is opened for CALL, or when no batch file runs. Otherwise the new file takes over
  // the level of the running one, which is therefore never resumed.
  bool above = call || g_shell.depth == 0;
  if (above && g_shell.depth >= kBatchDepth) {
    ShellConsoleMessage("Insufficient memory");
    return;
  }
  BatchFile* b = &g_shell.batch[above ? g_shell.depth : g_shell.depth - 1];
  if (!above && b->handle >= 0) PlatClose(b->handle);
  // No handle and an empty block make ByteAt open the new file and read from it, not from the one
  // before.
  b->handle = -1;
  b->blockAt = b->blockLength = 0;
  ShellCopyName(b->path, sizeof b->path, path);
  b->next = 0;
  b->shift = 0;
  b->wordCount = 0;
  // The words of the command line, %0 the name as written.
  int k = 0;
  // The words lie end to end in b->words, each with its terminator, and wordAt holds where each
  // starts: "run a bc" gives 0, 4 and 6.
  for (const char* p = SkipSeparators(line); *p != '\0' && b->wordCount < kBatchWords;
       p = SkipSeparators(p)) {
    if (k >= kShellLine - 1) break;
    b->wordAt[b->wordCount++] = static_cast<uint16_t>(k);
    while (*p != '\0' && !ShellIsSeparator(*p) && k < kShellLine - 1) b->words[k++] = *p++;
    b->words[k++] = '\0';
    if (k >= kShellLine) break;
  }
  // When the level was taken over, a ShellRunBatches loop is already working on it and goes on
  // with the first line of the new file.
  if (!above) return;
  ++g_shell.depth;
  ShellRunBatches(g_shell.depth - 1);
}

// Runs until the stack is back at `floor`, so a called batch file finishes, with whatever it
// started, before its caller's next line is read.
void ShellRunBatches(int floor) {
  while (g_shell.depth > floor && !g_shell.exitRun) {
    BatchFile* b = Current();
    char line[kShellLine];
    uint32_t next = 0;
    if (!ReadLine(b, b->next, line, sizeof line, &next)) {
      ShellEndBatch();
      continue;
    }
    // This must be stored before the line runs, because GOTO or a batch file taking over this
    // level sets b->next itself.
    b->next = next;
    PlatBreakPoll();
    BatchLine(line);
  }
}

void ShellGoto(const char* args) {
  BatchFile* b = Current();
  if (b == nullptr) return;
  char label[kShellLine];
  const char* p = SkipSeparators(args);
  if (*p == ':') ++p;
  Word(p, label, sizeof label);
  // The search starts at the top of the file, so a label may stand before or after the GOTO, and
  // the first match wins. It may replace the block in memory, which does no harm since ByteAt
  // reads by offset.
  uint32_t at = 0, next = 0;
  char line[kShellLine];
  while (ReadLine(b, at, line, sizeof line, &next)) {
    const char* q = line;
    while (ShellIsSeparator(*q)) ++q;
    if (*q == ':') {
      char name[kShellLine];
      Word(q + 1, name, sizeof name);
      if (SameLabel(name, label)) {
        b->next = next;
        return;
      }
    }
    at = next;
  }
  ShellConsoleMessage("Label not found");
  ShellEndBatch();
}

void ShellEndBatch() {
  BatchFile* b = Current();
  if (b == nullptr) return;
  if (b->handle >= 0) PlatClose(b->handle);
  b->handle = -1;
  --g_shell.depth;
}

void ShellShift(const char*) {
  if (BatchFile* b = Current()) {
    // The shift stops at the word count, where every parameter is already empty.
    if (b->shift < b->wordCount) ++b->shift;
  }
}

void ShellCall(const char* args) { ShellCommandLine(SkipSeparators(args), true); }

void ShellIf(const char* args) {
  char word[kShellLine];
  const char* p = Word(args, word, sizeof word);
  bool negate = ShellSameWord(word, "NOT");
  if (negate) p = Word(p, word, sizeof word);
  bool holds = false;
  if (ShellSameWord(word, "ERRORLEVEL")) {
    char number[kShellLine];
    p = Word(p, number, sizeof number);
    uint32_t n = 0;
    bool digits = number[0] != '\0';
    for (const char* d = number; *d != '\0'; ++d) {
      if (*d < '0' || *d > '9') digits = false;
      // The sum is meaningless once a character is not a digit, but then `digits` is false and n
      // is not used.
      n = n * 10 + static_cast<uint32_t>(*d - '0');
    }
    if (!digits) {
      ShellConsoleMessage("Syntax error");
      return;
    }
    // Only the low byte counts, and the test is "at least": a last code of 3 satisfies ERRORLEVEL
    // 1, 2 and 3, so batch files test the highest value first.
    holds = (g_shell.lastCode & 0xFF) >= n;
  } else if (ShellSameWord(word, "EXIST")) {
    char name[kShellLine];
    p = Word(p, name, sizeof name);
    PlatFindRecord rec;
    holds = name[0] != '\0' && PlatFindFirst(name, 0, &rec) == 0;
    if (holds) PlatFindClose(&rec);
  } else {
    // string1==string2: the word read so far may hold the "==" itself.
    const char* start = p - strlen(word);
    const char* eq = start;
    while (*eq != '\0' && !(eq[0] == '=' && eq[1] == '=')) ++eq;
    if (*eq == '\0') {
      ShellConsoleMessage("Syntax error");
      return;
    }
    char left[kShellLine], right[kShellLine];
    int n = static_cast<int>(eq - start);
    while (n > 0 && ShellIsSeparator(start[n - 1])) --n;
    memcpy(left, start, static_cast<size_t>(n));
    left[n] = '\0';
    const char* r = eq + 2;
    while (*r == '=') ++r;
    p = Word(r, right, sizeof right);
    // The strings are compared exactly, so "A" and "a" differ.
    holds = strcmp(left, right) == 0;
  }
  p = SkipSeparators(p);
  // A missing command is an error even when the condition does not hold.
  if (*p == '\0') {
    ShellConsoleMessage("Syntax error");
    return;
  }
  if (holds != negate) ShellCommandLine(p, false);
}

void ShellFor(const char* args) {
  const char* p = SkipSeparators(args);
  char var = 0;
  if (p[0] == '%' && p[1] != '\0' && !ShellIsSeparator(p[1])) {
    // The variable is a single character. In a batch file it is written %%a, which Expand has
    // already turned into %a.
    var = p[1];
    p += 2;
  }
  char word[kShellLine];
  p = Word(p, word, sizeof word);
  p = SkipSeparators(p);
  const char* close = *p == '(' ? strchr(p, ')') : nullptr;
  if (var == 0 || !ShellSameWord(word, "IN") || close == nullptr) {
    ShellConsoleMessage("Syntax error");
    return;
  }
  char set[kShellLine];
  // The set is what lies between the parentheses: for "(a b)" n is 4 - 0 - 1, or 3.
  int n = static_cast<int>(close - p - 1);
  memcpy(set, p + 1, static_cast<size_t>(n));
  set[n] = '\0';
  const char* command = Word(close + 1, word, sizeof word);
  command = SkipSeparators(command);
  if (!ShellSameWord(word, "DO") || *command == '\0') {
    ShellConsoleMessage("Syntax error");
    return;
  }
  char first[kShellLine];
  Word(command, first, sizeof first);
  if (ShellSameWord(first, "FOR")) {
    ShellConsoleMessage("FOR cannot be nested");
    return;
  }
  for (const char* item = SkipSeparators(set); *item != '\0' && !g_shell.exitRun;
       item = SkipSeparators(item)) {
    char name[kShellLine];
    item = Word(item, name, sizeof name);
    PlatFindRecord rec;
    bool wild = ShellHasWildcard(name);
    int err = wild ? PlatFindFirst(name, 0, &rec) : 0;
    // A plain item goes through once, since the nonzero 18 then ends the loop. A wildcard item
    // runs the command for each match until the search returns an error.
    for (; err == 0; err = wild ? PlatFindNext(&rec) : 18) {
      char value[kShellName];
      if (wild) {
        // The search record holds a bare name, so the folder part of the pattern is put back in
        // front of it.
        int cut = ShellFolderLength(name);
        char folder[kShellName];
        memcpy(folder, name, static_cast<size_t>(cut));
        folder[cut] = '\0';
        ShellJoin(value, sizeof value, folder, rec.name);
      } else {
        strcpy(value, name);
      }
      char line[kShellLine];
      int k = 0;
      for (const char* c = command; *c != '\0'; ++c) {
        // The variable must match in case, and is replaced wherever it occurs, so "%a.txt" becomes
        // the value followed by ".txt".
        if (c[0] == '%' && c[1] == var) {
          Append(line, &k, sizeof line, value, static_cast<int>(strlen(value)));
          ++c;
        } else {
          Append(line, &k, sizeof line, c, 1);
        }
      }
      line[k] = '\0';
      if (g_shell.depth > 0 && g_shell.echo) EchoBatchLine(line);
      PlatBreakPoll();
      ShellCommandLine(line, false);
    }
  }
}
