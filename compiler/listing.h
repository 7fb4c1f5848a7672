// The error listing QELVIN.ERR: created fresh in the current directory, open
// for the whole run, written with the host's line ends.
#pragma once
#include <string>

#include "compiler/compiler_state.h"

inline constexpr const char* kListingName = "QELVIN.ERR";

// Creates the listing; returns the DOS error code (0 on success).
int ListingCreate(CompilerState& s);
void ListingWriteLine(CompilerState& s, const std::string& line);
// Hands everything written so far to the file. False when a write failed.
bool ListingFlush(CompilerState& s);
// Flushes and closes. False when anything could not be written.
bool ListingClose(CompilerState& s);
