// Running compiled programs in tests: compile a source with DRAVOK.EXE or
// take bytes from the ProgramBuilder, run the result in stream mode with
// the platform's test hooks, and read back its output, exit code, screen
// and sound log.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/runtime/program_builder.h"
#include "tests/support/compile.h"
#include "tests/support/process.h"

struct RunInput {
  std::vector<std::string> args;
  std::string keys;  // standard input bytes
  std::map<std::string, std::string> env;
};

struct RunOutput {
  std::string out;
  std::string err;
  int exitCode = -1;
  std::string screen;  // the screen dump
  std::string sound;   // the sound log
  std::string compileListing;  // QELVIN.ERR when the compile failed
};

std::string ModelBytes();

// Compiles the source as PROG.VRL in dir; returns the executable's path,
// or "" with the listing in *listing when no executable was made.
std::string CompileSource(const TempDir& dir, const std::string& source, std::string* listing);

RunOutput RunExecutable(const TempDir& dir, const std::string& exe, const RunInput& in);
RunOutput RunSource(const std::string& source, const RunInput& in = {});
RunOutput RunBuilt(const ProgramBuilder& program, const RunInput& in = {});

// Screen dump access: row r (from 1) as text, and the attribute of a cell.
std::string ScreenRow(const std::string& dump, int row);
int ScreenAttr(const std::string& dump, int row, int col);
