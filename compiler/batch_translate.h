// A batch file compiled as it stands: each of its lines becomes the
// commands that carry it out, built straight into the compiler's tables
// (never through Varnel source text, whose literals cannot hold every
// byte), so the program is written by the same executable builder as one
// compiled from a .VRL source.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

// Reads an open batch file to its end (at most 1 MiB); false on a read
// error or a file longer than that.
bool ReadBatchBytes(int handle, ByteText& bytes);

// Translates the batch file's bytes into the tables of `s` in place of the
// two passes; reports go through the compiler's diagnostics (the Unix face
// gets warnings at their lines). A file that holds binary data is refused
// with an error and nothing is translated. When `vrl` is given it receives
// the program as Varnel source, with a comment at each line that the
// source form cannot say exactly.
void TranslateBatch(CompilerState& s, const ByteText& bytes, ByteText* vrl = nullptr);
