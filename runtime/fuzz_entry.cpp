// Runs many programs in one process: every way a program ends comes back
// here through the platform's exit hook instead of ending the process.
#include "runtime/fuzz_entry.h"

#include <setjmp.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/platform_test.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/runtime_state.h"

namespace {

jmp_buf g_back;
volatile int g_exitCode = 0;

[[noreturn]] void BackToCaller(int code) {
  g_exitCode = code;
  longjmp(g_back, 1);
}

void FreeAreas() {
  // The platform holds every block it has given, so a refusal half-way
  // through loading leaves nothing behind either.
  PlatAreasRelease();
  memset(&g_rt, 0, sizeof g_rt);
}

char g_name[] = "ZORVIK.MDL";
char* g_argv[] = {g_name, nullptr};

}  // namespace

int RunProgramImage(const uint8_t* image, uint32_t size, uint32_t maxCommands,
                    uint32_t* commandsRun) {
  memset(&g_rt, 0, sizeof g_rt);
  PlatSetOwnFileImage(image, size);
  PlatSetChildrenBlocked(true);
  PlatSetBreakChecking(true);
  PlatSetExitHook(BackToCaller);
  g_exitCode = 0;
  if (setjmp(g_back) == 0) {
    LoadRuntime(1, g_argv);
    RunInterpreterCounted(maxCommands != 0 ? maxCommands : UINT32_MAX);
  }
  PlatSetExitHook(nullptr);
  PlatSetOwnFileImage(nullptr, 0);
  if (commandsRun != nullptr) *commandsRun = g_rt.commandsRun;
  FreeAreas();
  return g_exitCode;
}
