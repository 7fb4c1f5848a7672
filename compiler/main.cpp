// DRAVOK: compiles a Varnel source into a stand-alone executable.
#include <new>
#include <string>
#include <vector>

#include "compiler/compiler_state.h"
#include "compiler/driver.h"
#include "compiler/symbol_tables.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  PlatStart(argc, argv);
  std::set_new_handler(TableSpaceExhausted);
  std::vector<std::string> args;
  for (int i = 1; i <= PlatArgCount(); i++) args.emplace_back(PlatArg(i));
  static CompilerState state;
  WatchForTableSpace(&state);
  PlatExit(RunCompiler(state, args));
}
