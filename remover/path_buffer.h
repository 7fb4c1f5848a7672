// Growable texts and a growable stack of directory paths for the walk of a
// drive. A path has no length limit of its own: a tree may be as deep and
// as wide as the file system allows, limited only by memory.
#pragma once
#include <stddef.h>

// A NUL-ended text in one block that grows as needed.
struct PathText {
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

// Empties the text, keeping its block. False when memory ran out.
bool PathClear(PathText* t);
// Appends n bytes. False when memory ran out (the text is then unchanged).
bool PathAppend(PathText* t, const char* s, size_t n);
bool PathAppendC(PathText* t, const char* s);
void PathRelease(PathText* t);

// The directory stack: paths back to back in one block, each followed by
// its length, so the top can be found from the end.
struct PathStack {
  char* data = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  size_t count = 0;
};

// Pushes the text a followed by the NUL-ended texts b and c (either may be
// null). False when memory ran out (the stack is then unchanged).
bool StackPush(PathStack* s, const char* a, size_t aLength, const char* b, const char* c);
// Takes the top path off into `out`. False when the stack is empty or
// memory ran out.
bool StackPop(PathStack* s, PathText* out);
void StackRelease(PathStack* s);
