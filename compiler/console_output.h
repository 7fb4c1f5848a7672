// The compiler's screen: console writes that scroll in the window, direct
// writes on the progress line, and the keys it reads. All in the attribute
// that was current when the compiler started.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

void ConWrite(CompilerState& s, const ByteText& text);
void ConWriteLine(CompilerState& s, const ByteText& text);  // text and a line end
void ConDirectWrite(CompilerState& s, int row, int col, const ByteText& text);
void ConBeep(CompilerState& s);
