// Files a compile writes under a name of their own beside the file they
// become, renamed into place when whole: the executable and the listing.
#pragma once
#include "common/byte_text.h"

// Creates the file beside `target` that is written before it is renamed
// into place: the target's base with "." and `mark` ("~V", "~") and digits
// that fill the extension's three characters ("~V0" to "~V9", "~00" to
// "~99"), the first that can be created new, so that compiles to one
// target at once each write a file of their own and the last rename wins.
// A run removes its own on every way out, so when all exist they are
// leftovers of runs that were killed outright: the first that can be
// deleted is taken again, and a leftover never blocks a compile. The name
// is registered for deletion before the file exists, so that no signal
// can come between its creation and its registration and leave it behind.
// Returns 0 or the DOS error of the last attempt.
int CreateTemporary(const ByteText& target, const char* mark, bool executable, ByteText& name,
                    int& handle);
