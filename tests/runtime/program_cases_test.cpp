// End-to-end cases: a Varnel source compiled with DRAVOK.EXE, run with its
// arguments, environment and keys; its output, exit code, screen and sound
// checked. One table per command family.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/runtime/runtime_harness.h"

namespace {

// Output that a case does not check.
const char* const kAny = "\x01any";

// One row of a table, filled by position, so the order of the fields is part of every table below.
// The last three have defaults that check nothing, which is why most rows stop after the expected
// output.
struct ProgramCase {
  const char* name;
  std::string source;
  RunInput in;
  // Compared with the process's exit status, which keeps the low eight bits: HALT 256 expects 0
  // and HALT -1 expects 255.
  int exitCode;
  std::string out;  // kAny: not checked
  // Rows count from 1. Rows not listed are not compared, so a row that must stay blank has to be
  // listed with an empty text.
  std::vector<std::pair<int, std::string>> rows = {};  // screen rows, exact
  // The attribute holds the background in the high four bits and the foreground in the low four:
  // COLOR 14 1 gives 1 * 16 + 14 = 0x1E.
  std::vector<std::array<int, 3>> attrs = {};          // row, column, attribute
  // Null skips the check, while an empty string would demand that nothing was logged.
  const char* sound = nullptr;                         // sound log, exact
};

// Compiles and runs one case through RunSource, then compares the parts with EXPECT, so one run
// reports all mismatches of a case and the table goes on after a failure.
void Check(const ProgramCase& c) {
  SCOPED_TRACE(c.name);
  RunOutput o = RunSource(c.source, c.in);
  // A listing means that no executable was made and that RunSource has already recorded the
  // failure. Comparing the untouched RunOutput, with its exit code of -1, would only add noise.
  if (!o.compileListing.empty()) return;
  EXPECT_EQ(o.exitCode, c.exitCode);
  // c.out is a std::string, so this compares the characters and not the pointer; copying kAny into
  // a case keeps its meaning.
  if (c.out != kAny) {
    EXPECT_EQ(o.out, c.out);
  }
  for (const auto& [row, text] : c.rows) EXPECT_EQ(ScreenRow(o.screen, row), text) << "row " << row;
  for (const auto& a : c.attrs)
    EXPECT_EQ(ScreenAttr(o.screen, a[0], a[1]), a[2]) << "attribute at row " << a[0] << " column " << a[1];
  if (c.sound != nullptr) {
    EXPECT_EQ(o.sound, c.sound);
  }
}

void CheckAll(const std::vector<ProgramCase>& cases) {
  for (const ProgramCase& c : cases) Check(c);
}

// Leaves the keys empty and the environment unset, so such a run meets the end of input at once if
// it reads, and gets the fixed clock of RunExecutable.
RunInput Args(std::vector<std::string> args) { return RunInput{std::move(args), "", {}}; }
// Takes a std::string so that a zero byte can be among the keys; the caller must then give the
// length, as the case with a key without a character does.
RunInput Keys(std::string keys) { return RunInput{{}, std::move(keys), {}}; }

// Compares its two parameters and writes which label COMPARE took.
const char* const kCompareSource =
    "VARIABLE CLP%1 20\n"
    "VARIABLE CLP%2 20\n"
    "COMPARE CLP%1 CLP%2 GT LT EQ\n"
    "WRITE 'none'\n"
    "HALT 4\n"
    "LABEL GT\n"
    "WRITE 'gt'\n"
    "HALT 1\n"
    "LABEL LT\n"
    "WRITE 'lt'\n"
    "HALT 2\n"
    "LABEL EQ\n"
    "WRITE 'eq'\n"
    "HALT 3\n";

// Hands the parameter to HALT unchanged, so the exit code shows how a text becomes a number. "$1F"
// gives 31, and "-$10" is -16, seen as 256 - 16 = 240.
const char* const kHaltParameter =
    "VARIABLE CLP%1 20\n"
    "HALT CLP%1\n";

// In kCompareSource each outcome has its own exit code, and 4 stands for the command after
// COMPARE, reached when no label is taken. That tells "decides nothing" apart from a wrong branch,
// as with "10" against "ABC". COMPARE names its labels in the order greater, less, equal, so the
// loop case gives AGAIN twice and leaves at the fourth star.
TEST(ProgramCases, Control) {
  // The twelve characters "000000000031" are cut to eleven before conversion, leaving 00000000003
  // and exit code 3. The eight zeros of the last case are two writes with nothing between them:
  // three from ERRORLEVEL and five from DOSERROR, the values ProgramBuilder also starts with.
  CheckAll({
      {"numeric greater", kCompareSource, Args({"10", "9"}), 1, "gt"},
      {"text less", kCompareSource, Args({"ABC", "ABD"}), 2, "lt"},
      {"text against number", kCompareSource, Args({"ABC", "10"}), 1, "gt"},
      {"number against text decides nothing", kCompareSource, Args({"10", "ABC"}), 4, "none"},
      {"05 equals 5", kCompareSource, Args({"05", "5"}), 3, "eq"},
      {"shorter text is smaller", kCompareSource, Args({"AB", "ABC"}), 2, "lt"},
      {"hex and decimal", kCompareSource, Args({"$10", "16"}), 3, "eq"},
      {"leading blanks are skipped",
       "COMPARE '  5' 5 GT LT EQ\nHALT 9\nLABEL GT\nHALT 1\nLABEL LT\nHALT 2\nLABEL EQ\nHALT 3\n", {}, 3, ""},
      {"left-out labels go on", "COMPARE 1 2\nWRITE 'on'\n", {}, 0, "on"},
      {"HALT 256", "HALT 256\n", {}, 0, ""},
      {"HALT -1", "HALT -1\n", {}, 255, ""},
      {"HALT one character", "HALT 'A'\n", {}, 65, ""},
      {"HALT two characters", "HALT 'AB'\n", {}, 0, ""},
      {"hex value", kHaltParameter, Args({"$1F"}), 31, ""},
      {"negative hex", kHaltParameter, Args({"-$10"}), 240, ""},
      {"beyond 32 bits", kHaltParameter, Args({"12345678901"}), 0, ""},
      {"cut to 11 characters first", kHaltParameter, Args({"000000000031"}), 3, ""},
      {"final HALT ends with 0", "WRITE 'x'\n", {}, 0, "x"},
      {"GOTO the next command changes nothing", "GOTO NEXT\nLABEL NEXT\nWRITE 'a'\n", {}, 0, "a"},
      {"backward GOTO loop",
       "VARIABLE S 20\n"
       "LABEL TOP\n"
       "CONCAT S '*'\n"
       "COMPARE S '****' AGAIN AGAIN DONE\n"
       "LABEL AGAIN\n"
       "GOTO TOP\n"
       "LABEL DONE\n"
       "WRITE S\n",
       {}, 0, "****"},
      {"forward GOTO skips", "GOTO END\nWRITE 'skipped'\nLABEL END\nWRITE 'end'\n", {}, 0, "end"},
      {"store into ERRORLEVEL is cut", "SETVAR ERRORLEVEL 'HELLO'\nWRITE ERRORLEVEL\n", {}, 0, "HEL"},
      {"predefined initial values", "WRITE ERRORLEVEL\nWRITE DOSERROR\n", {}, 0, "00000000"},
  });
}

// The initial values differ from the arguments used, so the output tells a replaced variable from
// an untouched one. With the single argument "ABCDEF" the first is cut to its maximum of 3 and the
// second keeps its value, giving "ABC|two"; an empty argument does replace "ini", giving "|x".
const char* const kParameterSource =
    "VARIABLE CLP%1 3 'ini'\n"
    "VARIABLE CLP%2 10 'two'\n"
    "WRITE CLP%1\n"
    "WRITE '|'\n"
    "WRITE CLP%2\n";

// A parameter needs a variable to go to: with two arguments and just CLP%1 declared the run ends
// with 254 and "ran" is not written. The seventeenth is the exception, and its case declares
// exactly sixteen variables to show that.
TEST(ProgramCases, Parameters) {
  std::vector<std::string> seventeen;
  // Gives "p1" to "p17", one more than the sixteen variables declared in the last case.
  for (int i = 1; i <= 17; i++) seventeen.push_back("p" + std::to_string(i));
  CheckAll({
      {"cut to the maximum length", kParameterSource, Args({"ABCDEF"}), 0, "ABC|two"},
      {"no parameters keep initial values", kParameterSource, {}, 0, "ini|two"},
      {"quotes have no meaning", kParameterSource, Args({"\"A", "B\""}), 0, "\"A|B\""},
      {"each argument is one parameter, blanks kept", kParameterSource, Args({"a b", " my  dir "}),
       0, "a b| my  dir "},
      {"an empty argument is an empty parameter", kParameterSource, Args({"", "x"}), 0, "|x"},
      {"UTF-8 arguments arrive in code page 437",
       "VARIABLE CLP%1 9\nVARIABLE N 3\nLENGTH N CLP%1\nWRITE N\nWRITE CLP%1\n",
       Args({"Gr\xC3\xBC\xC3\x9F"}), 0, "4Gr\xC3\xBC\xC3\x9F"},
      {"a parameter without its variable", "VARIABLE CLP%1 10\nWRITE 'ran'\n", Args({"a", "b"}),
       254, "[CLP%2] Run time error...Variable not found\n"},
      {"no parameter variables at all", "WRITE 'ran'\n", Args({"a"}), 254,
       "[CLP%1] Run time error...Variable not found\n"},
      // The ones past 16 are held back for a compiled batch file's SHIFT.
      {"a 17th parameter does not stop the program",
       "VARIABLE CLP%1 9\nVARIABLE CLP%2 9\nVARIABLE CLP%3 9\nVARIABLE CLP%4 9\n"
       "VARIABLE CLP%5 9\nVARIABLE CLP%6 9\nVARIABLE CLP%7 9\nVARIABLE CLP%8 9\n"
       "VARIABLE CLP%9 9\nVARIABLE CLP%10 9\nVARIABLE CLP%11 9\nVARIABLE CLP%12 9\n"
       "VARIABLE CLP%13 9\nVARIABLE CLP%14 9\nVARIABLE CLP%15 9\nVARIABLE CLP%16 9\n"
       "WRITE 'ran'\n",
       Args(seventeen), 0, "ran"},
  });
}

// With two operands CONCAT appends to the first; with three it replaces the first by the other two
// joined. The target may also be a source, so its old value must survive until it has been read:
// from X = abab and Y = cd, CONCAT X Y X gives cdabab, and CONCAT X X Y then gives cdababcd.
TEST(ProgramCases, Texts) {
  // In the 255 case 200 + 200 characters are cut to 255, and Y is reused to hold the length. For
  // MIDSTRIN, start 0 counts as 1, start 7 lies behind the six characters and gives nothing, a
  // length of 100 or -1 takes the rest, and start 65537 wraps at 65536 to 1, giving "A". The byte
  // 0x84 is a small a with umlaut in code page 437, which UPPER leaves as it is.
  CheckAll({
      {"SETVAR cuts", "VARIABLE V 3\nSETVAR V 'HELLO'\nWRITE V\n", {}, 0, "HEL"},
      {"CONCAT appends", "VARIABLE X 9 'AB'\nVARIABLE Y 9 'CD'\nCONCAT X Y\nWRITE X\n", {}, 0, "ABCD"},
      {"CONCAT of three",
       "VARIABLE X 9 'old'\nVARIABLE Y 9 'CD'\nVARIABLE Z 9 'EF'\nCONCAT X Y Z\nWRITE X\n", {}, 0,
       "CDEF"},
      {"CONCAT with an empty third variable copies",
       "VARIABLE X 9 'old'\nVARIABLE Y 9 'CD'\nVARIABLE Z 9\nCONCAT X Y Z\nWRITE X\n", {}, 0, "CD"},
      {"CONCAT cuts at 255",
       "VARIABLE X 255\nVARIABLE Y 200\nSETVAR Y '" + std::string(200, 'a') + "'\n" +
           "CONCAT X Y Y\nLENGTH Y X\nWRITE Y\n",
       {}, 0, "255"},
      {"CONCAT onto itself and from its own value",
       "VARIABLE X 9 'ab'\nVARIABLE Y 9 'cd'\nCONCAT X X\nWRITE X\nWRITE ','\n"
       "CONCAT X Y X\nWRITE X\nWRITE ','\nCONCAT X X Y\nWRITE X\n",
       {}, 0, "abab,cdabab,cdababcd"},
      {"CONCAT cut to the target's room", "VARIABLE X 5 'abc'\nCONCAT X 'defgh'\nWRITE X\n", {}, 0, "abcde"},
      {"SETVAR from itself and a literal", "VARIABLE X 9 'keep'\nSETVAR X X\nWRITE X\n", {}, 0, "keep"},
      {"LENGTH of empty", "VARIABLE N 5 'x'\nLENGTH N ''\nWRITE N\n", {}, 0, "0"},
      {"MIDSTRIN",
       "VARIABLE R 9\n"
       "MIDSTRIN R 'ABCDEF' 3 2\nWRITE R\nWRITE ','\n"
       "MIDSTRIN R 'ABCDEF' 0 2\nWRITE R\nWRITE ','\n"
       "MIDSTRIN R 'ABCDEF' 7 2\nWRITE R\nWRITE ','\n"
       "MIDSTRIN R 'ABCDEF' 3 100\nWRITE R\nWRITE ','\n"
       "MIDSTRIN R 'ABCDEF' 3 -1\nWRITE R\nWRITE ','\n"
       "MIDSTRIN R 'ABCDEF' 65537 1\nWRITE R\n",
       {}, 0, "CD,AB,,CDEF,,A"},
      {"LOWER and UPPER",
       "VARIABLE V 9 'ABC1\x84'\nLOWER V\nWRITE V\nUPPER V\nWRITE V\n", {}, 0,
       "abc1\xC3\xA4" "ABC1\xC3\xA4"},
      {"UPPER of a literal changes every use", "UPPER 'abc'\nWRITE 'abc'\n", {}, 0, "ABC"},
  });
}

TEST(ProgramCases, DateTimeColour) {
  // Sets the clock for one run; RunExecutable puts in its own fixed time only when this variable
  // is absent.
  auto At = [](const char* clock) { return RunInput{{}, "", {{"VARNEL_CLOCK", clock}}}; };
  // Shared by the time cases, which cover the edges of the twelve-hour clock: hour 0 shows as 12
  // am, 12 as 12 pm, and 13 as 01 pm.
  const char* timeSource = "VARIABLE T 20\n?TIME T\nWRITE T\n";
  // ?COLOR stores its codes as single characters, which is why variables of length 1 are enough.
  // After COLOR 14 1 the third one holds the whole attribute, 1 * 16 + 14 = 30, and HALT turns
  // that one character into exit code 30. With the same variable given three times the foreground
  // remains, so the exit code is 14.
  CheckAll({
      {"?DATE", "VARIABLE D 9\nVARIABLE M 9\nVARIABLE N 9\nVARIABLE Y 9\n?DATE D M N Y\n"
                "WRITE D\nWRITE ' '\nWRITE M\nWRITE ' '\nWRITE N\nWRITE ' '\nWRITE Y\n",
       At("1990-03-05 10:00:00"), 0, "Monday 03 05 1990"},
      {"just after midnight", timeSource, At("2024-01-01 00:05:09"), 0, "12:05:09 am"},
      {"noon", timeSource, At("2024-01-01 12:00:00"), 0, "12:00:00 pm"},
      {"afternoon", timeSource, At("2024-01-01 13:07:00"), 0, "01:07:00 pm"},
      {"last second", timeSource, At("2024-01-01 23:59:59"), 0, "11:59:59 pm"},
      {"cut to the variable", "VARIABLE T 5\n?TIME T\nWRITE T\n", At("2024-01-01 00:05:09"), 0, "12:05"},
      {"?COLOR gives codes that COLOR takes back",
       "VARIABLE F 1\nVARIABLE B 1\nVARIABLE A 1\n"
       "COLOR 14 1\n?COLOR F B A\nNORMAL\nCOLOR F B\nWRITEAT 1 1 'x'\nHALT A\n",
       {}, 30, "", {{1, "x"}}, {{1, 1, 0x1E}}},
      {"?COLOR of one variable three times keeps the foreground",
       "VARIABLE F 1\nCOLOR 14 1\n?COLOR F F F\nHALT F\n", {}, 14, ""},
  });
}

// Colours are checked cell by cell because the output text does not carry them. NORMAL goes back
// to the attribute before the last change instead of to a fixed one: two BLINKs go from 0x07 to
// 0x87 and back, so 'a' is 0x07, and NORMAL then brings 0x87 for 'b'. REVERSE swaps the two
// halves, 0x1E becoming 0xE1.
TEST(ProgramCases, Screen) {
  // CENTER rounds an uneven rest up: ten characters leave 70 columns and start after 35 blanks,
  // eleven leave 69 and also start after 35. GOTOXY 259 258 is taken modulo 256 as column 3, row
  // 2. Text passing the right edge goes on below: 'abcde' from column 78 has three cells left, so
  // "de" lands on row 5, while 'abc' from column 79 of row 25 loses its last character instead of
  // scrolling.
  CheckAll({
      {"COLOR then NORMAL", "COLOR 14 1\nWRITE 'a'\nNORMAL\nWRITE 'b'\n", {}, 0, "ab",
       {{1, "ab"}}, {{1, 1, 0x1E}, {1, 2, 0x07}}},
      {"COLOR 0 changes nothing", "COLOR 0\nCOLOR 0 16\nWRITE 'a'\nNORMAL\nWRITE 'b'\n", {}, 0, "ab",
       {}, {{1, 1, 0x07}, {1, 2, 0x07}}},
      {"COLOR with one number sets the whole attribute", "COLOR 112\nWRITE 'a'\n", {}, 0, "a", {},
       {{1, 1, 0x70}}},
      {"two BLINKs and NORMAL", "BLINK\nBLINK\nWRITE 'a'\nNORMAL\nWRITE 'b'\n", {}, 0, "ab", {},
       {{1, 1, 0x07}, {1, 2, 0x87}}},
      {"REVERSE", "COLOR 14 1\nREVERSE\nWRITE 'a'\n", {}, 0, "a", {}, {{1, 1, 0xE1}}},
      {"WRITE with colours leaves CurrentAttr", "WRITE 'a' 15 4\nWRITE 'b'\n", {}, 0, "ab", {},
       {{1, 1, 0x4F}, {1, 2, 0x07}}},
      {"CLEAR with colours and CLEARLIN",
       "COLOR 2\nCOLOR 3\nCLEAR 14 1\nWRITE 'a'\nCLEARLIN 3\nWRITE 'b'\n", {}, 0, "ab", {{1, "ab"}},
       {{1, 1, 0x1E}, {1, 2, 0x02}, {2, 1, 0x1E}, {3, 1, 0x1E}, {3, 80, 0x1E}}},
      {"BOX2 and its cursor",
       "BOX2 10 5 30 10 7 1\nWRITE '@'\n", {}, 0, "@",
       {{5, std::string(9, ' ') + "\u2554" + [] { std::string s; for (int i = 0; i < 19; i++) s += "\u2550"; return s; }() + "\u2557"},
        {6, std::string(9, ' ') + "\u2551@" + std::string(18, ' ') + "\u2551"},
        {10, std::string(9, ' ') + "\u255A" + [] { std::string s; for (int i = 0; i < 19; i++) s += "\u2550"; return s; }() + "\u255D"}},
       {{5, 10, 0x17}, {6, 12, 0x17}, {9, 29, 0x17}, {9, 31, 0x07}}},
      {"BOX1 with no inside", "BOX1 10 5 11 6 7\n", {}, 0, "",
       {{5, std::string(9, ' ') + "\u250C\u2510"}, {6, std::string(9, ' ') + "\u2514\u2518"}}},
      {"BOX3 frame", "BOX3 1 1 3 3 0\n", {}, 0, "",
       {{1, "\u2590\u2580\u258C"}, {2, "\u2590 \u258C"}, {3, "\u2590\u2584\u258C"}}},
      {"CLEARBOX keeps the frame", "BOX1 1 1 5 4 0\nCLEARBOX 1 1 5 4 0 4\n", {}, 0, "",
       {{2, "\u2502   \u2502"}}, {{2, 2, 0x40}, {2, 4, 0x40}, {2, 5, 0x07}, {1, 2, 0x07}}},
      {"CENTER even and odd", "CENTER 'abcdefghij' 5\nCENTER 'abcdefghijk' 6\nWRITE 'c'\n", {}, 0,
       "c", {{1, "c"}, {5, std::string(35, ' ') + "abcdefghij"}, {6, std::string(35, ' ') + "abcdefghijk"}}},
      {"CENTER on the cursor row", "GOTOXY 1 7\nCENTER 'ab'\n", {}, 0, "", {{7, std::string(39, ' ') + "ab"}}},
      {"WRITEAT moves the cursor after the text", "WRITEAT 10 3 'hello'\nWRITE '!'\n", {}, 0, "!",
       {{3, std::string(9, ' ') + "hello!"}}},
      {"WRITELIN at a row and cut to 78",
       "WRITELIN 'x' 4\nWRITELIN '" + std::string(100, 'y') + "'\n", {}, 0, kAny,
       {{4, "x"}, {5, std::string(78, 'y')}, {6, ""}}},
      {"WRITELIN with row 26 writes at the cursor", "WRITE 'a'\nWRITELIN 'b' 26\n", {}, 0, "ab\n",
       {{1, "ab"}}},
      {"GOTOXY off the screen stays", "GOTOXY 5 2\nGOTOXY 0 9\nGOTOXY 81 9\nGOTOXY 3 26\nWRITE 'q'\n",
       {}, 0, "q", {{1, ""}, {2, "    q"}}},
      {"GOTOXY takes coordinates modulo 256", "GOTOXY 259 258\nWRITE 'm'\n", {}, 0, "m", {{2, "  m"}}},
      {"a start off the screen writes nothing, whatever the operands",
       "CLEARBOX -5 -5 2000000000 2000000000 0 1\nCLEARLIN 0\nCLEARLIN -2000000000\n"
       "CLEARLIN 26\nWRITEAT 0 0 'lost'\nWRITEAT 81 1 'y'\nWRITEAT 1 0 '" + std::string(100, 'z') + "'\n"
       "CENTER '" + std::string(78, 'c') + "' 300\nBOX1 81 2 85 4 7\nWRITE 'done'\n",
       {}, 0, "done", {{1, "done"}, {2, ""}, {3, ""}, {25, ""}},
       {{1, 80, 0x07}, {10, 40, 0x07}, {25, 1, 0x07}, {25, 80, 0x07}}},
      {"a huge fill from the screen stops at its end",
       "CLEARBOX 0 0 2000000000 2000000000 0 1\nWRITE 'done'\n", {}, 0, "done", {{1, "done"}},
       {{1, 1, 0x07}, {1, 5, 0x10}, {13, 40, 0x10}, {25, 80, 0x10}}},
      {"runs go on at the next row and stop at the screen's end without scrolling",
       "WRITEAT 1 1 'top'\nWRITEAT 78 4 'abcde'\nWRITEAT 79 25 'abc'\nBOX1 78 6 82 8 7\n"
       "GOTOXY 1 12\nWRITE 'done'\n",
       {}, 0, "done",
       {{1, "top"}, {4, std::string(77, ' ') + "abc"}, {5, "de"},
        {6, std::string(77, ' ') + "\u250C\u2500\u2500"},
        {7, "\u2500" + std::string(76, ' ') + "\u2502"},
        {8, std::string(77, ' ') + "\u2514\u2500\u2500"}, {9, "\u2500"}, {12, "done"},
        {24, ""}, {25, std::string(78, ' ') + "ab"}}},
      {"CLEARLIN's 80 cells on a narrower screen blank two rows",
       "CLEARLIN 3 14 1\n", RunInput{{}, "", {{"VARNEL_SCREEN", "40x25"}}}, 0, "", {},
       {{2, 40, 0x07}, {3, 1, 0x1E}, {3, 40, 0x1E}, {4, 1, 0x1E}, {4, 40, 0x1E}, {5, 1, 0x07}}},
  });
}

// WRITELIN to a file or pipe takes a short way when its text fits on the
// cursor's row; these are the edges where it must give the same screen.
TEST(ProgramCases, LinesToAFileOrPipe) {
  std::string lines = "COLOR 14 1\n";
  for (int i = 1; i <= 26; i++) lines += "WRITELIN 'L" + std::to_string(i) + "'\n";
  // Forty columns let two short texts meet the right edge: 20 + 19 characters stop at column 39
  // and stay on the row, while 20 + 20 fill it, so the cursor wraps first and the line end then
  // leaves row 2 empty.
  const RunInput narrow{{}, "", {{"VARNEL_SCREEN", "40x25"}}};
  const std::string x(20, 'x');
  CheckAll({
      {"a line goes on from the cursor", "WRITE 'ab'\nWRITELIN 'cd'\nWRITE 'e'\n", {}, 0,
       "abcd\ne", {{1, "abcd"}, {2, "e"}}},
      {"a line that stops one column short stays on its row",
       "WRITE '" + x + "'\nWRITELIN '" + std::string(19, 'y') + "'\nWRITE 'e'\n", narrow, 0,
       x + std::string(19, 'y') + "\ne", {{1, x + std::string(19, 'y')}, {2, "e"}}},
      {"a line that reaches the last column wraps before its line end",
       "WRITE '" + x + "'\nWRITELIN '" + std::string(20, 'y') + "'\nWRITE 'e'\n", narrow, 0,
       x + std::string(20, 'y') + "\ne", {{1, x + std::string(20, 'y')}, {2, ""}, {3, "e"}}},
      {"lines past the bottom scroll, the new row blank in the colour", lines, {}, 0, kAny,
       {{1, "L3"}, {24, "L26"}, {25, ""}},
       {{24, 1, 0x1E}, {24, 4, 0x1E}, {25, 1, 0x1E}, {25, 80, 0x1E}}},
  });
}

// The log makes sound testable without waiting for it or hearing it. Durations are logged as the
// operand times 100, within 16 bits: WAIT 656 gives 65600 - 65536 = 64. Each BEEP also logs a
// closing pause of 300, and a count of 0 still sounds once.
TEST(ProgramCases, Sound) {
  CheckAll({
      {"BEEP once", "BEEP 440 5\n", {}, 0, "", {}, {}, "tone 440\npause 500\nsilence\npause 300\n"},
      {"BEEP count 0 is once", "BEEP 440 5 0\n", {}, 0, "", {}, {}, "tone 440\npause 500\nsilence\npause 300\n"},
      {"BEEP twice", "BEEP 1000 1 2\n", {}, 0, "", {}, {},
       "tone 1000\npause 100\nsilence\npause 300\ntone 1000\npause 100\nsilence\npause 300\n"},
      {"WAIT", "WAIT 10\nWAIT 0\nWAIT 656\n", {}, 0, "", {}, {}, "pause 1000\npause 0\npause 64\n"},
  });
}

TEST(ProgramCases, Keyboard) {
  // Reads one key and returns its code as the exit code: Enter gives 13, while empty input ends
  // the run with 255 before HALT is reached.
  const char* twoKeys = "VARIABLE K 1\nREADKEY K\nHALT K\n";
  // Echoed keys are part of the output, so many texts appear twice: READKEY shows "q" and WRITE
  // repeats it, giving "q|q". A key without a character arrives as a zero byte and then its code,
  // here ';', which is 59. READYN answers 'x' with a tone and no echo, then takes 'n' as "N". Of
  // 130 typed characters READSTR keeps 126, although the variable has room for 200.
  CheckAll({
      {"READKEY stores and echoes", "VARIABLE K 1\nREADKEY K\nWRITE '|'\nWRITE K\n", Keys("q"), 0, "q|q"},
      {"READKEY on Enter stores 13", twoKeys, Keys("\n"), 13, kAny},
      {"a key without a character is two keys",
       "VARIABLE A 1\nVARIABLE B 1\nREADKEY A\nREADKEY B\nHALT B\n", Keys(std::string("\0;", 2)), 59,
       kAny},
      {"READUPKE", "VARIABLE K 1\nREADUPKE K\nREADUPKE K\nWRITE K\n", Keys("a\xC3\xA4"), 0, "A\xC3\xA4\xC3\xA4"},
      {"READYN beeps at a wrong key", "VARIABLE A 1\nREADYN 'Go? ' A\nWRITE A\n", Keys("xn"), 0,
       "Go? NN", {}, {}, "tone 750\npause 100\nsilence\n"},
      {"READSTR cut to the maximum length", "VARIABLE S 5\nREADSTR S\nWRITE S\n", Keys("abcdefg\n"), 0,
       "abcde\nabcde"},
      {"READSTR backspace", "VARIABLE S 5\nREADSTR S\nWRITE S\n", Keys("abc\bX\n"), 0, kAny,
       {{2, "abX"}}},
      {"READSTR accepts at most 126", "VARIABLE S 200\nVARIABLE N 3\nREADSTR S\nLENGTH N S\nWRITE N\n",
       Keys(std::string(130, 'k') + "\n"), 0, std::string(126, 'k') + "\n126"},
      {"Ctrl-F brings back the last line",
       "VARIABLE S 9\nREADSTR S\nREADSTR S\nWRITE S\n", Keys("hello\n\x06\n"), 0, "hello\nhello\nhello"},
      {"end of input ends as by Ctrl-Break", twoKeys, Keys(""), 255, "^C\n"},
      {"even with break checking off", "VARIABLE K 1\nBREAKOFF\nREADKEY K\n", Keys(""), 255, "^C\n"},
  });
}

}  // namespace
