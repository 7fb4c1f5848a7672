// The command interpreter built into the program on the host: where DOS
// would start COMMAND.COM with "/C" and a line, and the interpreter named
// for that is the host's default shell, the program carries the line out
// itself with the meaning COMMAND.COM gives it: its own commands, batch
// files, redirection and pipes, and programs found by DOS's search. The
// DOS model has no such code: there COMMAND.COM does the work.
#pragma once
#include <stdint.h>

#include "common/text.h"

// Whether the word (any case) names one of the interpreter's own commands.
bool ShellIsCommandName(const Text* word);

// Carries out one command line as "COMMAND /C line" does and returns the
// return code word it ends with, which is 0 as COMMAND.COM's is whatever
// the line ran (the ERRORLEVEL of a program inside it serves IF ERRORLEVEL
// in a batch file, and ends there). The program's folder and drive stay
// as the line left them; the environment changes of SET, PATH and PROMPT
// end with it.
// `missing`, when given, is the line's command word as the caller has
// already looked for it along the whole search list and found nowhere: it
// is not looked for again (each folder is read once for it).
uint16_t ShellRunLine(const Text* line, const Text* missing = nullptr);
