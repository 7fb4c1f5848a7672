// Batch files compiled by dravok, each with the files it starts with, the
// parameters it is given and what COMMAND.COM gives for it: the output,
// the ERRORLEVEL it leaves (the compiled program's exit code) and the files
// it leaves.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct BatchCase {
  const char* group;  // the construct
  const char* name;
  std::vector<std::string> lines;  // CASE.BAT, each line ended by CR LF
  std::vector<std::string> args;
  // Files to start with (name, bytes).
  std::vector<std::pair<std::string, std::string>> files;
  // Varnel programs compiled beside it first (name, lines), such as a
  // program that ends with a given exit code.
  std::vector<std::pair<std::string, std::vector<std::string>>> programs;
  std::string input;   // keys typed
  std::string output;  // CR LF written as LF
  int errorLevel;
  std::vector<std::pair<std::string, std::string>> after;  // files left
  // Where the batch file comes from, when it is a trimmed real-world one.
  const char* origin;
  // Where DOSBox's shell is not DOS 5 ("" when it is): the batch file is
  // then not run by it, and when the compiled program hands a line to it
  // (`program`), the program is not run there either.
  struct DosBoxNote {
    const char* shell = "";
    const char* program = "";
  } dosbox = {};
};

const std::vector<BatchCase>& BatchCases();

#include <ostream>
inline void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.group << " " << c.name; }
