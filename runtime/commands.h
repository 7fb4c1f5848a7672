// The command handlers, one for every keyword that runs, named Cmd<Name>
// after the keyword list. The dispatch table is made from the same list.
#pragma once
#include <stdint.h>

#define KEYWORD_RUN(text, Name, op, form, count, sig) void Cmd##Name();
#define KEYWORD_NORUN(text, Name, op, form, count, sig)
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN

// Opcodes that no keyword has, which the loader gives the records of a few
// commands whose operands all name entries: their handlers need not look
// for operands without one. A file that holds one of them is treated as
// holding an opcode without a command.
enum RunOpcode : uint8_t {
  kRunSetVarEntries = 1,
  kRunAppendEntries = 2,  // CONCAT of two operands
  kRunJoinEntries = 3,    // CONCAT of three
  kRunLengthEntries = 4,
  kRunCompareEntries = 5,
  kRunCompareSmall = 6,   // operand 2 a literal of 0 to 255, its number in byte 1
};
inline constexpr uint8_t kFirstRunOpcode = kRunSetVarEntries;
inline constexpr uint8_t kLastRunOpcode = kRunCompareSmall;
void CmdSetVarEntries();
void CmdAppendEntries();
void CmdJoinEntries();
void CmdLengthEntries();
void CmdCompareEntries();
void CmdCompareSmall();

using CommandHandler = void (*)();
// Indexed by opcode; an opcode without a command ends the program.
struct DispatchTable {
  CommandHandler at[256];
};
extern const DispatchTable kDispatch;

// True when the character (either case) is the letter of an existing drive.
bool DriveExists(uint8_t c);
