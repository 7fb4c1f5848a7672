// ReadStatement: the next statement of the source, cut into its command word
// (Tokens[0]) and up to 15 operand tokens.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

void ReadStatement(CompilerState& s);

// Upper case as the compiler makes it: a to z only.
ByteText UpperAscii(const ByteText& text);
