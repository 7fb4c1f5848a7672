// Platform services that only the host's own tools call: the compiler, the
// self-extractor and the tests. They speak of host paths and host
// executables, which a program built for another system never sees.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

// The program's own file as a host path. False when it cannot be found or
// does not fit in `size` bytes.
bool PlatOwnHostPath(char* out, size_t size);

// The host path that a DOS name stands for (resolved case-blind where it
// exists). 8 when it does not fit in `size` bytes.
int PlatHostName(const char* name, char* out, size_t size);

// Whether the first bytes of a host executable (`head`, at least its
// header) fit a file of `fileSize` bytes: false when the header places
// parts of the program past the end of the file, as in a file cut short.
// Bytes that are no host executable cannot be judged and give true.
bool PlatExecutableFits(const uint8_t* head, uint32_t headLength, uint32_t fileSize);
