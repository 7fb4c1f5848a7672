// What every command implementation uses: operand access, the store rule,
// the numeric value rule, jumps, and the ends of a program.
#pragma once
#include <stdint.h>

#include "common/text.h"
#include "runtime/runtime_state.h"

// Operand slot 1 to 8 of the current command (0 when the record has fewer).
inline int16_t Operand(int slot) { return g_rt.operands[slot]; }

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

// Makes command n the next command to run.
void JumpTo(int16_t number);
// A branching inquiry: operand 2 when the test holds, operand 3 otherwise.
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

// The interpreter loop; never returns.
[[noreturn]] void RunInterpreter();
