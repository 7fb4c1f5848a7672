// The error listing (QELVIN.ERR unless named otherwise): created fresh, open
// for the whole run, written with the host's line ends.
#pragma once
#include "common/byte_text.h"

#include "compiler/compiler_state.h"


// Creates the listing; returns the DOS error code (0 on success).
int ListingCreate(CompilerState& s);
void ListingWriteLine(CompilerState& s, const ByteText& line);
// Hands everything written so far to the file. False when a write failed.
bool ListingFlush(CompilerState& s);
// Flushes and closes. False when anything could not be written.
bool ListingClose(CompilerState& s);
// Closes and deletes a listing that is still open: the run ends unfinished.
void ListingDiscard(CompilerState& s);
