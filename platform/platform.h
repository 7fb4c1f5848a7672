// The platform layer: the DOS, PC BIOS and text-screen services that the
// compiler, the runtime and the remover call on. Nothing above this layer
// talks to the operating system or the terminal; everything goes through
// the functions below. Each implementation (platform/host/ for the host)
// provides all of them. What only programs built for the host use (host
// paths, the remover's walk of a drive, ...) is in platform_host.h; the
// switches for tests and fuzz targets, which no shipped program holds, are
// in platform_test.h.
//
// Conventions
// - Names given to the layer are DOS names: an optional drive prefix "X:",
//   components separated by '\' or '/', NUL-ended, bytes passed unconverted.
// - Functions that can fail return a DOS error code: 0 for success,
//   otherwise one of the codes of dos_errors.def (kDosFileNotFound, ...).
// - Rows and columns are counted from 1 at the top left of the whole screen;
//   the window only limits where console writes scroll.
// - Drives are numbered from 1 for A:.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

// The DOS error codes, named: kDosFileNotFound (2), kDosPathNotFound (3),
// kDosAccessDenied (5), kDosInvalidDrive (15), kDosNoMoreFiles (18), ...
enum : int {
#define DOS_ERROR(code, name, text) kDos##name = code,
#include "platform/dos_errors.def"
#undef DOS_ERROR
};

// DOS's limits: a file or path name holds at most 79 characters; a
// program's command tail, like a line typed at DOS's buffered keyboard
// input, at most 126 (with its carriage return, the 127 bytes DOS keeps).
inline constexpr int kDosNameMax = 79;
inline constexpr int kDosTailMax = 126;

// ---------------------------------------------------------------- process

// Starts the layer: the arguments, Ctrl-Break's handler and, when standard
// input is a terminal, its raw mode. The drive map, the environment blocks,
// the screen model and what standard output is are taken when first
// needed. Call once, first.
void PlatStart(int argc, char** argv);

// Ends the program with the exit code: flushes output, writes the screen
// dump when asked for, restores the terminal. Never returns.
[[noreturn]] void PlatExit(int code);

// The program's arguments, one for each word the user gave (the shell has
// split and unquoted them), 1 <= i <= PlatArgCount(). PlatArg gives the
// bytes as they came, for names that must stay byte-exact; PlatArgText
// gives the text in code page 437, cut to `room` bytes, and returns its
// length.
int PlatArgCount();
const char* PlatArg(int i);
int PlatArgText(int i, uint8_t* out, int room);

// One block of memory that is kept until the program ends; nullptr when
// there is no memory for it.
void* PlatAllocate(uint32_t size);

// ---------------------------------------------------------------- store

// Memory outside the data segment for large tables: bytes reached by
// 32-bit offsets through copies. On the host it is plain memory; on DOS
// one block of DOS memory, grown as needed (at most 1 MiB less 16 bytes).
// The store holds at least `bytes` bytes after a true answer; bytes it
// gains are zero, bytes it held keep their values. False when there is no
// memory for them (the store stays as it was).
bool PlatStoreReserve(uint32_t bytes);
// Copies out of and into the store. Bytes beyond what it holds read as
// zero, and writes to them are dropped, so a wrong offset loses nothing.
void PlatStoreRead(uint32_t offset, void* out, uint16_t count);
void PlatStoreWrite(uint32_t offset, const void* in, uint16_t count);

// ---------------------------------------------------------------- areas

// The blocks that hold a running program: its two areas and the index of
// each. Each is one block of at most 64 KiB, outside the data of the layer
// and the runtime (on DOS a segment of its own), so that every area can be
// as large as the program format allows whatever the others take. Bytes
// in them are reached only by offsets (below 64 KiB) through the accessors;
// an offset and a count always stay inside the bytes given to the block.
enum PlatArea : uint8_t {
  kAreaVariables = 0,     // VariableArea
  kAreaVarIndex = 1,      // the VarId index over it
  kAreaCommands = 2,      // CommandArea
  kAreaCommandIndex = 3,  // the offsets of the command records
};
inline constexpr int kAreaCount = 4;
inline constexpr uint32_t kAreaMaxBytes = 0x10000;

// Gives the block `bytes` bytes (at most kAreaMaxBytes), all zero; false
// when there is no memory for them. Each block is given its room once.
bool PlatAreaAllocate(PlatArea area, uint32_t bytes);
// The same for two blocks in one call, `first` before `second` (an area
// and then its index); false when either has no memory.
bool PlatAreaAllocateTwo(PlatArea first, uint32_t firstBytes, PlatArea second,
                         uint32_t secondBytes);

// Little-endian words; copies out of and into a block; a move within one
// (the two ranges may overlap) and a copy within one (the two ranges are
// either apart or the same); a fill. PlatAreaView gives `count` bytes
// of a block to read until the next change of the block: where they lie
// when the block is plain memory, otherwise copied into `scratch`, which
// must have room for them.
#ifdef VARNEL_DOS
#include "platform/dos/dos_area_access.h"
#else
#include "platform/host/host_area_access.h"
#endif

// ---------------------------------------------------------------- files

enum PlatOpenMode : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };
enum PlatSeekFrom : uint8_t { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

int PlatOpen(const char* name, PlatOpenMode mode, int* handle);
// Creates (or truncates) a file. PlatCreateExecutable makes a file that can
// be run as a program (on the host: mode 0777 less the umask, where
// PlatCreate gives 0666 less the umask).
int PlatCreate(const char* name, int* handle);
int PlatCreateExecutable(const char* name, int* handle);
int PlatRead(int handle, void* buf, uint32_t count, uint32_t* got);
int PlatWrite(int handle, const void* buf, uint32_t count, uint32_t* wrote);
int PlatSeek(int handle, int32_t offset, PlatSeekFrom from, uint32_t* position);
int PlatFileSize(int handle, uint32_t* size);
int PlatClose(int handle);
int PlatDelete(const char* name);
// Renames a file within its drive (an existing target is replaced).
int PlatRename(const char* from, const char* to);
// Opens the program's own executable file for reading.
int PlatOpenOwnFile(int* handle);
// Where an executable's own bytes end, as its header (`head`, the first
// `headLength` bytes of the file) describes them: what lies behind that
// offset was appended. False when the bytes are no executable of this
// system or its header lies beyond `head`.
bool PlatExecutableEnd(const uint8_t* head, uint32_t headLength, uint32_t* end);

// ---------------------------------------------------------------- names, drives, directories

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

int PlatGetAttributes(const char* name, uint8_t* attributes);
// Which of the names `stem` followed by extensions[i] (count at most 8) are
// files, whose attributes hold neither the directory nor the volume-label
// bit: bit i for extensions[i]. The folder they share is read once for
// them all, so that looking for a program as .COM, .EXE and .BAT reads each
// folder of a search once.
uint8_t PlatFilesAmong(const char* stem, const char* const* extensions, int count);

// Directory search. The record is filled by find first and find next; the
// layer keeps the snapshot behind `search` until the search ends (find next
// returned 18) or PlatFindClose is called.
struct PlatFindRecord {
  uint8_t attributes;
  uint32_t size;
  char name[256];
  int search;  // the layer's own handle of the snapshot
};
int PlatFindFirst(const char* pattern, uint8_t mask, PlatFindRecord* rec);
int PlatFindNext(PlatFindRecord* rec);
void PlatFindClose(PlatFindRecord* rec);

int PlatCurrentDrive();                 // 1 = A:
void PlatSelectDrive(int drive);        // ignores a drive that does not exist
bool PlatDriveMapped(int drive);
// The current directory of a drive (0 = the current drive), as DOS gives
// it: without the drive and the leading backslash, "" for the root.
int PlatGetCurrentDirectory(int drive, char* out, size_t size);
int PlatChangeDirectory(const char* name);

// Disk geometry in DOS's own terms; error 15 for an invalid drive.
struct PlatDiskSpace {
  uint16_t sectorsPerCluster;
  uint16_t bytesPerSector;
  uint16_t totalClusters;
  uint16_t freeClusters;
};
int PlatGetDiskSpace(int drive, PlatDiskSpace* space);  // 0 = current drive

// The full DOS form of a name: letter, ':', '\' and the components from the
// root, '.' and '..' resolved, host case kept.
int PlatFullDosName(const char* name, char* out, size_t size);

// ---------------------------------------------------------------- environment

// The program's own environment block and the master block: NUL-ended
// strings, an empty string, then (own block only) the word 1 and the
// program's own DOS path. The pointer stays valid for the whole run; the
// commands change the bytes in place.
uint8_t* PlatOwnEnvironment(uint16_t* size);
uint8_t* PlatMasterEnvironment(uint16_t* size);
// Records a change made to the master block (an empty value removes the
// variable) in the file named by VARNEL_MASTER_ENV, when it is set.
// False when the file could not be written.
bool PlatMasterChanged(const char* name, const char* value);

// ---------------------------------------------------------------- screen

int PlatScreenWidth();
int PlatScreenHeight();
uint8_t PlatStartAttribute();  // the attribute under the cursor at start
uint8_t PlatCellAttribute(int row, int col);
uint8_t PlatCellChar(int row, int col);

// Console write at the cursor in attr: CR, LF, BS and BEL act, every other
// code is a glyph; wraps at the last column, scrolls the window. Checks for
// a pending Ctrl-Break afterwards (see PlatSetBreakChecking).
void PlatConsoleWrite(const uint8_t* s, int n, uint8_t attr);
void PlatConsoleWriteC(const char* s, uint8_t attr);
// The codes and a line end (CR LF) as one console write.
void PlatConsoleWriteLine(const uint8_t* s, int n, uint8_t attr);
// The same with every code a glyph, CR, LF, BS and BEL included: for
// names, which must never move the cursor or make a line of their own.
void PlatConsoleWriteGlyphs(const uint8_t* s, int n, uint8_t attr);
// Direct write: cells from (row, col) on, staying on that row; no control
// codes, no scrolling, the cursor stays. Cells off the screen (left or
// right of it, or on a row that is not on it) are dropped; a fill alike.
void PlatDirectWrite(const uint8_t* s, int n, int row, int col, uint8_t attr);
void PlatFill(int count, uint8_t ch, int row, int col, uint8_t attr);
void PlatClearScreen(uint8_t attr);
// Console writes scroll inside the window (whole rows top to bottom).
void PlatSetWindow(int left, int top, int right, int bottom);
// Moves the cursor; a position off the screen leaves it where it is.
void PlatGotoXY(int col, int row);
int PlatCursorRow();
int PlatCursorCol();
// Clears from the cursor to the end of its row (within the window).
void PlatClearToEndOfLine(uint8_t attr);

// ---------------------------------------------------------------- keyboard and break

// Break checking (on at start): with it on, a Ctrl-Break ends the program
// at the next console write or key read with "^C", a new line and exit
// code 255; with it off, Ctrl-C reads as the character 3.
void PlatSetBreakChecking(bool on);
bool PlatBreakChecking();
// For loops that neither write nor read: acts on a pending break as a
// console write does (with break checking on) and ends a program whose
// terminal is gone. Cheap: it looks at the terminal only every few
// milliseconds.
void PlatBreakPoll();

// One key: a character, or 0 and then the scan code at the next call. At
// the end of scripted input the program ends as by Ctrl-Break.
uint8_t PlatReadKey();
// One edited line of at most `limit` characters (0 or over 126 means 126),
// echoed in attr; returns its length. Keeps the line for the recall keys.
int PlatReadLine(uint8_t* out, int limit, uint8_t attr);

// ---------------------------------------------------------------- sound, time

void PlatTone(uint16_t hertz);  // 18 Hz or less: no tone
void PlatSilence();
void PlatPause(uint16_t milliseconds);

struct PlatDateTime {
  int year, month, day, weekday;  // weekday 0 = Sunday
  int hour, minute, second;
};
void PlatNow(PlatDateTime* now);

// ---------------------------------------------------------------- child programs

// A stretch of a command tail (`length` bytes from offset `start`) that
// holds a value from data, a variable's value, and no text of the program.
// Where the host splits the tail into arguments or hands it to a shell, such
// a stretch is split into words at blanks as any tail is, and each word is
// handed on as one argument (quoted for a shell), so that nothing in a value
// is ever read as shell syntax; a stretch that is exactly one of the
// program's own parameters goes on as the one argument it was, its host
// bytes unchanged. DOS, which has no shell, ignores them.
struct PlatTailData {
  uint16_t start;
  uint16_t length;
};

// Runs a program and waits for it. `program` is a DOS name, `tail` the
// command tail (split at blanks, double quotes group), with `dataCount`
// stretches of data in it (in order, not overlapping). Returns 0 when the
// child ran, or the DOS error code of the start; *returnCode gets the
// return code word (exit status in the low byte; high byte 0 normal end, 1
// ended by SIGINT, 2 other signal).
int PlatRunProgram(const char* program, const char* tail, const PlatTailData* data, int dataCount,
                   uint16_t* returnCode);
// The return code word of the last child (DOS function 4Dh).
uint16_t PlatLastReturnCode();

// BOOT: restarts the machine. The host is never restarted: there it ends
// the program with exit code 0, the terminal restored.
[[noreturn]] void PlatReboot();
