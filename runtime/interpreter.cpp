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

// A jump to a number that names no command: the loader refuses files whose
// label operands lie outside 1 to N, so only a missing label slot of a
// damaged record gets here. The program ends instead of walking off the area.
[[noreturn]] static void NoSuchCommand(int16_t number) {
  RunTimeError("[", number, "] Run time error...cannot find command");
}

// Every loop jumps, so a loop that neither writes nor reads still sees a
// break: every so many jumps the platform is asked to look for one. A
// countdown keeps the jump itself to one decrement and test; the platform
// looks at the terminal only every few milliseconds.
constexpr uint32_t kJumpsBetweenPolls = 1024;
static uint32_t s_jumpsToPoll = kJumpsBetweenPolls;

void JumpTo(int16_t number) {
  if (--s_jumpsToPoll == 0) {
    s_jumpsToPoll = kJumpsBetweenPolls;
    PlatBreakPoll();
  }
  if (number == g_rt.currentNumber) return;
  if (number < 1 || number > g_rt.commandCount) NoSuchCommand(number);
  g_rt.cursor = PlatAreaGet16(kAreaCommandIndex, 2 * number);
  g_rt.currentNumber = number;
}

void Branch(bool holds) { JumpTo(Operand(holds ? 2 : 3)); }

[[noreturn]] void RunInterpreter() {
  for (;;) {
    // A damaged program whose last record is no HALT ends here instead of
    // reading past its area.
    if (g_rt.currentNumber > g_rt.commandCount) EndProgram(0);
    g_rt.commandsRun++;
    if (g_rt.commandLimit != 0 && g_rt.commandsRun > g_rt.commandLimit) EndProgram(0);
    // The loader has checked that every record lies inside the area and
    // carries at most 8 operands, and that record n has number n.
    uint32_t at = g_rt.cursor;
    g_rt.opcode = PlatAreaGet8(kAreaCommands, at + 2);
    uint8_t count = PlatAreaGet8(kAreaCommands, at + 3);
    memset(g_rt.operands, 0, sizeof g_rt.operands);
    uint32_t operand = at + kCommandEntryHeader;
    for (int slot = 1; slot <= count; slot++, operand += 2)
      g_rt.operands[slot] = static_cast<int16_t>(PlatAreaGet16(kAreaCommands, operand));
    g_rt.cursor += CommandEntryBytes(count);
    g_rt.currentNumber = static_cast<int16_t>(g_rt.currentNumber + 1);
    CommandHandler handler = kDispatch.at[g_rt.opcode];
    if (handler == nullptr) EndProgram(0);
    handler();
  }
}
