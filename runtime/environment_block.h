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
EnvironmentBlock FindOwnEnvironment();

// Sets, replaces or removes (empty value) one variable in the bytes of a
// block. The name is upper-cased in code page 437 and gets a '=' unless it
// already ends in one; a replaced string moves to the end of the list and
// everything behind the new end of the list is cleared to zero.
// False when there is no block, the name is empty, the block has no room
// (it is then unchanged), the block holds no closing empty string, or the
// name or value holds a zero byte, which would break the block apart.
bool SetEnvironmentString(uint8_t* block, uint32_t size, const Text* name, const Text* value);
bool SetEnvironmentString(EnvironmentBlock block, const Text* name, const Text* value);
