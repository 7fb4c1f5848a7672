// The command handlers, one for every keyword that runs, named Cmd<Name>
// after the keyword list. The dispatch table is made from the same list.
#pragma once
#include <stdint.h>

#define KEYWORD_RUN(text, Name, op, form, count, sig) void Cmd##Name();
#define KEYWORD_NORUN(text, Name, op, form, count, sig)
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN

using CommandHandler = void (*)();
// Indexed by opcode; an opcode without a command ends the program.
struct DispatchTable {
  CommandHandler at[256];
};
extern const DispatchTable kDispatch;

// True when the character (either case) is the letter of an existing drive.
bool DriveExists(uint8_t c);
