// Services shared by the host implementation files of the platform layer.
// Nothing outside platform/ (and its tests) includes this header.
//
// The host files use no standard containers: names live in fixed buffers
// of the host's largest path, and lists that have no bound of their own
// (environment strings, a directory's entries) in HostBuffer, one block
// that grows as needed.
#pragma once
#include <limits.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

// ---------------------------------------------------------------- start

// Starts the system half of the layer: the drive map, the current drive and
// directories from the host working directory, the program's own path, and
// the own and master environment blocks. Calling it again starts afresh.
void HostSystemStart(int argc, char** argv);

// The parts of HostSystemStart, in the order it calls them.
void HostNamesStart();
void HostMemoryStart(int argc, char** argv);
void HostEnvironmentStart();

// Deletes the files given to PlatDeleteIfInterrupted (async-signal-safe):
// called on every end that is not the program's own PlatExit.
void HostDeleteUnfinishedFiles();

// ---------------------------------------------------------------- growable bytes

// Bytes in one block that grows as needed, always followed by a zero byte
// (so a text in it is NUL-ended). When memory runs out the buffer keeps
// what it had, stops growing and remembers the failure: a caller appends
// freely and looks at `failed` once at the end.
struct HostBuffer {
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;

  HostBuffer() = default;
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  ~HostBuffer();
};

void HostBufferAppend(HostBuffer* b, const void* bytes, size_t n);
void HostBufferAppendC(HostBuffer* b, const char* s);
void HostBufferAppendByte(HostBuffer* b, char c);
// Room for `n` more bytes, zeroed; nullptr when memory ran out.
char* HostBufferExtend(HostBuffer* b, size_t n);
// Empties the buffer (the block is kept, the failure forgotten).
void HostBufferClear(HostBuffer* b);
// The contents as a NUL-ended text ("" when nothing was ever stored).
const char* HostBufferText(const HostBuffer* b);
// Moves the block out to the caller (who frees it); the buffer is empty.
char* HostBufferTake(HostBuffer* b);

// The NUL-ended strings stored back to back in `strings` (count of them) as
// a null-terminated vector of pointers into it, for argv and envp. nullptr
// when memory ran out; the caller frees the vector.
char** HostStringVector(const HostBuffer* strings, size_t count);

// ---------------------------------------------------------------- fixed paths

// A host path: PATH_MAX bytes are the most the host takes in one name.
constexpr size_t kHostPathRoom = PATH_MAX;

struct HostPath {
  char text[kHostPathRoom];
  size_t length;
};

void HostPathSet(HostPath* p, const char* s, size_t n);  // cut to the room
void HostPathSetC(HostPath* p, const char* s);
// Adds one component with a single '/' between (none after an empty path or
// a trailing '/'). False when it does not fit; the path is then unchanged.
bool HostPathJoin(HostPath* p, const char* name, size_t n);

// ---------------------------------------------------------------- errors

// The DOS error code for a host errno. `lastComponent` tells whether a
// missing entry was the last component of the name (2) or one before (3).
int DosErrorFromErrno(int err, bool lastComponent);

// ---------------------------------------------------------------- names

// A DOS name resolved against the drive map and the current directories.
struct HostResolved {
  int drive;        // 1 = A:
  HostPath parts;   // components from the drive root joined by '/', in host form: as the
                    // host spells them where they exist, written for the host where not
  int count;        // how many components `parts` holds
  HostPath host;    // the host path they stand for
  int missingFrom;  // first component that does not exist (count: none)
};

// Resolves a DOS name (code page 437). Returns 0, 15 for a drive that is
// not mapped, or 3 for an empty name or one too long for the host.
// Components that do not exist are taken as given, written for the host.
int HostResolve(const char* dosName, HostResolved* out);

// Joins one component given in DOS form, written for the host (UTF-8), as
// a new name is created. False when it does not fit.
bool HostPathJoinDos(HostPath* p, const char* dosName, size_t n);
// When set (PlatKeepParameterBytesInNames), tells a name component in DOS
// form that is a host name's own bytes: it is then written and looked up
// as those bytes only, never as the glyphs they stand for.
extern bool (*g_hostNameBytes)(const char* name, size_t n);

// The error for a resolved name that must exist: 0, 2 when only the last
// component is missing, 3 when one before it is.
int HostMissingError(const HostResolved& r);

// The last component of a resolved name ("" for the root) and its length.
const char* HostLastPart(const HostResolved& r, size_t* length);

// The host path of a drive's root ("" when the drive is not mapped).
const char* HostDriveRoot(int drive);

// Appends the DOS form of a host path: the drive whose root is the longest
// prefix, ':', '\' and the rest with '\' between components, each in its
// DOS form (HostTextToDos). A relative
// host path keeps its components, joined by '\' ("." when it has none).
// False, with nothing appended, when no drive holds an absolute path.
bool HostDosFormOfHostPath(const char* hostPath, size_t length, HostBuffer* out);

// Whether a name matches a DOS search pattern: "*" and "*.*" match every
// name; otherwise pattern and name are split at their last '.', and each
// half matches case-blind with '*' for any run of characters and '?' for
// one character (or none at the end of the half).
bool HostNameMatches(const char* pattern, const char* name);

// ---------------------------------------------------------------- attributes

// The DOS attributes and size of the entry at a host path. `name` is its
// last component as found (for the hidden bit), `rootDevice` the device of
// its drive's root (for the system bit of a directory on another file
// system). A link is reported as its target; a broken link gives 2.
int HostAttributesOf(const char* hostPath, const char* name, size_t nameLength, uint64_t rootDevice,
                     uint8_t* attributes, uint32_t* size);

// The same from an entry's status (`st` of the link's target when `link`).
struct stat;
uint8_t HostAttributesFromStatus(const struct stat& st, bool link, const char* name, size_t nameLength,
                                 uint64_t rootDevice, uint32_t* size);

// The device number of a drive's root; false when it cannot be read.
bool HostRootDevice(int drive, uint64_t* device);

// ---------------------------------------------------------------- disk

// DOS geometry from a file system's total and available bytes: 512-byte
// sectors, sectors per cluster doubled from 1 to at most 64 while the total
// exceeds 65535 clusters, then both cluster counts clamped to 65535.
PlatDiskSpace HostDiskGeometry(uint64_t totalBytes, uint64_t freeBytes);

// ---------------------------------------------------------------- environment

// A DOS environment block built from NAME=value strings (NUL-ended, back to
// back in `strings`; empty ones are skipped) and, for an own block, the
// program's own DOS path behind the word 1 (`ownDosPath` not nullptr).
// At least `minFree` bytes are free; the size is a multiple of 16 and at
// most 65520, strings that would not fit are left out. False when memory
// ran out.
bool HostBuildEnvironmentBlock(const HostBuffer& strings, const char* ownDosPath, size_t minFree,
                               HostBuffer* block);

// Whether the variable of this name (its first `length` bytes) holds a list
// of folders, converted element by element between host and DOS form with
// the two functions below: only PATH does; every other value is text.
bool HostIsPathList(const char* name, size_t length);

// Appends a host PATH value in DOS form: elements split at ':', each in DOS
// form (an empty element becomes "."), joined by ';'.
void HostPathListToDos(const char* hostList, HostBuffer* out);

// Appends a DOS PATH value in host form: elements split at ';' (empty ones
// dropped), each a host path resolved case-blind where it exists (relative
// ones against the current directory), joined by ':'; an element on a drive
// that is not mapped is dropped.
void HostPathListFromDos(const char* dosList, HostBuffer* out);

// A NAME=value string of a block (not PATH) for the host: the host's own
// string when the program has it unchanged from the host environment (so a
// value that is no UTF-8, or has no exact code page 437 form, stays
// byte-exact), otherwise written for the host (HostAppendFromDos).
void HostEnvironmentStringToHost(const char* s, size_t n, HostBuffer* out);

// The strings of a block as a host environment, NUL-ended back to back in
// `out`: "PATH=" converted with HostPathListFromDos, every other string
// with HostEnvironmentStringToHost. Returns how many.
size_t HostEnvironmentFromBlock(const uint8_t* block, size_t size, HostBuffer* out);

// The own block as the environment of a child program (as above).
size_t HostChildEnvironment(HostBuffer* out);

// ---------------------------------------------------------------- own file

// The program's file from argv[0], for a host without /proc: a name with a
// '/' as it stands, a bare name as the first executable along PATH; the
// result free of links. False when there is none.
bool HostProgramFromArgv0(const char* argv0, HostPath* out);

// A descriptor just opened that took the place of a closed standard one
// (0 to 2): moved above them, and the closed ones opened on /dev/null, so
// that nothing the program opens later is taken for standard input or
// output. Any other comes back as it is; -1 when the move fails.
int HostAboveStandardFiles(int fd);

// The host path of the program's own file, found when first asked for ("" when none).
const char* HostOwnPath();

// Sorts `count` elements of `size` bytes into the order of `compare`, as
// qsort does.
void HostSort(void* elements, size_t count, size_t size, int (*compare)(const void*, const void*));

// ---------------------------------------------------------------- settings

// The settings a program takes from its environment, found in one pass
// over it at start (nullptr for one that is not set).
struct HostSettings {
  const char* term;        // TERM
  const char* noColor;     // NO_COLOR
  const char* screen;      // VARNEL_SCREEN
  const char* screenDump;  // VARNEL_SCREEN_DUMP
};
const HostSettings& HostStartSettings();

// ---------------------------------------------------------------- signals and children

// Whether a descriptor is a terminal (host_files.cpp).
bool HostIsTerminal(int fd);

// A signal's disposition as the kernel keeps it, set and read by the
// system call itself on x86-64 (host_process.cpp).
#if defined(__x86_64__) && defined(__linux__)
struct HostDisposition {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};
inline void (*HostHandlerOf(const HostDisposition& d))(int) { return d.handler; }
#else
struct HostDisposition {
  struct sigaction action;
};
inline void (*HostHandlerOf(const HostDisposition& d))(int) { return d.action.sa_handler; }
#endif
// Sets a handler (a function, SIG_DFL or SIG_IGN) with no signal blocked
// while it runs and without SA_RESTART; the disposition it replaces goes
// to *old unless old is nullptr. False when refused.
bool HostSetSignal(int sig, void (*handler)(int), HostDisposition* old);
bool HostReadSignal(int sig, HostDisposition* now);
// Puts back a disposition that HostSetSignal or HostReadSignal gave.
void HostPutSignalBack(int sig, const HostDisposition& old);

// Sets the handlers that give the terminal back, end the child tree, delete
// unfinished files and write held-back output when the program is ended
// by a signal. Called before the program first has any of these to look
// after; once set they stay.
void HostSignalsArm();

// The signals a child starts with at their default disposition: every one
// (also those the C library keeps for itself), less those that were ignored
// when the program started, which stay ignored (as under nohup).
void HostChildDefaultSignals(sigset_t* set);

// The signals that end the program as SIGTERM does (their default would
// end the process): a child is started with them held back, so that one
// arriving meanwhile finds the child to pass it on to.
void HostEndingSignals(sigset_t* set);

// For a termination signal that came while a child runs: passes it on to
// the child and waits until the child has ended. Nothing when none runs.
// Safe in a signal handler.
void HostEndChild(int sig);

// ---------------------------------------------------------------- text encoding

// Converts host text to code page 437: UTF-8 whose characters all have a
// code page 437 form becomes those codes; anything else stays as its
// bytes. Writes at most `room` bytes and returns how many.
size_t HostCp437FromHost(const char* s, size_t n, uint8_t* out, size_t room);

// Host names, environment strings, tails: what a program keeps of them,
// and how it goes back. Text that is already well-formed UTF-8 beyond
// ASCII is taken as host text when it goes out: the host's own tools (the
// compiler, the self-extractor) hand over names as their users gave them,
// and a name or value that came in unconverted (a character without a
// code page 437 form) must go back as it came.
bool HostIsUtf8BeyondAscii(const char* s, size_t n);

// In: converted to code page 437 only when it is UTF-8 whose every
// character has a code page 437 byte (80h or above) with that very glyph,
// and the result does not itself read as UTF-8 beyond ASCII, so that
// HostTextFromDos gives the same bytes back. Anything else (not UTF-8, a
// character without such a form, look-alikes such as U+03B2, the pictures
// of the control codes) keeps its bytes. `out` has room for n bytes;
// returns the length written (never more than n).
size_t HostTextToDos(const char* s, size_t n, char* out);
void HostAppendToDos(HostBuffer* out, const char* s, size_t n);

// Out: UTF-8 beyond ASCII as it stands; any other text as code page 437,
// 00h-7Fh as they are and every other byte as the UTF-8 of its glyph.
// Returns the length the host text needs; it is written to `out` only
// where it fits in `room`.
size_t HostTextFromDos(const char* s, size_t n, char* out, size_t room);
void HostAppendFromDos(HostBuffer* out, const char* s, size_t n);

// ---------------------------------------------------------------- test switches

// Only in the test build of the layer (VARNEL_TEST_SWITCHES, host_fuzz.cpp):
// the exit hook of PlatSetExitHook (nullptr when none), the file that stands
// in for the own file (placed at its start; -1 when the own file is to be
// opened), and whether children are blocked.
#ifdef VARNEL_TEST_SWITCHES
using HostExitHookFn = void (*)(int code);
HostExitHookFn HostExitHook();
int HostOwnFileImage();
bool HostChildrenBlocked();
#endif
