// The Unix face of the compiler (started as "dravok"): options instead of
// questions, no screen, diagnostics on standard error in the form editors
// read, a summary line on standard output, and the listing only when asked.
#pragma once
#include "common/byte_text.h"
#include "common/record_array.h"

#include "compiler/compiler_state.h"

// Whether the program was started under the Unix face's name: the last
// component of argv[0] is "dravok".
bool IsUnixFaceName(const ByteText& argv0);

// The whole run. Returns the exit code (0, 1 or 2).
int RunUnixCompiler(CompilerState& s, const RecordArray<ByteText>& args);

// The diagnostics of a run as written to standard error, as gcc writes
// its own: in the order of line and column (reports of the source as a
// whole last), each once, as "SOURCE:LINE:COLUMN: error: TEXT" or
// "...: warning: TEXT", then the line as written after a gutter with its
// number ("   12 | ") and a caret line under the column ("      |   ^~~");
// with colour when asked. Texts are code page 437 inside and written as
// UTF-8; the source lines are UTF-8 already.
ByteText FormatDiagnostics(const ByteText& source, const RecordArray<Diagnostic>& diagnostics,
                              bool colour);
