// The largest program the format allows, as source lines: both areas
// within 500 bytes of their 64 KiB.
#pragma once
#include <string>
#include <vector>

// 65,044 bytes of variables and literals and 65,264 bytes of commands, so
// that neither index fits behind its area. The jump from the start to the
// last commands and back, and the values read near the top of the
// variable area, reach both far ends: it writes "abcdefabcdef" and ends
// with exit code 7.
std::vector<std::string> ProgramWithFullAreas();
