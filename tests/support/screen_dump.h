// Test support: the screen dump that VARNEL_SCREEN_DUMP asks a program for,
// read back: the rows as UTF-8 text, a line "--", then one line of
// attribute bytes in hexadecimal for each row; every line ends in "\n".
#pragma once
#include <string>
#include <vector>

struct ScreenDump {
  std::vector<std::string> rows;        // text of each row, UTF-8
  std::vector<std::string> attributes;  // attribute hex of each row
  // The separator is there, as many attribute rows as text rows, and the
  // last line is ended: the program wrote the dump whole.
  bool complete = false;
};

// Whatever the text holds is kept, a dump cut short too; `complete` tells.
ScreenDump ParseScreenDump(const std::string& text);

// The attribute byte at row and column (from 1), or -1 outside the dump.
int DumpAttribute(const ScreenDump& dump, int row, int col);
