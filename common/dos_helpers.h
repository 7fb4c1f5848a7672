// Helpers that the compiler and the runtime both build on the platform.
#pragma once
#include "common/text.h"

// True when the name's attributes can be read and it is neither a
// directory nor a volume label. An empty name never exists.
bool FileExists(const Text* name);

// The value of a variable in the program's own environment block: the name
// upper-cased (a to z), cut to 31 and followed by '='; the first string that
// begins with it gives the rest, at most 255 characters; empty when missing.
// Returns false when the value was longer and had to be cut.
bool GetEnvironmentString(const Text* name, Text* value);
void GetEnvironmentStringC(const char* name, Text* value);

// Finds a file: the name itself, then the directory of the program's own
// file (from behind the strings of its environment block), then every
// element of PATH. *found gets the name it was found under, or the name
// itself when it was not found.
bool LocateProgram(const Text* name, Text* found);

// The same search for the name followed by each of `count` extensions (at
// most 8), every place read once for them all. An extension wins over
// every later one wherever it lies: with ".com" first, NAME.COM in the
// last PATH folder wins over NAME.EXE in the current one. Returns the
// index of the extension found (*found: the name it was found under), or
// -1 when none was (*found: the name itself).
int LocateFirstOf(const Text* name, const char* const* extensions, int count, Text* found);

// A tone of 750 Hz for 100 milliseconds, then silence.
void Beep();
