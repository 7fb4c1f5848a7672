// Helpers for the compiler's tests: compiling a source held in memory
// through the phases (screen captured, listing kept in memory), and running
// the real DRAVOK.EXE in a temporary directory with a stand-in model.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler_state.h"
#include "tests/support/own_text.h"
#include "tests/support/process.h"

struct PhaseRun {
  std::unique_ptr<CompilerState> state;
  std::string screen;
  std::string source;  // kept alive for the memory input
  std::string listing() const { return Std(state->listingPending); }
};

// Compiles the source (pass 1, HALT, undeclared check, pass 2, map when
// asked) without files or terminal.
std::unique_ptr<PhaseRun> CompileText(const std::string& source, bool map = false);

// The bytes the writer produces after the model for a compiled state.
std::string ProgramBytes(const CompilerState& s, uint32_t modelSize);

// A stand-in for the runtime model: a few hundred recognisable bytes behind
// an ELF magic; and one for the DOS model behind "MZ".
std::string StandInModel();
std::string StandInDosModel();


// Runs DRAVOK.EXE in `dir` with the arguments and standard input.
ProcessResult RunDravok(const TempDir& dir, const std::vector<std::string>& args,
                        const std::string& input = "", const std::string& program = "");

std::string DravokPath();
std::string Hex(const std::string& bytes);
