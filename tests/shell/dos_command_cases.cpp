/*
 * Builds one constant table that pairs short programs, and the files they start from, with the
 * exact text they print and the files they leave behind. The table is made at the first call of
 * its accessor and shared by later callers. The test lays out a row's files in a fresh folder,
 * compiles the helper programs and then the case itself, feeds it the keys, and compares output
 * and folder. Rows do not depend on one another, so they can be added or moved, but inside a row
 * the order of files, command lines and keys counts.
 */
#include "tests/shell/dos_command_cases.h"

// Marks a file that must not exist after the run. The test compares it by content, not by address,
// so this text cannot also be the expected content of a file; an empty string would not do, as it
// stands for a file that exists and is empty. Files a row does not name are not looked at, so one
// that must vanish, such as A.TXT after its renaming, needs an entry with this marker. The
// header's extern declaration gives the constant external linkage; a const at namespace level
// would otherwise be private to this source file.
const char* const kGone = "<none>";

namespace {

const char* const kNoEcho = "@ECHO OFF\r\n";

}  // namespace

// Group and name together become the test's name: the letters and digits of the group, an
// underscore, then the name as it stands, so MD RD CD gives MDRDCD_FoldersMadeRemovedAndEntered.
// The result must be unique, and the name itself may hold only letters, digits and underscores. A
// folder goes before the files in it, W/ before W/A.TXT, because entries are created in the order
// given. File entries use a slash, while the command lines use the DOS backslash, doubled in the
// literal.
const std::vector<DosCommandCase>& DosCommandCases() {
  // A local static is built on first use, so the start-up order of source files does not matter.
  // Expected text is exact down to its blanks: the first ECHO ends in one. Neighbouring strings
  // without a comma join, which suits long outputs but would merge two command lines. In ARGS.BAT
  // each SHIFT moves the words down: %1 is one, then two, then empty, which jumps to the end
  // label; %0 is two by then, hence "two done". A plain COPY keeps what follows Ctrl-Z, while a
  // join stops A.TXT there and ends C.TXT with a new one, but not D.TXT, because of /B.
  static const std::vector<DosCommandCase> cases = {
      // ---------------------------------------------------------------- ECHO
      {"ECHO", "TextOnAndOffAndABlankLine", {}, {},
       {"ECHO 'Hello,' 'world'", "EXECUTE 'ECHO.'", "ECHO", "ECHO 'off'", "WRITELIN ERRORLEVEL"},
       "", "Hello, world \n \nECHO is on\n0\n", {},
       "ends ECHO is on with a full stop and drops blanks at the end"},
      // ---------------------------------------------------------------- TYPE
      {"TYPE", "ShowsAFileUpToCtrlZAndNamesAMissingOne",
       {{"A.TXT", "one\r\ntwo\r\n\x1Anot shown"}}, {},
       {"TYPE 'A.TXT'", "TYPE 'nosuch.txt'"}, "",
       "one\ntwo\nFile not found - NOSUCH.TXT\n", {},
       "says File NOSUCH.TXT not found."},
      // ---------------------------------------------------------------- COPY
      {"COPY", "OneFileKeepsItsBytes", {{"A.TXT", "line\r\n\x1A\x01binary"}}, {},
       {"COPY 'A.TXT' 'B.TXT'", "COPY 'A.TXT' 'a.txt'", "COPY 'NOSUCH.TXT' 'C.TXT'"}, "",
       "        1 file(s) copied\n"
       "File cannot be copied onto itself\n        0 file(s) copied\n"
       "File not found - NOSUCH.TXT\n        0 file(s) copied\n",
       {{"B.TXT", "line\r\n\x1A\x01binary"}, {"C.TXT", kGone}},
       "words its counts as 1 File(s) copied."},
      {"COPY", "JoinsTextFilesWithPlus", {{"A.TXT", "a\r\n\x1Aignored"}, {"B.TXT", "b\r\n"}}, {},
       {"COPY 'A.TXT+B.TXT' 'C.TXT'", "COPY 'A.TXT' '+' 'B.TXT' 'D.TXT' '/B'"}, "",
       "A.TXT\nB.TXT\n        1 file(s) copied\nA.TXT\nB.TXT\n        1 file(s) copied\n",
       {{"C.TXT", "a\r\nb\r\n\x1A"}, {"D.TXT", "a\r\nb\r\n"}},
       "files: it ends no joined file with Ctrl-Z and reads A.TXT past it"},
      {"COPY", "WildcardsIntoAFolderAndByPattern",
       {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.DAT", "c"}, {"SUB/", ""}}, {},
       {"COPY '*.TXT' 'SUB'", "COPY 'SUB\\*.TXT' '*.BAK'"}, "",
       "A.TXT\nB.TXT\n        2 file(s) copied\nSUB\\A.TXT\nSUB\\B.TXT\n        2 file(s) copied\n",
       {{"SUB/A.TXT", "a"}, {"SUB/B.TXT", "b"}, {"SUB/C.DAT", kGone}, {"A.BAK", "a"}, {"B.BAK", "b"}},
       "files: it names the copy of SUB\\*.TXT *.BAK"},
      // ---------------------------------------------------------------- DEL
      {"DEL", "WildcardsAndAMissingName", {{"A.TXT", "a"}, {"B.TXT", "b"}, {"KEEP.DAT", "k"}}, {},
       {"DEL '*.TXT'", "ERASE 'NOSUCH.TXT'", "WRITELIN 'done'"}, "", "File not found\ndone\n",
       {{"A.TXT", kGone}, {"B.TXT", kGone}, {"KEEP.DAT", "k"}},
       "says Unable to delete: NOSUCH.TXT."},
      {"DEL", "StarDotStarAsksFirst", {{"W/", ""}, {"W/A.TXT", "a"}, {"W/B.DAT", "b"}}, {},
       {"DEL 'W\\*.*'", "WRITELIN 'kept'", "DEL 'W'", "WRITELIN 'gone'"}, "n\ny\n",
       "All files in directory will be deleted!\nAre you sure (Y/N)?n\nkept\n"
       "All files in directory will be deleted!\nAre you sure (Y/N)?y\ngone\n",
       {{"W/A.TXT", kGone}, {"W/B.DAT", kGone}},
       "deletes without asking"},
      {"DEL", "EachFileAskedWithP", {{"A.TXT", "a"}, {"B.TXT", "b"}}, {},
       {"DEL '*.TXT' '/P'"}, "yn",
       "D:\\A.TXT,    Delete (Y/N)?y\nD:\\B.TXT,    Delete (Y/N)?n\n",
       {{"A.TXT", kGone}, {"B.TXT", "b"}},
       "files: it knows no /P"},
      // ---------------------------------------------------------------- REN
      {"REN", "OneNameWildcardsAndATakenName",
       {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.DAT", "c"}, {"D.DAT", "d"}}, {},
       {"REN 'C.DAT' 'E.DAT'", "RENAME '*.TXT' '*.BAK'", "REN 'D.DAT' 'E.DAT'"}, "",
       "Duplicate file name or file not found\n",
       {{"E.DAT", "c"}, {"A.BAK", "a"}, {"B.BAK", "b"}, {"A.TXT", kGone}, {"D.DAT", "d"}},
       "files: it renames no wildcards"},
      // ---------------------------------------------------------------- MD, RD, CD
      {"MD RD CD", "FoldersMadeRemovedAndEntered", {{"FULL/", ""}, {"FULL/X.TXT", "x"}}, {},
       {"VARIABLE D 1", "VARIABLE P 80", "MD 'NEW'", "MKDIR 'NEW'", "RD 'FULL'", "MD 'GONE'",
        "RMDIR 'GONE'", "CD 'NEW'", "?CURRDIR D P", "WRITELIN P", "EXECUTE 'CD..'", "CD",
        "CD 'NOSUCH'"},
       "",
       "Unable to create directory\nInvalid path, not directory,\nor directory not empty\n"
       "\\NEW\nD:\\\nInvalid directory\n",
       {{"FULL/X.TXT", "x"}, {"GONE", kGone}},
       "words every failure its own way"},
      // ---------------------------------------------------------------- DIR
      {"DIR", "BareAndWide", {{"W/", ""}, {"W/A.TXT", "aa"}, {"W/B.TXT", "b"}, {"W/SUB/", ""}}, {},
       {"DIR 'W' '/B'", "DIR 'W\\*.TXT' '/B'", "DIR 'W\\NOSUCH.*' '/B'"}, "",
       "A.TXT\nB.TXT\nSUB\nA.TXT\nB.TXT\nFile not found\n", {},
       "lists folders first"},
      // ---------------------------------------------------------------- the rest
      {"SET", "ChangesOnlyTheInterpretersCopy",
       {{"SETX.BAT", "@ECHO OFF\r\nSET GREETING=hello\r\nECHO %GREETING% there\r\n"}}, {},
       {"VARIABLE V 20", "SETX", "?ENVSTR 'GREETING' V", "WRITE '['", "WRITE V", "WRITELIN ']'"}, "",
       "hello there\n[]\n", {}, ""},
      {"VER", "ReportsDos5", {}, {}, {"VER"}, "", "\nMS-DOS Version 5.00\n\n", {},
       "names itself"},
      {"Names", "BadCommandOrFileName", {}, {}, {"NOSUCH 'x'", "WRITELIN ERRORLEVEL"}, "",
       "Bad command or file name\n0\n", {}, "says Illegal command: NOSUCH."},
      {"Redirection", "OutputIntoAFileAndOntoItsEnd", {}, {},
       {"ECHO 'one' '>' 'OUT.TXT'", "ECHO 'two' '>>' 'OUT.TXT'", "ECHO 'three' '>' 'NUL'"}, "",
       "", {{"OUT.TXT", "one  \r\ntwo  \r\n"}},
       "files: it drops blanks at the end of an ECHO"},
      {"Redirection", "InputOfAProgramFromAFile",
       {{"RUN.BAT", "@READER < IN.TXT\r\n"}, {"IN.TXT", "typed line\r\n"}},
       {{"READER", {"VARIABLE L 40", "READSTR L", "WRITE '['", "WRITE L", "WRITELIN ']'"}}},
       {"RUN"}, "", "typed line\n[typed line]\n", {},
       "the DOS model finds no memory for a program below COMMAND.COM below a program"},
      // ---------------------------------------------------------------- batch files
      {"Batch", "LabelsGotoAndShift",
       {{"ARGS.BAT",
         "@ECHO OFF\r\n:loop\r\nIF \"%1\"==\"\" GOTO END\r\nECHO arg %1\r\nSHIFT\r\n"
         "GOTO LOOP\r\n:end of the list\r\nECHO %0 done\r\n"}},
       {}, {"ARGS 'one' 'two'"}, "", "arg one\narg two\ntwo done\n", {}, ""},
      {"Batch", "LabelNotFoundEndsTheFile",
       {{"JUMP.BAT", "@ECHO OFF\r\nECHO before\r\nGOTO NOWHERE\r\nECHO after\r\n"}}, {},
       {"JUMP", "WRITELIN 'program goes on'"}, "",
       "before\nLabel not found\nprogram goes on\n", {}, "says GOTO: Label NOWHERE not found."},
      {"Batch", "IfErrorLevelExistAndEquals",
       {{"TEST.BAT",
         "@ECHO OFF\r\nRET3\r\nIF ERRORLEVEL 3 ECHO three or more\r\n"
         "IF NOT ERRORLEVEL 4 ECHO below four\r\nIF ERRORLEVEL 4 ECHO wrong\r\n"
         "IF EXIST *.BAT ECHO a batch file\r\nIF NOT EXIST NOSUCH.TXT ECHO no such file\r\n"
         "IF %1==yes ECHO said yes\r\nIF NOT %1==no ECHO did not say no\r\n"}},
       {{"RET3", {"HALT 3"}}}, {"TEST 'yes'", "WRITELIN ERRORLEVEL"}, "",
       "three or more\nbelow four\na batch file\nno such file\nsaid yes\ndid not say no\n0\n", {},
       ""},
      {"Batch", "ForOverWordsAndWildcards",
       {{"LOOP.BAT", "@ECHO OFF\r\nFOR %%F IN (one *.TXT) DO ECHO item %%F\r\n"}, {"A.TXT", "a"},
        {"B.TXT", "b"}},
       {}, {"LOOP", "EXECUTE 'FOR' '%V IN (x y) DO ECHO %V'"}, "",
       "item one\nitem A.TXT\nitem B.TXT\nx \ny \n", {}, "has no FOR"},
      {"Batch", "CallReturnsAndAPlainStartEnds",
       {{"MAIN.BAT", "@ECHO OFF\r\nCALL SUB first\r\nECHO back in main\r\nSUB second\r\nECHO never\r\n"},
        {"SUB.BAT", "ECHO in %0 with %1\r\n"}},
       {}, {"MAIN"}, "", "in SUB with first\nback in main\nin SUB with second\n", {},
       "never returns from a CALL in a batch file that COMMAND /C runs"},
      {"Batch", "EchoOnShowsThePromptAndTheLine", {{"SHOW.BAT", "ECHO hi\r\n@ECHO OFF\r\nECHO quiet\r\n"}},
       {}, {"SHOW"}, "", "\nD>ECHO hi\nhi\nquiet\n", {},
       "shows the prompt $P$G and no blank line"},
      {"Batch", "EnvironmentVariablesInLines",
       {{"ENV.BAT", "@ECHO OFF\r\nECHO [%GREETING%] [%NOSUCH%] 100%%\r\n"}}, {},
       {"SETENV 'GREETING' 'hi'", "ENV"}, "", "[hi] [] 100%\n", {}, ""},
  };
  // The reference stays valid until the static objects are destroyed at program exit; with a plain
  // local vector it would dangle as soon as the function returned. Callers get it as const, so no
  // test can change a row that another one reads.
  return cases;
}
