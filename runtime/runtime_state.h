// The one state record of a running program: its two areas, the
// interpreter's cursor and current command, the screen attributes and the
// settings taken at start-up.
#pragma once
#include <stdint.h>

#include "common/program_format.h"
#include "common/text.h"

// No entry: what a lookup of a VarId that the program does not hold gives.
inline constexpr uint16_t kNoEntry = 0xFFFF;

struct RuntimeState {
  // The areas lie in the platform's blocks (kAreaVariables and so on) and
  // are reached by their offsets; the state holds what describes them.

  // VariableArea: entries of VarId (2), maximum length (1), current length
  // (1) and maximum-length bytes of characters, back to back.
  int16_t variableCount;  // E

  // VarId index (kAreaVarIndex), built once at load: an open-addressed
  // table of 16-bit entry offsets, each plus one (0 when free), keyed by
  // the VarId's low bits. Only the first entry with a given VarId is entered,
  // so a lookup finds what a search from the first entry would find.
  uint16_t varSlotMask;  // slot count - 1 (a power of two minus one)

  // Whether a store has changed a literal's value since the start. Until
  // one does, the number that the loader read from a literal still holds
  // (see kRunCompareSmall).
  bool literalStored;

  // Whether any cut mark (cutMarks below) has been set since the start.
  // While none has, every mark is clear, and the commands need not look at
  // them.
  bool cutSeen;

  // CommandArea: the command records as read from the file, then room for
  // the end record. The loader decodes every record in place, keeping its
  // size and its opcode and count bytes (see DecodeCommands in loader.cpp):
  //   byte 0    a bit for each operand slot 1 to 8 whose word is no entry
  //             offset: a VarId that names no entry (0 among them) or a slot
  //             beyond the record's operand count;
  //   byte 1    0, or for kRunCompareSmall the number of operand 2;
  //   byte 2, 3 the opcode and the operand count; the opcode is one of the
  //             loader's own (RunOpcode in commands.h) for the commands
  //             that have a handler for operands that all name entries;
  //   words     for each slot, the offset in VariableArea of the entry its
  //             VarId names (the VarId itself where byte 0 says so), or for
  //             a label slot the offset of the record a jump there runs
  //             next: the label's own LABEL and those right after it are
  //             passed over.
  // Behind the last record lies an end record (opcode 0, no operands), so a
  // program whose last record is no HALT ends there.
  int16_t commandCount;  // N

  // Command index (kAreaCommandIndex), used while loading: word n is the
  // offset of command n (1 <= n <= N); word 0 is unused.

  // Interpreter.
  uint32_t cursor;   // offset of the next record to run
  uint32_t current;  // offset of the record being carried out
  uint32_t commandsRun;  // counted by RunInterpreterCounted only
  uint32_t jumps;        // jumps made, for the break polls (JumpToSlot)

  // Screen attributes.
  uint8_t currentAttr;
  uint8_t savedAttr;

  // The command-line argument that SHIFT brings into the last parameter
  // variable next: the ones past it are held back from the start.
  int16_t nextArgument;

  // Whether comspec below has been taken.
  bool comspecTaken;

  // The large members last, so that the small ones above, which every
  // program's start and loop use, share the record's first bytes (and one
  // page) while these are touched only when a program uses them.

  // COMSPEC as the program's own environment held it at start, at most 79
  // characters; taken from the block when it is first needed (see
  // StartComspec), which is before anything can change the block.
  Text comspec;

  // Cut marks: a bit for every 4 bytes of VariableArea. An entry takes at
  // least 4 bytes, so the bit of its offset / 4 is its own. It is set while
  // the entry's value lost characters on its way in (a store into less
  // room, a joined text over 255, an environment value over 255) or was
  // built from such a value, so that such a value is never recorded into
  // the master environment as if it were whole.
  uint8_t cutMarks[kMaxAreaSize / 32 + 1];
};

extern RuntimeState g_rt;
