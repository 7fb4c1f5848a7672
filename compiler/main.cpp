// DRAVOK: compiles a Varnel source into a stand-alone executable. Started as
// "dravok" it is the Unix face; under any other name (DRAVOK.EXE, DRAVOK)
// the DOS face.
#include "common/byte_text.h"
#include "common/out_of_memory.h"
#include "common/record_array.h"
#include "compiler/compiler_state.h"
#include "compiler/dos_face.h"
#include "compiler/driver.h"
#include "platform/platform.h"
#include "platform/platform_host.h"
#ifndef VARNEL_DOS
#include "compiler/unix_face.h"
#endif

int main(int argc, char** argv) {
  SetOutOfMemoryHandler(TableSpaceExhausted);
  RecordArray<ByteText> args;
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
#ifdef VARNEL_DOS
  // DOS has the DOS face alone.
  constexpr bool unixFace = false;
#else
  bool unixFace = IsUnixFaceName(argc > 0 ? argv[0] : "");
#endif
  if (unixFace || WantsOnlyInformation(args))
    PlatStartPlain(argc, argv);
  else
    PlatStart(argc, argv);
  PlatKeepParameterBytesInNames();
  // The state lives until the program ends: PlatExit never returns, so it
  // is made in static room and never destroyed.
  alignas(CompilerState) static unsigned char room[sizeof(CompilerState)];
  CompilerState& state = *new (room, RecordPlace{}) CompilerState();
  WatchForTableSpace(&state);
#ifdef VARNEL_DOS
  PlatExit(RunCompiler(state, args));
#else
  PlatExit(unixFace ? RunUnixCompiler(state, args) : RunCompiler(state, args));
#endif
}
