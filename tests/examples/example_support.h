// Helpers for running the bundled programs: a scratch folder holding
// copies of them, scripted runs in stream mode, and the screen dump.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"

// Copies a file, keeping its mode bits.
void CopyFile(const std::string& from, const std::string& to);

// The compiled example or distribution program of this build.
std::string ExampleProgram(const std::string& exe);  // e.g. "MENU.EXE"
std::string DistFile(const std::string& name);       // e.g. "stage/GUIDE.DOC"

struct RunResult {
  ProcessResult process;
  std::vector<std::string> screen;      // rows of the screen dump
  std::vector<std::string> attributes;  // their attribute rows (hex)
};

// Runs `program` (a host path) in `cwd` with the keys as standard input
// and the screen dumped; the date and time are fixed at `clock`.
RunResult RunScripted(const std::string& program, const std::string& cwd, const std::string& keys,
                      std::map<std::string, std::string> env = {},
                      const std::vector<std::string>& args = {},
                      const std::string& clock = "1990-03-05 13:07:00");

// The UTF-8 text of row `row` (from 1) from column `col` (from 1) on,
// `count` characters (code points) long.
std::string ScreenText(const RunResult& r, int row, int col, int count);
// The attribute byte (two hex digits) of one cell.
std::string ScreenAttr(const RunResult& r, int row, int col);
