// The console's line input, the same on every platform: the platform
// gives it keys, it echoes through the console write and keeps the last
// line for the recall keys.
#pragma once
#include <stdint.h>

// One key for the editor: its character, or 0 for a key without one (the
// platform has already taken its scan code).
using LineEditorKey = uint8_t (*)();

// Reads one edited line of at most `limit` characters (0 or over 126 means
// 126) into `out`, echoed in attr, and returns its length.
int EditLine(LineEditorKey nextKey, uint8_t* out, int limit, uint8_t attr);
