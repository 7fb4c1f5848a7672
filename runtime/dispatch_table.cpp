#include "runtime/commands.h"
#include "runtime/interpreter.h"

// An opcode without a command (only a damaged file holds one) and the end
// record behind the last command end the program.
static void CmdNoCommand() { EndProgram(0); }

// The loader's own opcodes must be free of keywords.
static constexpr bool KeywordHasOpcodeBetween(int first, int last) {
#define KEYWORD_RUN(text, Name, op, form, count, sig) \
  if ((op) >= first && (op) <= last) return true;
#define KEYWORD_NORUN KEYWORD_RUN
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  return false;
}
static_assert(!KeywordHasOpcodeBetween(kFirstRunOpcode, kLastRunOpcode));

static constexpr DispatchTable MakeDispatchTable() {
  DispatchTable t{};
  for (CommandHandler& h : t.at) h = &CmdNoCommand;
#define KEYWORD_RUN(text, Name, op, form, count, sig) t.at[op] = &Cmd##Name;
#define KEYWORD_NORUN(text, Name, op, form, count, sig)
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  t.at[kRunSetVarEntries] = &CmdSetVarEntries;
  t.at[kRunAppendEntries] = &CmdAppendEntries;
  t.at[kRunJoinEntries] = &CmdJoinEntries;
  t.at[kRunLengthEntries] = &CmdLengthEntries;
  t.at[kRunCompareEntries] = &CmdCompareEntries;
  t.at[kRunCompareSmall] = &CmdCompareSmall;
  return t;
}

constinit const DispatchTable kDispatch = MakeDispatchTable();
