// Platform services that only the host's own tools call: the compiler, the
// self-extractor and the tests. They speak of host paths and host
// executables, which a program built for another system never sees.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

// The program's own file as a host path. False when it cannot be found or
// does not fit in `size` bytes.
bool PlatOwnHostPath(char* out, size_t size);

// The host path that a DOS name stands for (resolved case-blind where it
// exists). 8 when it does not fit in `size` bytes.
int PlatHostName(const char* name, char* out, size_t size);

// Whether two names lead to one file (the same device and inode, links
// followed), however they are spelled: through a linked folder, another
// mount of the same folder or /proc/self/cwd. False when either does not
// exist.
bool PlatSameFile(const char* a, const char* b);

// Whether the first bytes of a host executable (`head`, at least its
// header) fit a file of `fileSize` bytes: false when the header places
// parts of the program past the end of the file, as in a file cut short.
// Bytes that are no host executable cannot be judged and give true.
bool PlatExecutableFits(const uint8_t* head, uint32_t headLength, uint32_t fileSize);

// ---------------------------------------------------------------- command-line tools

// Starts the layer for a program that never draws a screen or reads keys
// (a command-line tool): as PlatStart, but standard input and output are
// left as they are, nothing is sent to a terminal, and SIGINT ends the
// program as SIGTERM does. Write with PlatWrite to handles 1 and 2.
void PlatStartPlain(int argc, char** argv);

// Files the program is writing that must not be left behind unfinished:
// when the program ends by a signal (SIGTERM, SIGHUP, SIGQUIT or a fatal
// one), by Ctrl-Break or at the end of scripted input, they are deleted
// first. PlatExit leaves them alone. At most 4 at a time; false when there
// is no room or the name has no host form. Forget a file once it is whole,
// renamed or deleted.
bool PlatDeleteIfInterrupted(const char* name);
void PlatForgetIfInterrupted(const char* name);

// Creates a file that the tool writes anew (a listing) as PlatCreate does,
// but whatever stands at the name and is no file of that name alone (a
// symbolic link, a FIFO or device, a second name of another file) is
// removed first: the writing never reaches another file, nor waits.
int PlatCreateAfresh(const char* name, int* handle);

// Creates a file that can be run as a program, as PlatCreateExecutable
// does, but only when nothing stands at the name: 80 (file exists)
// otherwise, also when another process created it a moment before.
int PlatCreateNewExecutable(const char* name, int* handle);

// Whether an open handle is a terminal (a character device DOS would call
// the console).
bool PlatHandleIsTerminal(int handle);

// ---------------------------------------------------------------- text encoding

// The UTF-8 form of a code page 437 byte in a text written to the host:
// 00h-7Fh as themselves, 80h-FFh as the glyphs the PC shows. Writes 1 to 3
// bytes to out and returns how many.
int PlatUtf8OfCp437(uint8_t c, char* out);
// The code page 437 byte of a Unicode character, or -1 when it has none.
int PlatCp437OfUnicode(uint32_t cp);
