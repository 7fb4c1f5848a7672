#include "tests/batch/batch_cases.h"

namespace {

// A program that ends with the exit code `code`.
std::pair<std::string, std::vector<std::string>> EndsWith(const char* name, int code) {
  return {name, {"HALT " + std::to_string(code)}};
}

}  // namespace

const std::vector<BatchCase>& BatchCases() {
  static const std::vector<BatchCase> cases = {
      // ECHO: text byte for byte, quotes of both kinds, %% and ECHO.
      {"ECHO", "TextKeptByteForByte",
       {"@ECHO OFF", "ECHO It's \"done\" at 100%%", "ECHO.", "ECHO.dot", "echo", "ECHO 'a' \"b\"  c  "},
       {}, {}, {}, "",
       "It's \"done\" at 100%\n\ndot\nECHO is off\n'a' \"b\"  c  \n", 0, {}, "", {"DOSBox's ECHO alone ends ECHO is off with a full stop", ""}},
      {"ECHO", "OnAndOffAsTheStateShows",
       {"@ECHO OFF", "ECHO", "@ECHO ON", "@ECHO", "@ECHO OFF"}, {}, {}, {}, "",
       "ECHO is off\nECHO is on\n", 0, {}, "", {"DOSBox's ECHO alone ends ECHO is off with a full stop", ""}},
      // While ECHO is on each command is shown, after a line end, behind the
      // prompt and with its variables put in; labels and @ lines are not.
      {"ECHO", "OnShowsEachCommand",
       {"@PROMPT $Q$G$$", "SET X=1", "ECHO hi %X%", "REM rem", ":LBL", "ECHO OFF", "@ECHO at",
        "ECHO done"},
       {}, {}, {}, "", "\n=>$SET X=1\n\n=>$ECHO hi 1\nhi 1\n\n=>$REM rem\n\n=>$ECHO OFF\nat\ndone\n",
       0, {}, "", {"DOSBox's shell has no PROMPT and shows a command without the line end before it", ""}},
      // Remarks, @ and blank lines give nothing.
      {"REM", "RemarksAndColonsGiveNothing",
       {"@ECHO OFF", "REM ECHO no", "@REM ECHO no", ":: ECHO no", "", "   ", "ECHO done"}, {}, {},
       {}, "", "done\n", 0, {}, ""},

      // Parameters: %0 is the name the batch file was started by; a missing
      // one is empty; SHIFT moves them down and %0 with them.
      {"Parameters", "ZeroToNine",
       {"@ECHO OFF", "ECHO %0 [%1] [%2] [%3]"}, {"a", "b"}, {}, {}, "",
       "CASE [a] [b] []\n", 0, {}, ""},
      {"Parameters", "ShiftLoopOverAll",
       {"@ECHO OFF", ":TOP", "IF \"%1\"==\"\" GOTO END", "ECHO %1", "SHIFT", "GOTO TOP", ":END",
        "ECHO last %0"},
       {"x", "y", "z"}, {}, {}, "", "x\ny\nz\nlast z\n", 0, {}, ""},
      // More parameters than %1-%9 and the 16 a program holds: SHIFT brings
      // each one in, the 17th too.
      {"Parameters", "ShiftPastSixteen",
       {"@ECHO OFF", "ECHO %9", ":TOP", "IF \"%1\"==\"\" GOTO END", "SET ALL=%ALL%%1", "SHIFT",
        "GOTO TOP", ":END", "ECHO %ALL% %0"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"},
       {}, {}, "", "i\nabcdefghijklmnopq q\n", 0, {}, ""},
      {"Parameters", "InTheMiddleOfWords",
       {"@ECHO OFF", "ECHO pre%1post %1%2 %%1"}, {"A", "B"}, {}, {}, "", "preApost AB %1\n", 0,
       {}, ""},

      // The environment: SET changes it, %NAME% reads it where it is used,
      // an empty value removes the variable, and an unknown one is empty.
      {"Environment", "SetAndRead",
       {"@ECHO OFF", "SET GREETING=hello world", "ECHO [%GREETING%]", "set greeting=bye",
        "ECHO [%GREETING%] [%greeting%]", "SET GREETING=", "ECHO [%GREETING%]%NOSUCH%."},
       {}, {}, {}, "", "[hello world]\n[bye] [bye]\n[].\n", 0, {}, ""},
      // A value that grows in a loop fits, as it does at the prompt, and
      // is shown whole, longer than a screen line.
      {"Environment", "LongValueGrownInALoop",
       {"@ECHO OFF", "SET X=", ":MORE", "SET X=%X%xxxxxxxxxx",
        "IF NOT \"%X%\"==\"" + std::string(90, 'x') + "\" GOTO MORE", "ECHO %X%", "SET X="},
       {}, {}, {}, "", std::string(90, 'x') + "\n", 0, {}, "",
       {"the environment of DOSBox's COMMAND /C has no room for it: Not enough environment space "
        "left.", ""}},
      {"Environment", "PathAndPromptKept",
       {"@ECHO OFF", "PATH D:\\TOOLS;D:\\BIN", "ECHO %PATH%", "PROMPT $P$G", "ECHO %PROMPT%",
        "PATH ;", "ECHO [%PATH%]"},
       {}, {}, {}, "", "D:\\TOOLS;D:\\BIN\n$P$G\n[]\n", 0, {}, "",
       {"DOSBox's shell has no PROMPT, and its PATH ; sets the path to ;", ""}},
      {"Environment", "SeenByTheInterpreterLines",
       {"@ECHO OFF", "SET NAME=OUT", "ECHO %NAME% line> %NAME%.TXT", "TYPE %NAME%.TXT"}, {}, {},
       {}, "", "OUT line\n", 0, {{"OUT.TXT", "OUT line\r\n"}}, "", {"in DOSBox's shell a redirected line inside the batch file ends the redirection of the batch file's own output", ""}},

      // IF ERRORLEVEL n holds for n and above; NOT turns it round; the
      // batch file leaves the level of its last program.
      {"IfErrorlevel", "LevelAndAbove",
       {"@ECHO OFF", "RC3", "IF ERRORLEVEL 4 ECHO four", "IF ERRORLEVEL 3 ECHO three",
        "IF ERRORLEVEL 2 ECHO two", "IF NOT ERRORLEVEL 3 ECHO not three",
        "IF NOT ERRORLEVEL 4 ECHO not four", "ECHO keeps it", "IF ERRORLEVEL 3 ECHO still"},
       {}, {}, {EndsWith("RC3", 3)}, "", "three\ntwo\nnot four\nkeeps it\nstill\n", 3, {}, ""},
      {"IfErrorlevel", "GotoOnLevel",
       {"@ECHO OFF", "RC0", "IF ERRORLEVEL 1 GOTO BAD", "ECHO good", "GOTO END", ":BAD",
        "ECHO bad", ":END"},
       {}, {}, {EndsWith("RC0", 0)}, "", "good\n", 0, {}, ""},

      // IF EXIST with a name written, from a parameter and from the
      // environment.
      {"IfExist", "WrittenParameterAndEnvironment",
       {"@ECHO OFF", "IF EXIST A.TXT ECHO a is there", "IF NOT EXIST B.TXT ECHO no b",
        "IF EXIST B.TXT ECHO wrong", "IF EXIST %1 ECHO %1 too", "SET F=A.TXT",
        "if exist %F% echo via %F%"},
       {"A.TXT"}, {{"A.TXT", "a"}}, {}, "", "a is there\nno b\nA.TXT too\nvia A.TXT\n", 0, {},
       ""},
      // With wildcards any matching file answers.
      {"IfExist", "Wildcards",
       {"@ECHO OFF", "IF EXIST *.TXT ECHO some text", "IF EXIST *.DOC ECHO wrong",
        "IF NOT EXIST ?.DOC ECHO no doc", "IF EXIST A.T?T ECHO a by ?", "IF EXIST %1 ECHO %1 too",
        "IF EXIST D*.* ECHO wrong"},
       {"*.TX?"}, {{"A.TXT", "a"}, {"B.DAT", "b"}}, {}, "",
       "some text\nno doc\na by ?\n*.TX? too\n", 0, {}, ""},

      // IF a==b compares texts byte for byte: case counts, and numbers are
      // texts like any other.
      {"IfEquals", "TextsByteForByte",
       {"@ECHO OFF", "IF \"%1\"==\"x\" ECHO is x", "IF NOT %1==y ECHO not y", "IF 01==1 ECHO wrong",
        "IF abc==ABC ECHO wrong", "IF NOT \"%2\"==\"\" ECHO wrong", "IF %1==x IF NOT %1==z ECHO nested"},
       {"x"}, {}, {}, "", "is x\nnot y\nnested\n", 0, {}, ""},

      // Labels: case-blind, the rest of the line ignored, eight characters
      // counted; GOTO to a label further up or down.
      {"Goto", "LabelsAsCommandComReadsThem",
       {"@ECHO OFF", "GOTO skip", "ECHO never", ":SKIP the rest is ignored", "ECHO after",
        "goto LONGLABEL2", "ECHO never", ":longlabel1", "ECHO eight counted"},
       {}, {}, {}, "", "after\neight counted\n", 0, {}, "", {"DOSBox's shell compares labels whole, DOS 5 on 8 characters", ""}},
      // GOTO %1: a jump table over the labels; a label that is nowhere ends
      // the batch file with "Label not found".
      {"Goto", "ToAParameter",
       {"@ECHO OFF", "GOTO %1", ":ONE", "ECHO one", "GOTO END", ":Two", "ECHO two", ":END"},
       {"two"}, {}, {}, "", "two\n", 0, {}, ""},
      {"Goto", "ToAParameterNotALabel",
       {"@ECHO OFF", "GOTO %1", ":ONE", "ECHO one"}, {"three"}, {}, {}, "",
       "Label not found\n", 0, {}, "", {"DOSBox says GOTO: Label three not found. where DOS 5 says Label not found", ""}},

      // PAUSE waits for a key.
      {"Pause", "WaitsForAKey",
       {"@ECHO OFF", "ECHO before", "PAUSE", "ECHO after"}, {}, {}, {}, "k",
       "before\nPress any key to continue . . .\nafter\n", 0, {}, "", {"DOSBox's PAUSE says Press any key to continue. without the dots", "the same PAUSE runs in DOSBox's shell"}},
      // EXIT in a batch file run from the prompt has no effect: the primary
      // command interpreter is not left, and ERRORLEVEL stays what it was.
      {"Exit", "HasNoEffectFromThePrompt",
       {"@ECHO OFF", "RC2", "ECHO a", "EXIT", "ECHO b", "IF ERRORLEVEL 2 EXIT", "ECHO c"}, {}, {},
       {EndsWith("RC2", 2)}, "", "a\nb\nc\n", 2, {}, ""},

      // CALL: a batch file found now is compiled in, with parameters of its
      // own and the caller's back afterwards; one made only at run time runs
      // as a batch file; one started without CALL ends the caller.
      {"Call", "CompiledInWithItsOwnParameters",
       {"@ECHO OFF", "CALL SUB one %1", "ECHO back %0 %1 %FROMSUB%"}, {"main"},
       {{"SUB.BAT", "@ECHO sub %0 %1 %2\r\n@SET FROMSUB=yes\r\n@GOTO END\r\n@ECHO never\r\n:END\r\n"}},
       {}, "", "sub SUB one main\nback CASE main yes\n", 0, {}, "", {"DOSBox's CALL never returns inside COMMAND /C", ""}},
      {"Call", "MadeAtRunTime",
       {"@ECHO OFF", "COPY LATER.TXT LATE.BAT > NUL", "CALL LATE x", "ECHO back"}, {},
       {{"LATER.TXT", "@ECHO late %1\r\n"}}, {}, "", "late x\nback\n", 0, {}, "", {"DOSBox's CALL never returns inside COMMAND /C", "the CALL runs in DOSBox's shell"}},
      {"Call", "WithoutCallEndsTheCaller",
       {"@ECHO OFF", "SUB", "ECHO never"}, {}, {{"SUB.BAT", "@ECHO sub\r\n"}}, {}, "", "sub\n", 0,
       {}, ""},

      // Everything else is carried out by the command interpreter, exactly
      // as written: its commands, FOR, redirection and pipes.
      {"Interpreter", "CommandsForAndRedirection",
       {"@echo off", "copy A.TXT B.TXT", "type B.TXT", "for %%F in (A B) do echo [%%F]",
        "echo line> OUT.TXT", "echo more>>OUT.TXT", "del A.TXT", "dir /b *.TXT"},
       {}, {{"A.TXT", "text\r\n"}}, {}, "",
       "        1 file(s) copied\ntext\n[A]\n[B]\nB.TXT\nOUT.TXT\n", 0,
       {{"OUT.TXT", "line\r\nmore\r\n"}, {"B.TXT", "text\r\n"}}, "", {"DOSBox's shell has no FOR and its own COPY message", "the lines run in DOSBox's shell"}},
      {"Interpreter", "ProgramsAndNamesFoundNowhere",
       {"@ECHO OFF", "NOSUCHPROG arg", "RC4", "IF ERRORLEVEL 4 ECHO four"}, {}, {},
       {EndsWith("RC4", 4)}, "", "Bad command or file name\nfour\n", 4, {}, "", {"DOSBox says Illegal command: NOSUCHPROG. for Bad command or file name", "the name runs in DOSBox's shell"}},

      // Trimmed real-world kinds of batch file, written for these tests.
      {"RealWorld", "Installer",
       {"@ECHO OFF", "REM Installs the data files into the folder given.",
        "IF \"%1\"==\"\" GOTO USAGE", "IF EXIST %1\\MARK.DAT GOTO ALREADY", "MD %1",
        "COPY *.DAT %1 > NUL", "ECHO Installed to %1.", "GOTO END", ":ALREADY",
        "ECHO Already installed in %1.", "GOTO END", ":USAGE", "ECHO Usage: INSTALL folder", ":END"},
       {"DEST"}, {{"MARK.DAT", "m"}, {"TWO.DAT", "t"}}, {}, "", "Installed to DEST.\n", 0,
       {{"DEST/MARK.DAT", "m"}, {"DEST/TWO.DAT", "t"}}, "written for this table", {"in DOSBox's shell a redirected line inside the batch file ends the redirection of the batch file's own output", ""}},
      {"RealWorld", "MenuByParameter",
       {"@ECHO OFF", ":MENU", "IF \"%1\"==\"\" GOTO HELP", "GOTO OPT%1", ":OPT1",
        "ECHO Building...", "SHIFT", "GOTO MENU", ":OPT2", "ECHO Cleaning...", "SHIFT",
        "GOTO MENU", ":HELP", "ECHO Done."},
       {"2", "1"}, {}, {}, "", "Cleaning...\nBuilding...\nDone.\n", 0, {},
       "written for this table"},
  };
  return cases;
}
