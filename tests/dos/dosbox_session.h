// Test support for the DOS model: DOS executables made from sources, and
// short runs of headless DOSBox on a temporary folder mounted as C:.
#pragma once
#include <string>
#include <vector>

#include "tests/support/process.h"

// The emulator the DOS tests run in: Debian's DOSBox, or DOSBox-X under
// node (npm's `emulators` package) when VARNEL_DOS_EMULATOR=dosbox-x. Each
// test runs in both, so that what one emulator's shell or BIOS does is not
// taken for what DOS does.
enum class DosEmulator { kDosBox, kDosBoxX };
DosEmulator CurrentDosEmulator();

// Why the DOS tests cannot run here ("" when they can): no dosbox on the
// PATH, no node or emulators package for DOSBox-X, or no ZORVIK16.MDL in
// the build. With VARNEL_REQUIRE_DOSBOX_X set, a missing DOSBox-X is also
// a test failure.
std::string DosTestsUnavailable();

// Whether DRAVOK.EXE builds DOS executables itself (--target=dos).
bool CompilerTargetsDos();
// Compiles NAME.VRL from the lines (each ended by CR LF) in the folder and
// leaves the DOS executable NAME.EXE there (built by DRAVOK.EXE
// --target=dos where it can, otherwise by DosExecutableFrom); returns the
// host path of the Linux executable (NAME.ELF beside it), or "" and a test
// failure when the compile fails.
std::string CompileForDos(const TempDir& dir, const std::string& name,
                          const std::vector<std::string>& lines);
// The DOS executable for the same program as a Linux executable of the
// Linux model: the DOS model, the bytes after the Linux model, and the
// trailer that points behind the DOS model.
std::string DosExecutableFrom(const std::string& linuxExe);

// Runs the DOS commands as one batch file in DOSBox with the folder as
// drive C: (and C:\ current), or as the drive named; DOSBox is killed after
// `timeoutSeconds`.
ProcessResult RunDosBox(const TempDir& dir, const std::vector<std::string>& commands,
                        int timeoutSeconds = 60, const std::string& drive = "c");

// The commands that record the ERRORLEVEL left by the command before them
// in the file `name` of drive C: (a decimal number and CR LF).
std::string RecordErrorLevel(const std::string& name);
// The number recorded there; -1 when the file is missing.
int RecordedErrorLevel(const TempDir& dir, const std::string& name);

// DOS text as the host writes it: CR LF as LF, code page 437 as UTF-8.
std::string DosTextToHost(const std::string& dos);
// A DOS screen dump in the host's form: CR LF as LF, every other byte as
// the UTF-8 of its glyph (the control codes as the PC's pictures).
std::string DosScreenDumpToHost(const std::string& dos);
// DOSBox's ECHO drops the blanks at the end of its text, which DOS 5
// keeps: the text with each line's end blanks (and CR) dropped, for lines
// compared without them.
std::string WithoutEndBlanks(const std::string& s);
// A host-relative name ("SUB/A.TXT") as DOS writes it ("SUB\A.TXT").
std::string DosName(const std::string& name);
