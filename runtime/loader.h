// Start-up: the screen attributes, COMSPEC, the own file, the appended
// program, the parameters, and the hand-over to the interpreter.
#pragma once
#include <stdint.h>

// Everything before the first command: the program is loaded and decoded
// and the cursor stands at its first record.
void LoadRuntime(int argc, char** argv);
// Stores command-line argument `a` (the empty text past the last one) into
// parameter variable `n`.
void StoreArgument(int16_t n, int a);
// LoadRuntime, then the interpreter.
[[noreturn]] void StartRuntime(int argc, char** argv);
