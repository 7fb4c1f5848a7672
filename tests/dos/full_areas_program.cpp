/*
 * Orders the lines so that V1 grows from "abc" to "abcdef" at LATE before EARLY copies it to the
 * others.
 */
#include "tests/dos/full_areas_program.h"

std::vector<std::string> ProgramWithFullAreas() {
  constexpr int kVariables = 251;
  std::vector<std::string> lines;
  for (int i = 1; i <= kVariables; i++) lines.push_back("VARIABLE V" + std::to_string(i) + " 255");
  lines.push_back("SETVAR V1 'abc'");
  lines.push_back("GOTO LATE");
  lines.push_back("LABEL EARLY");
  // The copies go round V2 to V251: i = 249 gives V251, i = 250 gives V2 again.
  for (int i = 0; i < 8150; i++)
    lines.push_back("SETVAR V" + std::to_string(2 + i % (kVariables - 1)) + " V1");
  std::string last = "V" + std::to_string(kVariables);
  lines.insert(lines.end(), {"CONCAT " + last + " V2", "WRITELIN " + last, "HALT 7", "LABEL LATE",
                             "CONCAT V1 'def'", "GOTO EARLY"});
  return lines;
}
