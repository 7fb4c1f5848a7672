// Environment blocks: a run of NUL-ended NAME=value strings closed by an
// empty string. The runtime changes two of them: the master block, which
// outlives the program, and its own block, which its children inherit.
#pragma once
#include <stdint.h>

#include "common/text.h"

// The place of a block; bytes == nullptr means that no block was found.
struct EnvironmentBlock {
  uint8_t* bytes;
  uint16_t size;  // bytes in the block, a multiple of 16
};

EnvironmentBlock FindMasterEnvironment();
// The own block, for reading or changing it. Every change of it comes
// through here, so the first call takes COMSPEC as it stood at start.
EnvironmentBlock FindOwnEnvironment();

// COMSPEC as the own block held it at start, cut to 79 characters. Taken
// when first needed rather than at start-up, since building the block is
// most of what a start costs; nothing has changed the block before then.
const Text* StartComspec();

// Sets, replaces or removes (empty value) one variable in the bytes of a
// block. The name is upper-cased in code page 437 and gets a '=' unless it
// already ends in one; a replaced string moves to the end of the list and
// everything behind the new end of the list is cleared to zero.
// False when there is no block, the name is empty, the block has no room
// (it is then unchanged), the block holds no closing empty string, or the
// name or value holds a zero byte, which would break the block apart.
bool SetEnvironmentString(uint8_t* block, uint32_t size, const Text* name, const Text* value);
bool SetEnvironmentString(EnvironmentBlock block, const Text* name, const Text* value);
