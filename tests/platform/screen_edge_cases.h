// Direct writes and fills at and past the screen's edges, as probe actions
// ("d:ROW,COL,TEXT", "f:ROW,COL,COUNT,CHAR", see screen_probe.cpp) and the
// rows of the 80 x 25 screen they leave. The host's screen model and the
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
