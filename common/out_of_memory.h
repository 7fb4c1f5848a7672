// What happens when a growing table or text cannot get more memory: the
// handler the program installed runs and ends the program. Nothing that
// grows ever returns without its memory, so callers need no checks.
#pragma once
#include <stddef.h>

using OutOfMemoryHandler = void (*)();

// Installs the handler (it must not return; if it does, the program ends
// with exit code 2 all the same).
void SetOutOfMemoryHandler(OutOfMemoryHandler handler);

// Runs the handler. Without one: "Out of memory." on the console, exit code 2.
[[noreturn]] void OutOfMemory();

// malloc and realloc that never return without the memory.
void* AllocateOrEnd(size_t bytes);
void* ReallocateOrEnd(void* block, size_t bytes);
