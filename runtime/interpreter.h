// What every command implementation uses: operand access, the store rule,
// the numeric value rule, jumps, and the ends of a program.
#pragma once
#include <stdint.h>

#include "common/text.h"
#include "common/program_format.h"
#include "platform/platform.h"
#include "runtime/runtime_state.h"

// The decoded current record (see runtime_state.h): the bit of each slot
// whose word is no entry offset, the operand count, and the word of a slot.
[[gnu::always_inline]] inline uint8_t RecordNoEntryBits() { return PlatAreaGet8(kAreaCommands, g_rt.current); }
[[gnu::always_inline]] inline uint8_t RecordCount() { return PlatAreaGet8(kAreaCommands, g_rt.current + 3); }
[[gnu::always_inline]] inline uint16_t RecordWord(int slot) {
  return PlatAreaGet16(kAreaCommands, g_rt.current + kCommandEntryHeader + 2u * (slot - 1));
}
[[gnu::always_inline]] inline bool SlotHasEntry(int slot) { return (RecordNoEntryBits() & (1u << (slot - 1))) == 0; }

// The VarId of operand slot 1 to 8 of the current command (0 when the
// record has fewer). Label slots hold record offsets: read them with
// JumpToSlot.
int16_t Operand(int slot);

// The value of a VarId (0 gives the empty text). A VarId that the program
// does not hold ends it with the run-time error message.
void FetchValue(int16_t id, Text* out);
// Stores a text, cut to the entry's maximum length.
void StoreValue(int16_t id, const Text* value);
void StoreValueC(int16_t id, const char* value);
void StoreNumber(int16_t id, int32_t value);  // as a decimal text
// A store of a value that was cut before (`cut`): the entry keeps the cut
// mark, as it does after any store that had to cut the value to its room.
void StoreValueMarked(int16_t id, const Text* value, bool cut);
// Whether the VarId's value lost characters on its way in, or was built
// from one that had (VarId 0 never has).
bool ValueIsCut(int16_t id);
// The numeric value rule: the value cut to 11 characters read as a number;
// otherwise a one-character text gives its code, anything else 0.
int32_t NumericValue(int16_t id);
// The offset of a VarId's entry in VariableArea (for READSTR's direct
// store), or kNoEntry when the program holds no such VarId.
uint16_t FindEntry(int16_t id);

// Every loop jumps, so a loop that neither writes nor reads still sees a
// break: every so many jumps the platform is asked to look for one (it
// looks at the terminal only every few milliseconds). The count is one
// increment and test a jump.
inline constexpr uint32_t kJumpsBetweenPolls = 1024;

// Makes the record that label slot `slot` names the next to run. The
// loader has checked every label and put the offset of the record to run
// in its place.
inline void JumpToSlot(int slot) {
  g_rt.cursor = RecordWord(slot);
  if ((++g_rt.jumps & (kJumpsBetweenPolls - 1)) == 0) PlatBreakPoll();
}
// A branching inquiry: label slot 2 when the test holds, slot 3 otherwise.
void Branch(bool holds);

// Ends the program with an exit code (restores the terminal, writes the
// screen dump).
[[noreturn]] void EndProgram(int code);

// The exit codes that report a failure: a file refused at load (not a
// program, damaged, cut short, stripped), and a run-time error.
inline constexpr int kExitRefused = 126;
inline constexpr int kExitRunTimeError = 254;

// Ends the program with a run-time error: the opening ("[" or "[CLP%"),
// the number it names, the message and a line end, then kExitRunTimeError.
[[noreturn]] void RunTimeError(const char* opening, int32_t number, const char* message);

// Console write of a message in CurrentAttr (as the DOS-side commands
// report their failures), and the same with a line end.
void WriteText(const Text* t);
void WriteC(const char* s);
void WriteLineC(const char* s);

// The interpreter loop from the first record; never returns.
[[noreturn]] void RunInterpreter();
// The same loop ending the program (exit code 0) once `limit` commands have
// run, counting them in g_rt.commandsRun: for runs of arbitrary programs.
[[noreturn]] void RunInterpreterCounted(uint32_t limit);
