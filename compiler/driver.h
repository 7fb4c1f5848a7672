// What both faces of the compiler share: the two passes, the
// undeclared-variable check, the map, the model search and the end of a
// compile, and the exit codes. The name rules and file checks they use are
// in file_names.h, below the phases.
#pragma once
#include "common/byte_text.h"
#include "common/record_array.h"

#include "compiler/compiler_state.h"
#include "compiler/file_names.h"

inline constexpr const char* kBanner = "Varnel Ver 1.4b";
inline constexpr const char* kNoticeLine1 =
    "Varnel Ver 1.4b: batch programs compiled into stand-alone executables.";
inline constexpr const char* kNoticeLine2 =
    "Every compiled program carries its own runtime and needs no other file.";

// Exit codes: the executable was written (or the user left with Esc at the
// output question); the source has errors; the run was refused or could not
// be done (parameters, files, the model, table space); Ctrl-C or Ctrl-Break
// at a question, or the end of scripted input.
enum ExitCode : int {
  kExitBuilt = 0,
  kExitSourceErrors = 1,
  kExitRefused = 2,
  kExitInterrupted = 255,
};

// Refuses, with an error on the screen and in the listing, a program
// whose variable or command area would be over the format's limit.
void CheckAreaSizes(CompilerState& s);

// The exit code of a run that got as far as the end of its passes.
int EndCode(const CompilerState& s);

// Removes what a run that ends unfinished has created: the listing while it
// is still open, the temporary executable.
void AbandonRun(CompilerState& s);

// Ends the run when memory for a table entry cannot be obtained: writes
// "Unable to allocate Variable heap space." or the Command form, depending
// on the table being grown, removes what the watched run has created, and
// ends with exit code 2. Installed by main as the new-handler.
void TableSpaceExhausted();
void WatchForTableSpace(CompilerState* s);

// Finds the runtime model: the file named by --model as it is, otherwise
// ModelPath through LocateProgram (ModelPath then holds the name it was
// found under). False when it is not found.
bool LocateModel(CompilerState& s);

// The end of a compile without errors: the statement count line, then
// (FinishBuild, once the model is found) the executable, the summary lines
// and the notice, and the listing closed. False when the executable could
// not be built (the reason is reported).
void StatementCountLine(CompilerState& s);
bool FinishBuild(CompilerState& s);

// Closes the listing; a listing that could not be written whole fails the
// run.
void CloseListing(CompilerState& s);

// The passes over an opened source, from the preparation of pass 1 to the
// map (steps shared by the driver and the tests of the phases).
void CompileSource(CompilerState& s);
