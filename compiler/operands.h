// The compile forms: one statement's tokens become a command (or, for
// VARIABLE, a declaration) through the symbol tables; pass 2 fills the label
// operands that pass 1 left at 0.
#pragma once
#include "common/byte_text.h"

#include "common/keyword_table.h"
#include "compiler/compiler_state.h"

// Pass 1: compiles the statement in Tokens by the entry's compile form.
void CompileStatement(CompilerState& s, const KeywordEntry* entry);
// Pass 2: resolves the label operands of a command that are still 0.
void ResolveLabels(CompilerState& s, size_t command);
// After pass 1: the HALT that ends every program, and the command area's
// spare bytes.
void CompileFinalHalt(CompilerState& s);
// The VarId of the literal with this text: the one already made, or a new
// one counted into the variable area (0 when no VarId is left).
int16_t LiteralOperand(CompilerState& s, const ByteText& text);
// Declares a variable as VARIABLE name maxlen initial would.
void DeclareFromTokens(CompilerState& s);
