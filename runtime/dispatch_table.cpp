#include "runtime/commands.h"
#include "runtime/interpreter.h"

// An opcode without a command (only a damaged file holds one) and the end
// record behind the last command end the program.
static void CmdNoCommand() { EndProgram(0); }

static constexpr DispatchTable MakeDispatchTable() {
  DispatchTable t{};
  for (CommandHandler& h : t.at) h = &CmdNoCommand;
#define KEYWORD_RUN(text, Name, op, form, count, sig) t.at[op] = &Cmd##Name;
#define KEYWORD_NORUN(text, Name, op, form, count, sig)
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  return t;
}

constinit const DispatchTable kDispatch = MakeDispatchTable();
