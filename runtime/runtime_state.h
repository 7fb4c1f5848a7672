// The one state record of a running program: its two areas, the
// interpreter's cursor and current command, the screen attributes and the
// settings taken at start-up.
#pragma once
#include <stdint.h>

#include "common/program_format.h"
#include "common/text.h"

// An empty slot of the VarId index.
inline constexpr uint16_t kNoEntry = 0xFFFF;

struct RuntimeState {
  // The areas lie in the platform's blocks (kAreaVariables and so on) and
  // are reached by their offsets; the state holds what describes them.

  // VariableArea: entries of VarId (2), maximum length (1), current length
  // (1) and maximum-length bytes of characters, back to back.
  int16_t variableCount;  // E

  // VarId index (kAreaVarIndex), built once at load: an open-addressed
  // table of 16-bit entry offsets (kNoEntry when free), keyed by the
  // VarId's low bits. Only the first entry with a given VarId is entered,
  // so a lookup finds what a search from the first entry would find.
  uint16_t varSlotMask;  // slot count - 1 (a power of two minus one)

  // Cut marks: a bit for every 4 bytes of VariableArea. An entry takes at
  // least 4 bytes, so the bit of its offset / 4 is its own. It is set while
  // the entry's value lost characters on its way in (a store into less
  // room, a joined text over 255, an environment value over 255) or was
  // built from such a value, so that such a value is never recorded into
  // the master environment as if it were whole.
  uint8_t cutMarks[kMaxAreaSize / 32 + 1];

  // CommandArea: the command records as stored in the file, then 4 spare bytes.
  int16_t commandCount;  // N

  // Command index (kAreaCommandIndex): word n is the offset of command n
  // (1 <= n <= N); word 0 is unused.

  // Interpreter.
  uint32_t cursor;        // offset of the next record in commandArea
  int16_t currentNumber;  // number of the record at the cursor
  uint8_t opcode;                          // CurrentCommand
  int16_t operands[kMaxOperands + 1];      // slots 1 to 8; [0] unused
  // A fuzz run ends the program after this many commands; 0: no limit.
  uint32_t commandLimit;
  uint32_t commandsRun;  // commands fetched so far

  // Screen attributes.
  uint8_t currentAttr;
  uint8_t savedAttr;

  // COMSPEC as read at start-up, at most 79 characters.
  Text comspec;
};

extern RuntimeState g_rt;
