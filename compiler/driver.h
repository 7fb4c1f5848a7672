// The compiler's run: parameters and prompts, the overwrite check, the error
// listing, the two passes, the undeclared-variable check, the map, and the
// building of the executable or the failed end.
#pragma once
#include <string>
#include <vector>

#include "compiler/compiler_state.h"

inline constexpr const char* kBanner = "Varnel Ver 1.4b";
inline constexpr const char* kNoticeLine1 =
    "Varnel Ver 1.4b: batch programs compiled into stand-alone executables.";
inline constexpr const char* kNoticeLine2 =
    "Every compiled program carries its own runtime and needs no other file.";

// The whole run with the program's parameters (argv[1] on). Returns the exit
// code, which is 0 on every path.
int RunCompiler(CompilerState& s, const std::vector<std::string>& args);

// The passes over an opened source, from the preparation of pass 1 to the
// map (steps shared by the driver and the tests of the phases).
void CompileSource(CompilerState& s);

// Name rules. Only the last component of a name (after the last '\', '/' or
// ':') is searched for its '.', so a directory with a '.' in its name does
// not take the extension's place.
bool HasExtension(const std::string& name);
std::string CutAtExtension(const std::string& name);    // before the first '.'
std::string UpToExtension(const std::string& name);     // up to and with the first '.'
