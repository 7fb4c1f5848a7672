// The output executable: the runtime model copied unchanged, then the
// compiled program. It is written under a temporary name in the output's
// directory and renamed into place only when every byte is written, so a
// failure never leaves a partial executable behind.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

// The tail field text stored in every compiled program.
inline constexpr const char* kTailText = "Varnel Ver 1.4b";

// Writes the compiled program (everything after the model) through the
// writer; false when the sink failed.
struct ProgramSink;
bool WriteCompiledProgram(const CompilerState& s, ProgramSink sink, uint32_t modelSize);

// Whether ModelPath names a model the run can build on (a regular file of
// the kind the target needs); `problem` says why not.
bool CheckModel(const CompilerState& s, ByteText& problem);

// Builds OutputName from the model at `modelName`. On failure `problem`
// says what failed and no output file exists.
bool BuildExecutable(CompilerState& s, const ByteText& modelName, ByteText& problem);
