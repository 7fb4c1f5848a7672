// The cases of the DOS commands and batch files that a program carries out:
// each a Varnel program with the files it starts with, the output it gives
// and the files it leaves. They run on Linux, where the program carries the
// commands out itself, and in headless DOSBox, whose COMMAND.COM does the
// work; where DOSBox's shell is not DOS 5, the case says how and only what
// DOSBox does like DOS 5 is compared there.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct DosCommandCase {
  const char* group;  // the command or batch construct
  const char* name;
  // Files to start with (name, bytes); a name ending in '/' is a folder.
  std::vector<std::pair<std::string, std::string>> files;
  // Small programs compiled beside it first (name, lines).
  std::vector<std::pair<std::string, std::vector<std::string>>> programs;
  std::vector<std::string> lines;  // the program
  std::string input;               // keys typed
  std::string output;              // its output, CR LF written as LF
  // Files it leaves (name, bytes; "<none>" when the file must be gone).
  std::vector<std::pair<std::string, std::string>> after;
  // How DOSBox's shell differs from DOS 5 here ("" when it does not):
  // then its output is not compared, nor the files named in `after` that
  // the note lists as differing ("files" for all of them).
  const char* dosbox;
};

extern const char* const kGone;
const std::vector<DosCommandCase>& DosCommandCases();

#include <ostream>
inline void PrintTo(const DosCommandCase& c, std::ostream* os) { *os << c.group << " " << c.name; }
