// A command line of the built-in interpreter: pipes and redirections, the
// command word (an own command, a drive, a batch file or a program found
// by DOS's search), and the run of one line as "COMMAND /C" makes it.
#include <string.h>

#include "common/dos_helpers.h"
#include "platform/bulk_storage.h"
#include "platform/platform.h"
#include "platform/platform_host.h"
#include "runtime/shell/shell.h"
#include "runtime/shell/shell_internal.h"

namespace {

// The environment block as it was before the line: SET, PATH and PROMPT
// change the interpreter's copy, and the program gets its own back.
PLAT_BULK(g_savedEnvironment) uint8_t g_savedEnvironment[0x10000];

// Copies `n` bytes of `s` into `out` (room bytes), NUL-ended.
void Copy(char* out, int room, const char* s, int n) {
  if (n > room - 1) n = room - 1;
  if (n < 0) n = 0;
  memcpy(out, s, static_cast<size_t>(n));
  out[n] = '\0';
}

// ---------------------------------------------------------------- redirection

struct Redirection {
  char input[kShellName];
  char output[kShellName];
  bool append;
};

// Takes "<name", ">name" and ">>name" out of the line (outside double
// quotes) into `r`; `out` keeps the rest.
void TakeRedirections(const char* line, char* out, int room, Redirection* r) {
  r->input[0] = r->output[0] = '\0';
  r->append = false;
  int k = 0;
  bool quoted = false;
  for (const char* p = line; *p != '\0';) {
    if (*p == '"') quoted = !quoted;
    if (quoted || (*p != '<' && *p != '>')) {
      if (k < room - 1) out[k++] = *p;
      ++p;
      continue;
    }
    char* target = r->input;
    if (*p == '>') {
      target = r->output;
      r->append = p[1] == '>';
      if (r->append) ++p;
    }
    ++p;
    while (ShellIsBlank(*p)) ++p;
    int n = 0;
    while (*p != '\0' && !ShellIsSeparator(*p) && *p != '<' && *p != '>' && n < kShellName - 1)
      target[n++] = *p++;
    target[n] = '\0';
  }
  out[k] = '\0';
}

// Opens the file of an output redirection: a handle, -2 for NUL, -1 for
// CON; -3 when it cannot be made.
int OpenOutput(const char* name, bool append) {
  char device = ShellDevice(name);
  if (device == 'N') return -2;
  if (device == 'C') return -1;
  int handle = -1;
  if (append && PlatOpen(name, kOpenWrite, &handle) == 0) {
    uint32_t at = 0;
    PlatSeek(handle, 0, kSeekEnd, &at);
    return handle;
  }
  if (PlatCreate(name, &handle) != 0) return -3;
  return handle;
}

void CloseHandle(int handle) {
  if (handle >= 0) PlatClose(handle);
}

// One part of a pipe: its redirections applied over the input and output
// it was given, then the command.
void RunPart(const char* part, int input, int output) {
  char command[kShellLine];
  Redirection r;
  TakeRedirections(part, command, sizeof command, &r);
  int ownInput = -1, ownOutput = -1;
  if (r.input[0] != '\0') {
    char device = ShellDevice(r.input);
    if (device == 0 && PlatOpen(r.input, kOpenRead, &ownInput) != 0) {
      ShellConsoleMessage("File not found");
      return;
    }
    input = ownInput;
  }
  if (r.output[0] != '\0') {
    ownOutput = OpenOutput(r.output, r.append);
    if (ownOutput == -3) {
      ShellConsoleMessage("File creation error");
      CloseHandle(ownInput);
      return;
    }
    output = ownOutput;
  }
  int keptInput = g_shell.input, keptOutput = g_shell.output;
  g_shell.input = input;
  g_shell.output = output;
  ShellCommandLine(command, false);
  g_shell.input = keptInput;
  g_shell.output = keptOutput;
  CloseHandle(ownInput);
  CloseHandle(ownOutput);
}

// The file that carries a pipe's bytes from one part to the next, in the
// folder named by TEMP (or TMP) when there is one, else the current one.
void PipeFileName(int which, char* out, int room) {
  Text folder;
  GetEnvironmentStringC("TEMP", &folder);
  if (folder.len == 0) GetEnvironmentStringC("TMP", &folder);
  char dir[kShellName];
  TextToC(&folder, dir, sizeof dir);
  if (dir[0] != '\0' && !ShellIsDirectory(dir)) dir[0] = '\0';
  ShellJoin(out, room, dir, which == 0 ? "%PIPE1.$$$" : "%PIPE2.$$$");
}

// ---------------------------------------------------------------- programs

// Whether the name is a file to start (not a folder).
bool IsFile(const char* name) {
  int a = ShellAttributes(name);
  return a >= 0 && (a & (kAttrDirectory | kAttrVolume)) == 0;
}

// The candidate `folder\word` + extension, when it is a file.
bool Candidate(const char* folder, const char* word, const char* extension, bool runnable,
               char* out, int room) {
  char name[kShellName];
  ShellJoin(name, sizeof name, folder, word);
  size_t n = strlen(name);
  if (name[0] == '\0' || n + strlen(extension) + 1 > sizeof name) return false;
  memcpy(name + n, extension, strlen(extension) + 1);
  if (runnable ? !PlatIsExecutableFile(name) : !IsFile(name)) return false;
  ShellFullName(name, out, room);
  return true;
}

// The folders searched for a word: the current one, then PATH; a word
// with a folder of its own is looked for there alone. Returns how many;
// the names lie in `buf`, NUL-ended.
int SearchFolders(const char* word, char* buf, int room, const char** folders, int most) {
  int count = 0;
  int cut = ShellFolderLength(word);
  if (cut > 0) {
    Copy(buf, room, word, cut);
    folders[count++] = buf;
    return count;
  }
  buf[0] = '\0';
  folders[count++] = buf;
  Text path;
  GetEnvironmentStringC("PATH", &path);
  char* out = buf + 1;
  char* end = buf + room - 1;
  for (int i = 0; i < path.len && count < most;) {
    int j = i;
    while (j < path.len && path.ch[j] != ';') ++j;
    if (j > i && out + (j - i) + 1 < end) {
      memcpy(out, path.ch + i, static_cast<size_t>(j - i));
      out[j - i] = '\0';
      folders[count++] = out;
      out += j - i + 1;
    }
    i = j + 1;
  }
  return count;
}

// A command word the caller found nowhere (ShellRunLine's `missing`), for
// the first search of the line; empty otherwise.
char g_missing[kShellName];

// DOS's search for a command word: in each folder .COM, .EXE and .BAT;
// on the host then the file of the word itself, when it runs. A word
// with an extension is looked for as it is. `*batch` tells a .BAT.
bool Locate(const char* word, char* found, int room, bool* batch) {
  if (g_missing[0] != '\0' && ShellSameWord(word, g_missing)) {
    g_missing[0] = '\0';  // looked for by the caller already
    return false;
  }
  char buf[kShellLine * 2];
  const char* folders[32];
  int count = SearchFolders(word, buf, sizeof buf, folders, 32);
  const char* base = word + ShellFolderLength(word);
  const char* dot = strrchr(base, '.');
  *batch = false;
  if (base[0] == '\0') return false;
  if (dot != nullptr) {
    bool dosKind = ShellSameWord(dot, ".COM") || ShellSameWord(dot, ".EXE");
    bool bat = ShellSameWord(dot, ".BAT");
    for (int i = 0; i < count; ++i) {
      if (Candidate(folders[i], base, "", !(dosKind || bat), found, room)) {
        *batch = bat;
        return true;
      }
    }
    return false;
  }
  // Each folder is read once for all four names; the bare name counts only
  // when no folder holds one of the three.
  static const char* const kExtensions[] = {".COM", ".EXE", ".BAT", ""};
  uint32_t bare = 0;  // the folders that hold the bare name
  for (int i = 0; i < count; ++i) {
    char stem[kShellName];
    ShellJoin(stem, sizeof stem, folders[i], base);
    uint8_t present = PlatFilesAmong(stem, kExtensions, 4);
    for (int e = 0; e < 3; ++e) {
      if ((present & (1u << e)) != 0 &&
          Candidate(folders[i], base, kExtensions[e], false, found, room)) {
        *batch = e == 2;
        return true;
      }
    }
    if ((present & 8u) != 0) bare |= 1u << i;
  }
  for (int i = 0; i < count; ++i)
    if ((bare & (1u << i)) != 0 && Candidate(folders[i], base, "", true, found, room)) return true;
  return false;
}

void RunProgram(const char* path, const char* rest) {
  char tail[kShellLine + 2];
  tail[0] = ' ';
  Copy(tail + 1, sizeof tail - 1, rest, static_cast<int>(strlen(rest)));
  PlatSetChildHandles(g_shell.input, g_shell.output);
  uint16_t code = 0;
  int err = PlatRunProgram(path, tail, nullptr, 0, &code);
  if (err == 0) {
    g_shell.lastCode = code;
    return;
  }
  if (err == kDosAccessDenied) {
    ShellConsoleMessage("Access denied");
  } else if (err == kDosNoMemory) {
    ShellConsoleMessage("Insufficient memory");
  } else if (err == kDosBadFormat) {
    ShellConsoleMessage("Error in EXE file");
  } else {
    ShellConsoleMessage("Bad command or file name");
  }
}

// The end of the command word looked for among the own commands: the
// first blank, separator or one of / . \ + " (CD.. and ECHO. are CD and
// ECHO with an operand).
bool EndsCommandWord(char c) {
  return c == '\0' || ShellIsSeparator(c) || c == '/' || c == '.' || c == '\\' || c == '+' ||
         c == '"' || c == '[' || c == ']';
}

}  // namespace

void ShellCommandLine(const char* line, bool call) {
  PlatBreakPoll();
  const char* p = line;
  while (ShellIsSeparator(*p)) ++p;
  if (*p == '\0') return;

  // A drive alone: "D:" makes it current.
  const char* q = p[1] == ':' ? p + 2 : p;
  while (ShellIsBlank(*q)) ++q;
  if (p[1] == ':' && *q == '\0' && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z')) {
    int drive = ShellUpper(p[0]) - 'A' + 1;
    if (!PlatDriveMapped(drive)) {
      ShellConsoleMessage("Invalid drive specification");
      return;
    }
    PlatSelectDrive(drive);
    return;
  }

  int n = 0;
  while (!EndsCommandWord(p[n])) ++n;
  char word[kShellName];
  Copy(word, sizeof word, p, n);
  if (p[n] != ':') {
    if (const ShellCommand* c = ShellFindCommand(word)) {
      c->run(p + n);
      return;
    }
  }

  // A program or a batch file: the word runs to a blank, separator or '/'.
  n = 0;
  bool quoted = false;
  while (p[n] != '\0' && (quoted || (!ShellIsSeparator(p[n]) && p[n] != '/'))) {
    if (p[n] == '"') quoted = !quoted;
    ++n;
  }
  Copy(word, sizeof word, p, n);
  // Quotes group a host name with blanks in it; they are not part of it.
  int k = 0;
  for (int i = 0; word[i] != '\0'; ++i)
    if (word[i] != '"') word[k++] = word[i];
  word[k] = '\0';
  const char* rest = p + n;
  char found[kShellName];
  bool batch = false;
  if (!Locate(word, found, sizeof found, &batch)) {
    ShellConsoleMessage("Bad command or file name");
    return;
  }
  if (batch) {
    ShellStartBatch(found, p, call);
    return;
  }
  while (ShellIsBlank(*rest)) ++rest;
  RunProgram(found, rest);
}

void ShellExecute(const char* line) {
  // The parts of a pipe, each ended by a '|' outside double quotes.
  const char* parts[8];
  int lengths[8];
  int count = 0;
  bool quoted = false;
  const char* start = line;
  for (const char* p = line;; ++p) {
    if (*p == '"') quoted = !quoted;
    if (*p == '\0' || (*p == '|' && !quoted)) {
      if (count < 8) {
        parts[count] = start;
        lengths[count++] = static_cast<int>(p - start);
      }
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  char part[kShellLine];
  if (count == 1) {
    RunPart(line, g_shell.input, g_shell.output);
    return;
  }
  // As DOS does: each part writes into a file that the next one reads.
  char names[2][kShellName];
  PipeFileName(0, names[0], kShellName);
  PipeFileName(1, names[1], kShellName);
  int input = g_shell.input;
  for (int i = 0; i < count && !g_shell.exitRun; ++i) {
    Copy(part, sizeof part, parts[i], lengths[i]);
    int output = g_shell.output;
    const char* writing = names[i % 2];
    bool last = i == count - 1;
    if (!last && PlatCreate(writing, &output) != 0) {
      ShellConsoleMessage("Intermediate file error during pipe");
      break;
    }
    RunPart(part, input, output);
    if (input != g_shell.input) {
      CloseHandle(input);
      PlatDelete(names[(i + 1) % 2]);
    }
    input = g_shell.input;
    if (!last) {
      CloseHandle(output);
      if (PlatOpen(writing, kOpenRead, &input) != 0) input = g_shell.input;
    }
  }
  if (input != g_shell.input) CloseHandle(input);
  PlatDelete(names[0]);
  PlatDelete(names[1]);
}

uint16_t ShellRunLine(const Text* line, const Text* missing) {
  uint16_t size = 0;
  uint8_t* block = PlatOwnEnvironment(&size);
  if (block != nullptr) memcpy(g_savedEnvironment, block, size);
  g_shell.echo = true;
  g_shell.exitRun = false;
  g_shell.lastCode = 0;
  g_shell.output = -1;
  g_shell.input = -1;
  g_shell.depth = 0;
  char text[kShellLine];
  TextToC(line, text, sizeof text);
  g_missing[0] = '\0';
  if (missing != nullptr) TextToC(missing, g_missing, sizeof g_missing);
  ShellExecute(text);
  g_missing[0] = '\0';
  ShellRunBatches(0);
  while (g_shell.depth > 0) ShellEndBatch();
  if (block != nullptr) memcpy(block, g_savedEnvironment, size);
  return 0;
}
