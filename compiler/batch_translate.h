// A batch file compiled as it stands: each of its lines becomes the
// commands that carry it out, built straight into the compiler's tables
// (never through Varnel source text, whose literals cannot hold every
// byte), so the program is written by the same executable builder as one
// compiled from a .VRL source.
#pragma once
#include "common/byte_text.h"

#include "compiler/batch_text.h"
#include "compiler/compiler_state.h"

// Translates the batch file into the tables of `s` in place of the
// two passes; reports go through the compiler's diagnostics (the Unix face
// gets warnings at their lines). A file that holds binary data is refused
// with an error and nothing is translated. When `vrl` is given it receives
// the program as Varnel source, with a comment at each line that the
// source form cannot say exactly.
void TranslateBatch(CompilerState& s, BatchText& text, ByteText* vrl = nullptr);
// The same for a batch file's bytes.
void TranslateBatch(CompilerState& s, const ByteText& bytes, ByteText* vrl = nullptr);
