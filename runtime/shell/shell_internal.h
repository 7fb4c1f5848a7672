// What the parts of the built-in command interpreter share: its state, the
// output and input of the command being carried out (the console, or the
// files of a redirection), the words of a command's operands, and DOS
// names with wildcards.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/text.h"
#include "platform/platform.h"

// A line as COMMAND.COM takes it (its own buffer holds 127 characters; a
// program's line holds up to 255), and a DOS name.
inline constexpr int kShellLine = 256;
inline constexpr int kShellName = 256;
inline constexpr int kBatchDepth = 16;
inline constexpr int kBatchWords = 64;

// A batch file being run: where its next line begins, its parameters
// (%0 the name as written, then the words of its command line) and how
// far SHIFT has moved them.
struct BatchFile {
  char path[kShellName];  // full DOS name of the file
  uint32_t next;          // offset of the next line
  // The file stays open while it runs, and its bytes are read a block at a
  // time: GOTO reads from the top, and a loop's lines come again and again.
  int handle;        // -1 until the first line is read
  uint32_t blockAt;  // offset of the block's first byte
  uint32_t blockLength;
  uint8_t block[1024];
  char words[kShellLine];
  uint16_t wordAt[kBatchWords];
  int wordCount;
  int shift;
};

struct ShellState {
  bool echo;          // ECHO ON/OFF (batch files start with it on)
  bool breakOn;       // BREAK ON/OFF, as reported
  bool verify;        // VERIFY ON/OFF, as reported
  bool exitRun;       // EXIT: the /C run ends after this command
  uint16_t lastCode;  // return code word of the last program run
  int output;         // -1 the console, -2 NUL, otherwise a file handle
  int input;          // -1 the keyboard, otherwise a file handle
  int depth;          // batch files open (0: the /C line itself)
  BatchFile batch[kBatchDepth];
};

extern ShellState g_shell;

// ---------------------------------------------------------------- output and input

void ShellWrite(const char* s, int n);
void ShellOut(const char* s);
void ShellOutLine(const char* s);  // s and CR LF
void ShellNewLine();
// A number right-aligned in `width` characters, with thousands separated
// by commas when `commas`.
void ShellOutNumber(uint32_t value, int width, bool commas);
// A message of a command: its text and CR LF where the command's output
// goes (so "> NUL" hides "1 file(s) copied" as on DOS), and "text - name".
void ShellMessage(const char* s);
void ShellMessage2(const char* s, const char* name);
// A message of the interpreter itself ("Bad command or file name"), on the
// console: COMMAND.COM writes these to the standard error device, which a
// redirection does not reach.
void ShellConsoleMessage(const char* s);
// One key from the keyboard or the redirected input (Enter for the end of
// a file), and one line (without its end; the length).
uint8_t ShellReadKey();
int ShellReadLine(char* out, int room);

// ---------------------------------------------------------------- words

inline bool ShellIsBlank(char c) { return c == ' ' || c == '\t'; }
// The separators between the words of a command: blank, tab, ',', ';', '='.
bool ShellIsSeparator(char c);
char ShellUpper(char c);
bool ShellSameWord(const char* a, const char* b);  // case-blind (a to z)

// The operands of a command: its words (file names and the like; double
// quotes group blanks into one and are removed) and its switches (the text
// behind each '/', which also ends a word: DIR/W).
struct ShellArgs {
  char buf[kShellLine * 2];
  const char* word[24];
  int words;
  const char* sw[16];
  int switches;
  // Where each switch stood: after how many words.
  int swAfter[16];
};
void ShellSplit(const char* text, ShellArgs* args);
// Whether switch letter `letter` was given; its value ("" when it has
// none: /A, /A:H and /AH give "", "H", "H").
bool ShellHasSwitch(const ShellArgs& a, char letter, const char** value = nullptr);
// "Required parameter missing" when there are fewer than `least` words;
// true when there are.
bool ShellTooFew(const ShellArgs& a, int least);
// "Invalid switch - /X" for the first switch whose letter is not in
// `allowed`; true when there was one.
bool ShellBadSwitch(const ShellArgs& a, const char* allowed);

// ---------------------------------------------------------------- names

// The part of a name up to its last '\', '/' or "X:" (the folder with its
// separator), and its length.
int ShellFolderLength(const char* name);
bool ShellHasWildcard(const char* name);
// The name made from `name` by a pattern of REN and COPY: a '?' takes the
// character at its place, a '*' the rest of that half, every other
// character stands for itself.
void ShellWildName(const char* name, const char* pattern, char* out, int room);
// DOS's devices (NUL, CON, PRN, AUX, LPT1-3, COM1-4), with or without an
// extension or a folder before them: 'N' NUL and the ones that take and
// give nothing, 'C' CON, 0 for a file.
char ShellDevice(const char* name);
// The attributes of a name, or -1 when it names nothing.
int ShellAttributes(const char* name);
bool ShellIsDirectory(const char* name);
void ShellJoin(char* out, int room, const char* folder, const char* name);
// The name as a full DOS path (the name itself when that fails).
void ShellFullName(const char* name, char* out, int room);

// ---------------------------------------------------------------- commands

// The interpreter's own commands, one table.
using ShellHandler = void (*)(const char* args);
struct ShellCommand {
  const char* name;
  ShellHandler run;
};
const ShellCommand* ShellFindCommand(const char* word);

// Carries out one line: redirections and pipes, then the command.
void ShellExecute(const char* line);
// Carries out one command without redirections: an own command, a drive
// change, a batch file or a program.
void ShellCommandLine(const char* line, bool call);

// The file commands (shell_files.cpp), DIR (shell_dir.cpp) and the batch
// commands (shell_batch.cpp).
void ShellType(const char* args);
void ShellCopy(const char* args);
void ShellDel(const char* args);
void ShellRen(const char* args);
void ShellMd(const char* args);
void ShellRd(const char* args);
void ShellCd(const char* args);
void ShellDir(const char* args);
void ShellVol(const char* args);
void ShellGoto(const char* args);
void ShellIf(const char* args);
void ShellFor(const char* args);
void ShellShift(const char* args);
void ShellCall(const char* args);

// Starts a batch file (its full name, the words of its command line) in
// place of the one running, or above it for CALL; a CALL returns when the
// file has ended.
void ShellStartBatch(const char* path, const char* line, bool call);
// Runs batch files until the one at depth `floor` has ended.
void ShellRunBatches(int floor);
// Ends the batch file that runs (the one at the top).
void ShellEndBatch();

// The prompt as PROMPT describes it ($N$G when it is not set), as a batch
// file's lines are shown while ECHO is on.
void ShellWritePrompt();
// The current drive and folder: "C:\" or "C:\DIR\SUB" (drive 0: current).
void ShellCurrentFolder(int drive, char* out, int room);
// The date and the time of day as DOS writes them: "Sat 12-19-1992" and
// " 4:52:33.00p".
void ShellFormatDate(const PlatDateTime& t, bool weekday, char* out);
void ShellFormatTime(const PlatDateTime& t, bool seconds, char* out);
// The two lines that name a drive's volume (DIR and VOL).
void ShellVolumeLines(int drive);
// Copies a NUL-ended text into `room` bytes, cut to fit.
void ShellCopyName(char* out, int room, const char* s);
