// Test support for the screen and keyboard tests: runs screen_probe, a small
// program on the platform layer that carries out the actions it is given
// ("w:text", "key:3", "line:10", "pos", ...), and reads back its screen dump.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"

struct Dump {
  std::vector<std::string> rows;   // text of each row
  std::vector<std::string> attrs;  // attribute hex of each row
  bool ok = false;
};

// A whole dump of the 80 x 25 screen: 25 text rows, "--", 25 attribute rows.
Dump ParseDump(const std::string& text);

struct ProbeRun {
  ProcessResult result;
  Dump dump;
};

// The probe run to its end with `input` as its standard input.
ProbeRun Probe(const std::vector<std::string>& actions, const std::string& input = "",
               std::map<std::string, std::string> env = {});

// The cursor as "@row,col", as the probe's "pos" wrote it last.
std::string CursorOf(const ProbeRun& r);

// The probe with its standard input and output on pipes the test holds:
// *in is written to, *out read from. Its process id.
pid_t StartOnPipes(const std::vector<std::string>& actions, int* in, int* out);
