// Start-up: the screen attributes, COMSPEC, the own file, the appended
// program, the parameters, and the hand-over to the interpreter.
#pragma once

[[noreturn]] void StartRuntime(int argc, char** argv);
