// Cases of the screen models as probe actions (see screen_probe.cpp) and
// the rows of the 80 x 25 screen they leave: console writes with their
// control codes, wrapping and scrolling in windows, and direct writes and
// fills at and past the screen's edges. The host's screen model and the
// DOS one (PROBE.EXE in DOSBox) must both leave exactly these rows.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ScreenEdgeCase {
  const char* name;
  std::vector<std::string> actions;
  std::vector<std::pair<int, std::string>> rows;  // row number, its text
};

inline std::vector<ScreenEdgeCase> ScreenEdgeCases() {
  const std::string blanks77(77, ' ');
  return {
      {"goes on at column 1 of the next row",
       {"d:4,78,abcde"},
       {{3, ""}, {4, blanks77 + "abc"}, {5, "de"}, {6, ""}}},
      {"stops at the bottom right without scrolling",
       {"d:1,1,top", "d:25,79,ABCD"},
       {{1, "top"}, {2, ""}, {24, ""}, {25, blanks77 + " AB"}}},
      {"a fill goes on over several rows",
       {"f:8,75,126,#"},
       {{7, ""}, {8, std::string(74, ' ') + "######"}, {9, std::string(80, '#')},
        {10, std::string(40, '#')}, {11, ""}}},
      {"a fill from the last row's start ends at the screen's end",
       {"f:25,1,4000,*", "d:24,80,X"},
       {{23, ""}, {24, std::string(79, ' ') + "X"}, {25, std::string(80, '*')}}},
      {"row 0 writes nothing", {"d:0,80,AB", "f:0,1,5,#"}, {{1, ""}, {2, ""}}},
      {"a row past the last writes nothing", {"d:26,1,AB", "f:26,1,5,#"}, {{1, ""}, {25, ""}}},
      {"column 0 writes nothing", {"d:3,0,AB", "f:4,-1,4,#"}, {{3, ""}, {4, ""}}},
      {"a column past the last writes nothing", {"d:4,81,AB", "f:5,81,3,#"}, {{4, ""}, {5, ""}, {6, ""}}},
      {"a fill repeats one character", {"f:6,3,4,#"}, {{6, "  ####"}}},
      {"a fill of 0 or less writes nothing", {"f:7,1,0,#", "f:8,1,-3,#"}, {{7, ""}, {8, ""}}},
  };
}

struct ScreenConsoleCase {
  const char* name;
  std::vector<std::string> actions;
  std::vector<std::pair<int, std::string>> rows;  // row number, its text
  std::string cursor;                             // "@row,col" afterwards
};

inline std::vector<ScreenConsoleCase> ScreenConsoleCases() {
  const std::string eighty(80, 'x');
  return {
      {"carriage return goes to column 1", {"w:abc\\rX"}, {{1, "Xbc"}}, "@1,2"},
      {"line feed keeps the column", {"w:ab\\ncd"}, {{1, "ab"}, {2, "  cd"}}, "@2,5"},
      {"backspace erases nothing", {"w:abc\\b\\bX"}, {{1, "aXc"}}, "@1,3"},
      {"backspace stops at column 1", {"w:\\b\\bX"}, {{1, "X"}}, "@1,2"},
      {"bell takes no cell", {"w:a\\ab"}, {{1, "ab"}}, "@1,3"},
      {"other codes are glyphs",
       {"w:\\x01\\x00\\x1b\\x7f\\x7c", "g:1,2"},
       {{1, "☺ ←⌂|"}},
       "@2,1"},
      {"the last column wraps at once", {"w:" + eighty}, {{1, eighty}, {2, ""}}, "@2,1"},
      {"a line feed on the last row scrolls",
       {"w:top", "g:1,25", "w:bottom\\r\\nnext"},
       {{1, ""}, {24, "bottom"}, {25, "next"}},
       "@25,5"},
      {"the window scrolls alone",
       {"w:above", "win:1,3,80,5", "w:one\\r\\ntwo\\r\\nthree\\r\\nfour"},
       {{1, "above"}, {2, ""}, {3, "two"}, {4, "three"}, {5, "four"}, {6, ""}},
       "@5,5"},
      {"a narrow window wraps inside its columns",
       {"win:11,2,15,3", "w:abcdefgh"},
       {{2, "          abcde"}, {3, "          fgh"}},
       "@3,14"},
      {"a cursor left of a window writes up to it, then wraps inside it",
       {"win:11,2,15,3", "g:8,2", "w:abcdefghij"},
       {{2, "       abcdefgh"}, {3, "          ij"}},
       "@3,13"},
      // The whole screen scrolls by moving its first row: every row, and a
      // window's own scrolling, must still land where it belongs.
      {"a window scrolls its rows after the whole screen has scrolled",
       {"lines:30", "win:1,10,80,12", "w:a\\r\\nb\\r\\nc\\r\\nd"},
       {{1, "7"}, {9, "15"}, {10, "b7"}, {11, "c8"}, {12, "d"}, {13, "19"}, {24, "30"}, {25, ""}},
       "@12,2"},
  };
}
