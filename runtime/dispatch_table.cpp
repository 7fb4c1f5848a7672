#include "runtime/commands.h"

static constexpr DispatchTable MakeDispatchTable() {
  DispatchTable t{};
#define KEYWORD_RUN(text, Name, op, form, count, sig) t.at[op] = &Cmd##Name;
#define KEYWORD_NORUN(text, Name, op, form, count, sig)
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  return t;
}

constinit const DispatchTable kDispatch = MakeDispatchTable();
