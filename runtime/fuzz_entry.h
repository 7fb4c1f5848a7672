// A library entry point for fuzz targets: loads a program from memory and
// runs it for a bounded number of commands without ending the process.
#pragma once
#include <stdint.h>

// Runs `image` as the runtime's own file (the model's bytes, if any, then
// the appended program and its trailer) with no parameters and no child
// programs, for at most `maxCommands` commands (0: no limit), and returns
// the exit code the program ended with; *commandsRun (when given) gets
// the number of commands started, 0 when the loader refused the file.
// Every area the run allocated is given back. Standard input should hold no keys: the first key read then
// ends the program as the end of scripted input does.
int RunProgramImage(const uint8_t* image, uint32_t size, uint32_t maxCommands,
                    uint32_t* commandsRun = nullptr);
