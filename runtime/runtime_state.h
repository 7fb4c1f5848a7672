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
  // VariableArea: entries of VarId (2), maximum length (1), current length
  // (1) and maximum-length bytes of characters, back to back.
  uint8_t* variableArea;
  uint32_t variableAreaSize;
  int16_t variableCount;  // E

  // VarId index, built once at load: an open-addressed table of entry
  // offsets into variableArea (kNoEntry when free), keyed by the VarId's
  // low bits. Only the first entry with a given VarId is entered, so a
  // lookup finds what a search from the first entry would find.
  uint16_t* varSlots;
  uint16_t varSlotMask;  // slot count - 1 (a power of two minus one)

  // CommandArea: the command records as stored in the file, then 4 spare bytes.
  uint8_t* commandArea;
  uint32_t commandAreaSize;
  int16_t commandCount;  // N

  // Command index: commandOffsets[n] is the offset of command n in
  // commandArea (1 <= n <= N); [N + 1] is the offset after the last record.
  uint16_t* commandOffsets;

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
