// The DOS face of the compiler: DRAVOK [SourceFileName or ?]
// [OutputFileName or +M] [+M], its questions and its screen, and the
// options that begin with "--".
#pragma once
#include "common/byte_text.h"
#include "common/record_array.h"

#include "compiler/compiler_state.h"

// The usage text of --help.
extern const char* const kDosUsage;

// The whole run with the program's parameters (argv[1] on). Returns the exit
// code.
int RunCompiler(CompilerState& s, const RecordArray<ByteText>& args);

// Whether the parameters ask only for the help or the version, which need
// neither screen nor keyboard.
bool WantsOnlyInformation(const RecordArray<ByteText>& args);
