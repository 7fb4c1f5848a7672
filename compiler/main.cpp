// DRAVOK: compiles a Varnel source into a stand-alone executable.
#include <cstring>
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
  // Arguments in code page 437, like every text inside: the file names are
  // written back for the host as UTF-8 when a file is opened or created.
  for (int i = 1; i <= PlatArgCount(); i++) {
    std::string text(std::strlen(PlatArg(i)), '\0');
    text.resize(static_cast<size_t>(
        PlatArgText(i, reinterpret_cast<uint8_t*>(text.data()), static_cast<int>(text.size()))));
    args.push_back(text);
  }
  static CompilerState state;
  PlatExit(RunCompiler(state, args));
}
