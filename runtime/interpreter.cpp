// The interpreter loop, jumps, the ends of a program and the console
// writes that the commands use for their messages.
#include "runtime/interpreter.h"

#include <string.h>

#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/runtime_state.h"

RuntimeState g_rt;

void WriteText(const Text* t) { PlatConsoleWrite(t->ch, t->len, g_rt.currentAttr); }
void WriteC(const char* s) { PlatConsoleWriteC(s, g_rt.currentAttr); }
void WriteLineC(const char* s) {
  WriteC(s);
  WriteC("\r\n");
}

[[noreturn]] void EndProgram(int code) { PlatExit(code & 0xFF); }

[[noreturn]] void RunTimeError(const char* opening, int32_t number, const char* message) {
  Text t;
  TextSetC(&t, opening);
  TextAppendInt(&t, number);
  TextAppendC(&t, message);
  WriteText(&t);
  WriteC("\r\n");
  EndProgram(kExitRunTimeError);
}

void Branch(bool holds) { JumpToSlot(holds ? 2 : 3); }

// One command: the record at the cursor becomes the current one and the
// cursor moves past it before the handler runs, so that a jump replaces
// the cursor. The loader has checked every record and ended the area with
// the end record, whose opcode has no command.
static inline void RunOne() {
  uint32_t at = g_rt.cursor;
  g_rt.current = at;
  uint8_t opcode = PlatAreaGet8(kAreaCommands, at + 2);
  g_rt.cursor = at + CommandEntryBytes(PlatAreaGet8(kAreaCommands, at + 3));
  kDispatch.at[opcode]();
}

[[noreturn]] void RunInterpreter() {
  for (;;) RunOne();
}

[[noreturn]] void RunInterpreterCounted(uint32_t limit) {
  for (;;) {
    if (++g_rt.commandsRun > limit) EndProgram(0);
    RunOne();
  }
}
