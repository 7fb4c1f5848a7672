// Switches for fuzz targets and tests that run many programs in one
// process. Only the test build of the platform (varnel_platform_test) has
// them; the programs themselves never call these, and no shipped program
// contains them.
#pragma once
#include <stdint.h>

#include "platform/platform.h"

// While a hook is set, PlatExit (and so every way a program ends) does its
// flush and restore and then calls the hook instead of ending the process.
// The hook must not return (it jumps back to the fuzz target).
void PlatSetExitHook(void (*hook)(int code));
// Makes PlatOpenOwnFile give a file that holds these bytes instead of the
// program's own file; nullptr gives the own file again.
void PlatSetOwnFileImage(const uint8_t* bytes, uint32_t size);
// While on, PlatRunProgram starts nothing and fails with 5 (access denied).
void PlatSetChildrenBlocked(bool on);
// Gives back the blocks of the areas, so that the next program starts
// without them.
void PlatAreasRelease();
