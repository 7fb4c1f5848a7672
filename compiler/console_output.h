// The compiler's screen: console writes that scroll in the window, direct
// writes on the progress line, and the keys it reads. All in the attribute
// that was current when the compiler started.
#pragma once
#include <string>

#include "compiler/compiler_state.h"

void ConWrite(CompilerState& s, const std::string& text);
void ConWriteLine(CompilerState& s, const std::string& text);  // text and a line end
void ConDirectWrite(CompilerState& s, int row, int col, const std::string& text);
void ConBeep(CompilerState& s);
