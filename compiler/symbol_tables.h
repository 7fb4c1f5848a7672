// The variable, literal and command tables. Entries stay in the order they
// were added; hash indexes beside them give the first entry of a name or
// text without walking the tables.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"

// Lookups: the VarId or command number of the first matching entry, or 0.
int16_t FindLiteral(const CompilerState& s, const ByteText& text);
int16_t FindVariable(const CompilerState& s, const ByteText& name);
int16_t FindLabel(const CompilerState& s, const ByteText& name);

// New entries. Each returns the new VarId, or 0 when the table space is
// exhausted (the message has been written and the run is marked aborted).
int16_t NewLiteral(CompilerState& s, const ByteText& text);
// A placeholder first used by operand token `token` of the statement.
int16_t NewPlaceholder(CompilerState& s, const ByteText& name, int token);

// A name is declared once: an entry a VARIABLE made (whatever its maximum
// length) gives kDuplicate; a placeholder made by a use is completed.
enum DeclareResult { kDeclared, kDuplicate, kNoRoom };
DeclareResult DeclareVariable(CompilerState& s, int16_t id, const ByteText& name,
                              uint8_t maxLength, const ByteText& initial);

// Appends a command with the 8 slots of OperandIds. False when no command
// number is left (the run is then aborted).
bool AddCommand(CompilerState& s, uint8_t opcode, uint8_t operandCount, const ByteText& label);

// "Variable" or "Command": the table whose entry is being made, for the
// message of TableSpaceExhausted (driver.h).
const char* TableBeingGrown();

// True while a new named variable and a new literal can both still get a
// VarId without the two ranges meeting.
bool IdsLeft(const CompilerState& s);
