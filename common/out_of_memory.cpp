/*
 * Ends the program when memory runs out, giving the installed handler its turn before the message
 * and exit code.
 */
#include "common/out_of_memory.h"

#include <stdlib.h>

#include "platform/platform.h"

static OutOfMemoryHandler g_handler = nullptr;

void SetOutOfMemoryHandler(OutOfMemoryHandler handler) { g_handler = handler; }

void OutOfMemory() {
  if (g_handler != nullptr) g_handler();
  PlatConsoleWriteC("Out of memory.\r\n", PlatStartAttribute());
  PlatExit(2);
}

void* AllocateOrEnd(size_t bytes) {
  void* p = malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) OutOfMemory();
  return p;
}

void* ReallocateOrEnd(void* block, size_t bytes) {
  // Size 0 could free the block and return null, which would pass for exhausted memory.
  void* p = realloc(block, bytes == 0 ? 1 : bytes);
  if (p == nullptr) OutOfMemory();
  return p;
}
