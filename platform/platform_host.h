// Platform services that only programs built for the host call: the
// compiler, the remover, the self-extractor, the runtime's own command
// interpreter and the tests. They speak of host paths and host executables,
// which a program built for DOS never sees, and of the remover's walk of a
// drive, which the DOS platform implements too (platform/dos/dos_walk.cpp)
// for the remover built for DOS.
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

// For a tool whose file names are its parameters as the user typed them
// (the compiler): a name whose bytes are no UTF-8 and come from a
// parameter (itself, or a name made from it) keeps those bytes on the
// host, where written as the glyphs of code page 437 it would name another
// file. Without it such a name is written as UTF-8 like any text.
void PlatKeepParameterBytesInNames();

// Whether the first bytes of a host executable (`head`, at least its
// header) fit a file of `fileSize` bytes: false when the header places
// parts of the program past the end of the file, as in a file cut short.
// Bytes that are no host executable cannot be judged and give true.
bool PlatExecutableFits(const uint8_t* head, uint32_t headLength, uint32_t fileSize);

// ---------------------------------------------------------------- folders held open

// The remover's walk of a drive (on the host and on DOS).
// Folders held open for a walk of a whole drive. An entry is reached by its
// own name as a search gave it, taken whole (on the host a name may hold
// '\', which a DOS name cannot carry), and going one level down or back up
// costs the same at any depth. A folder handle is no file handle.
struct PlatFolderId {
  uint64_t device;
  uint64_t node;
};
// Opens the root folder of a drive (0 = the current drive). A drive on one
// of the host kernel's own file systems (/proc, /sys and their kind) is
// refused with 5.
int PlatFolderOpenRoot(int drive, int* folder);
// Opens the entry `name` of an open folder as a folder. Only a plain
// folder on the drive's own file system is opened (attributes exactly
// 10h); anything else gives 5, a missing entry 3. On the host, the host
// root's /proc, /sys, /dev and /run are never opened (5).
int PlatFolderOpenChild(int folder, const char* name, int* child);
// Opens the folder that holds an open folder (never above the drive's
// root: the root's parent is refused with 5).
int PlatFolderOpenParent(int folder, int* parent);
// What tells two folders apart: equal for two handles of one folder.
int PlatFolderIdentity(int folder, PlatFolderId* id);
// Whether one folder can be reached by more than one path (links, a mount
// of a folder below itself), so that a walk must keep the folders it has
// searched. False on DOS, where a folder has one path.
bool PlatFoldersMayRepeat();
void PlatFolderClose(int folder);
// Find first / find next over every entry of an open folder but "." and
// "..", with the attribute mask and byte order of PlatFindFirst; the
// record's snapshot ends as with PlatFindClose. For speed the attributes
// come from the directory read alone: 10h for a folder, 20h for a file,
// 04h for anything else, with 02h for a hidden name and a link taken as its
// target (04h added for a folder); read-only and a folder's file system
// are not looked at (PlatFolderDelete and PlatFolderOpenChild check them),
// and the size is 0.
int PlatFolderFindFirst(int folder, uint8_t mask, PlatFindRecord* rec);
int PlatFolderFindNext(PlatFindRecord* rec);
void PlatFolderFindClose(PlatFindRecord* rec);
// Opens the file `name` of an open folder for reading (a file handle),
// giving what tells the file apart (a link's target for a link) when
// `identity` is not null.
int PlatFolderOpenFile(int folder, const char* name, int* handle, PlatFolderId* identity = nullptr);
// Deletes the file `name` of an open folder with the refusals of
// PlatDelete. With `expected`, only while the name still leads to that
// file, compared just before the delete; another file there gives 2.
int PlatFolderDelete(int folder, const char* name, const PlatFolderId* expected = nullptr);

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

// Create a file only when nothing stands at the name: 80 (file exists)
// otherwise, also when another process created it a moment before.
// PlatCreateNew makes a plain file as PlatCreate does, PlatCreateNewExecutable
// one that can be run as a program, as PlatCreateExecutable does.
int PlatCreateNew(const char* name, int* handle);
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

// ---------------------------------------------------------------- the command interpreter's needs

// Services the runtime's own command interpreter (the DOS commands carried
// out inside a program on the host) needs beyond the DOS layer. Names are
// DOS names, results DOS error codes.
//
// Makes a directory (5 when the name exists or cannot be made, 3 when the
// folder above is missing); removes an empty one (5 when it is not empty,
// is the current directory of its drive, or is no directory; 3 missing).
int PlatMakeDirectory(const char* name);
int PlatRemoveDirectory(const char* name);
// The local date and time of a file's last change (weekday unset).
int PlatFileStamp(const char* name, PlatDateTime* stamp);
// Gives a file the date and time of another (as a copy keeps them).
int PlatCopyStamp(const char* from, const char* to);
// A number that tells a drive's file system apart, for VOL and DIR.
uint32_t PlatVolumeSerial(int drive);
// Whether the name is a file the host can run (a regular file with leave
// to execute).
bool PlatIsExecutableFile(const char* name);
// Whether the command interpreter named (a DOS name, or a host path that
// begins with '/') is the host's default shell, the one the platform
// names when the host gives none; an empty name counts as the default.
bool PlatInterpreterIsDefault(const char* name);
// The standard input and output of the next child program: open handles,
// -1 to keep the program's own, kChildNul (output only) for the null
// device. Taken by the next PlatRunProgram and then forgotten.
inline constexpr int kChildNul = -2;
void PlatSetChildHandles(int input, int output);
