// Any bytes as the runtime's own file: the trailer, the signature, the two
// areas and the commands, run for a bounded number of commands with no keys
// and no child programs.
#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"
#include "runtime/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr uint32_t kMaxCommands = 2000;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuietProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000000) return 0;
  RunProgramImage(data, static_cast<uint32_t>(size), kMaxCommands);
  FuzzBackHome();
  return 0;
}
