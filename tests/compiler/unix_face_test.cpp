// The Unix face: dravok started under that name, with GNU options, no
// screen, diagnostics on standard error and the summary on standard output;
// and the options both faces share (--help, --version, --target, --model).
#include "compiler/unix_face.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compiler_state.h"
#include "compiler/unix_options.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

// The lower-case name matters: the face is chosen by the name the program is started under, so a
// path ending in DRAVOK would bring up the DOS face and its screen.
std::string UnixDravok() { return std::string(VARNEL_BIN_DIR) + "/dravok"; }

// Runs one command line with dir as the working folder and waits for its exit code, standard
// output and standard error. The program can be replaced, for a copy of the compiler that stands
// in another folder. There is no parameter for standard input; tests that feed a source or keys
// through it fill a ProcessSpec of their own.
ProcessResult RunUnix(const TempDir& dir, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {},
                      const std::string& program = UnixDravok()) {
  ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.cwd = dir.path();
  spec.env = env;
  // Taken out of the environment so that the shell the tests run in cannot change the result. With
  // NO_COLOR gone, a test that finds plain text on a pipe knows the pipe is the reason and not the
  // variable.
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV", "NO_COLOR"};
  return RunProcess(spec);
}

// Lists one folder, without going into its subfolders. Names that begin with a dot are included,
// since directory_iterator leaves out only "." and "..", so a hidden temporary left behind would
// show up in a comparison.
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path))
    names.push_back(e.path().filename());
  // directory_iterator gives the names in no fixed order. The tests compare whole vectors, so the
  // lists they expect must be in this same byte order, where upper case comes before lower:
  // ZORVIK.MDL stands before hello.vrl.
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kHello = "WRITELIN 'Hello'\r\n";

// What a command line gives, as "field=value" words (and the names of the
// flags that are set), or the usage error.
std::string Described(const UnixOptions& o) {
  // An error hides whatever was parsed before it: "a.vrl b.vrl" gives only the text about the
  // extra operand, not source=a.vrl as well.
  if (!o.error.empty()) return Std(o.error);
  std::string d;
  // Puts a space in front of each word but the first, so the result can be compared with the
  // wanted text without trimming.
  auto add = [&d](const std::string& word) { d += (d.empty() ? "" : " ") + word; };
  // The order of this table and of the flags below fixes the order of the words, whatever order
  // the options came in: "-o out a.vrl" is described as "source=a.vrl output=out". A new field
  // needs a row here, or the cases cannot see it.
  const std::pair<const char*, const ByteText*> texts[] = {{"source", &o.source},
                                                              {"output", &o.output},
                                                              {"listingFile", &o.listingFile},
                                                              {"model", &o.model},
                                                              {"target", &o.target}};
  for (const auto& [name, value] : texts)
    if (!value->empty()) add(std::string(name) + "=" + Std(*value));
  const std::pair<const char*, bool> flags[] = {{"listing", o.listing},
                                                {"map", o.map},
                                                {"quiet", o.quiet},
                                                {"help", o.help},
                                                {"version", o.version}};
  for (const auto& [name, on] : flags)
    if (on) add(name);
  return d;
}

// Rules the cases pin down: letters can be bundled and the last may take the next word (-qmo x); a
// long name may be cut while it stays unique, so --mod is --model but --m could also be --map;
// "--" ends the options. The map turns the listing on, and so does a listing file name. Help needs
// no source and accepts too many, yet an unknown option beside it is still an error.
TEST(UnixOptions, ParsedTheGnuWay) {
  const struct {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"a.vrl"}, "source=a.vrl"},
      {{"-o", "out", "a.vrl"}, "source=a.vrl output=out"},
      {{"-oout", "a.vrl"}, "source=a.vrl output=out"},
      {{"a.vrl", "-mq"}, "source=a.vrl listing map quiet"},
      {{"-qmo", "x", "a.vrl"}, "source=a.vrl output=x listing map quiet"},
      {{"--map", "--quiet", "a.vrl"}, "source=a.vrl listing map quiet"},
      {{"--listing", "a.vrl"}, "source=a.vrl listing"},
      {{"--listing=l.err", "a.vrl"}, "source=a.vrl listingFile=l.err listing"},
      {{"--model=m.mdl", "a.vrl"}, "source=a.vrl model=m.mdl"},
      {{"--model", "m.mdl", "a.vrl"}, "source=a.vrl model=m.mdl"},
      {{"--mod=m", "--tar=dos", "a.vrl"}, "source=a.vrl model=m target=dos"},
      {{"--", "-a.vrl"}, "source=-a.vrl"},
      {{"-h"}, "help"},
      {{"--help", "a.vrl", "b.vrl"}, "help"},
      {{"--help", "--bogus"}, "unrecognized option '--bogus'"},
      {{"--vers"}, "version"},
      {{"-"}, "source=-"},
      {{}, "no source file given"},
      {{"a.vrl", "b.vrl"}, "extra operand 'b.vrl'"},
      {{"-x", "a.vrl"}, "invalid option -- 'x'"},
      {{"a.vrl", "-o"}, "option requires an argument -- 'o'"},
      {{"--bogus", "a.vrl"}, "unrecognized option '--bogus'"},
      {{"--m", "a.vrl"}, "option '--m' is ambiguous; possibilities: '--map' '--model'"},
      {{"--map=yes", "a.vrl"}, "option '--map' doesn't allow an argument"},
      {{"a.vrl", "--model"}, "option '--model' requires an argument"},
  };
  for (const auto& c : cases) {
    std::string line;
    // The joined arguments serve only as the message of a failed check, to tell which row it was.
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(Described(ParseUnixOptions(Own(c.args))), c.want) << line;
  }
}

// Only the last part of the path counts, and its case must match exactly: /usr/bin/dravok is the
// Unix face, /opt/varnel/DRAVOK is not. An added extension, as in dravok.sh, also leads to the DOS
// face.
TEST(UnixFace, FaceChosenByTheNameItWasStartedAs) {
  EXPECT_TRUE(IsUnixFaceName("dravok"));
  EXPECT_TRUE(IsUnixFaceName("/usr/bin/dravok"));
  EXPECT_FALSE(IsUnixFaceName("DRAVOK.EXE"));
  EXPECT_FALSE(IsUnixFaceName("/opt/varnel/DRAVOK"));
  EXPECT_FALSE(IsUnixFaceName("dravok.sh"));
}

// Faulty sources and what dravok writes for them, whole, as gcc writes its
// own: every report at its line and column in that order (an undeclared
// variable at its first use, one report for the variables a line uses,
// the second pass's repeat left out), the line as written with a caret
// under the column, the warnings among the errors, nothing on standard
// output and nothing created.
TEST(UnixFace, DiagnosticsOfFaultySources) {
  // 10 characters up to and including the opening quote, 250 of x and the closing quote make 261,
  // six more than a line can have. The report therefore stands at column 256, the first character
  // that does not fit. The line after it in that source is too long as well, but only within its
  // comment, and gets no report.
  const std::string longLine = "WRITELIN '" + std::string(250, 'x') + "'";
  // The marks follow the columns: a word is underlined in full with its quotes, so 'toolong' gets
  // a caret and eight tildes, and a missing operand is marked just past the end of the line,
  // column 10 for the nine characters of "WRITEAT 1". A tab counts as one column and is shown as
  // one space, which keeps the caret under its word.
  const struct {
    const char* name;
    std::string source;
    // 1 as soon as the source has one error, however many warnings stand around it; 0 when there
    // are warnings alone, and then the executable is made.
    int exitCode;
    std::string err;
  } cases[] = {
      {"errors",
       "WRITE X\r\n"
       "GOTO NOWHERE\r\n"
       "\tVARIABLE N 3 'toolong' ; a comment\r\n"
       "WRITE X\r\n"
       "WRITEAT 1\r\n"
       "SETVAR 'A' 'B'\r\n"
       "CONCAT 'A' 'B'\r\n",
       1,
       "bad.vrl:1:7: error: Variable not defined: X\n"
       "    1 | WRITE X\n"
       "      |       ^\n"
       "bad.vrl:2:6: error: Label not defined: NOWHERE\n"
       "    2 | GOTO NOWHERE\n"
       "      |      ^~~~~~~\n"
       "bad.vrl:3:15: error: Initial value longer than max len: N\n"
       "    3 |  VARIABLE N 3 'toolong' ; a comment\n"
       "      |               ^~~~~~~~~\n"
       "bad.vrl:5:10: error: WRITEAT needs 3 operands; 1 given\n"
       "    5 | WRITEAT 1\n"
       "      |          ^\n"
       "bad.vrl:6:8: warning: SETVAR stores into the literal \"A\", which changes it everywhere in "
       "the program\n"
       "    6 | SETVAR 'A' 'B'\n"
       "      |        ^~~\n"
       "bad.vrl:7:8: error: CONCAT stores into operand 1, which must be a variable, not the "
       "literal \"A\"\n"
       "    7 | CONCAT 'A' 'B'\n"
       "      |        ^~~\n"},
      {"words that fit the line",
       "VARIABLE A 5\r\n"
       "COMPARE A\r\n"
       "COMPARE\r\n"
       "GOTO\r\n"
       "LABEL\r\n"
       "WRITE \"open\r\n"
       "VARIABLE B\r\n"
       "?FILEEXI\r\n" +
           longLine + "\r\nWRITELIN 'fine' ; a comment cut at 255" + std::string(250, '.') +
           "\r\n",
       1,
       "bad.vrl:2:10: error: COMPARE needs two values to compare; 1 given\n"
       "    2 | COMPARE A\n"
       "      |          ^\n"
       "bad.vrl:3:8: error: COMPARE needs two values to compare; 0 given\n"
       "    3 | COMPARE\n"
       "      |        ^\n"
       "bad.vrl:4:5: error: GOTO needs the label to go to\n"
       "    4 | GOTO\n"
       "      |     ^\n"
       "bad.vrl:5:6: error: LABEL needs the label's name\n"
       "    5 | LABEL\n"
       "      |      ^\n"
       "bad.vrl:6:7: error: Quoted literal not terminated\n"
       "    6 | WRITE \"open\n"
       "      |       ^\n"
       "bad.vrl:7:11: error: VARIABLE needs the maximum length after the name\n"
       "    7 | VARIABLE B\n"
       "      |           ^\n"
       "bad.vrl:8:9: error: ?FILEEXI needs the name to look for\n"
       "    8 | ?FILEEXI\n"
       "      |         ^\n"
       "bad.vrl:9:256: error: the line has 261 characters, more than the 255 a line can have; "
       "the rest would be dropped\n"
       "    9 | " + longLine.substr(0, 255) + "\n"
       "      | " + std::string(255, ' ') + "^\n"},
      {"lengths of VARIABLE",
       "VARIABLE V 300\r\n"
       "VARIABLE W -1\r\n"
       "VARIABLE U 256\r\n"
       "VARIABLE Z 0\r\n"
       "WRITE U\r\n",
       1,
       "bad.vrl:1:12: warning: length 300 is taken modulo 256: V gets the maximum length 44\n"
       "    1 | VARIABLE V 300\n"
       "      |            ^~~\n"
       "bad.vrl:2:12: warning: length -1 is taken modulo 256: W gets the maximum length 255\n"
       "    2 | VARIABLE W -1\n"
       "      |            ^~\n"
       "bad.vrl:3:12: warning: length 256, taken modulo 256, is 0 and declares nothing: U is "
       "not declared\n"
       "    3 | VARIABLE U 256\n"
       "      |            ^~~\n"
       "bad.vrl:4:12: warning: length 0 declares nothing: Z is not declared\n"
       "    4 | VARIABLE Z 0\n"
       "      |            ^\n"
       "bad.vrl:5:7: error: Variable not defined: U\n"
       "    5 | WRITE U\n"
       "      |       ^\n"},
      {"batch-file syntax",
       "IF EXIST FOO GOTO START\r\n"
       "ECHO \"hi\"\r\n"
       "ECHO Hello, world\r\n"
       "@ECHO OFF\r\n"
       "IF ERRORLEVEL 1 GOTO FAILED\r\n"
       ":START\r\n"
       "REM a comment\r\n"
       "CLS\r\n"
       "COPY %1 'A:'\r\n",
       1,
       "bad.vrl:1:1: warning: IF is batch-file syntax, not Varnel; Varnel writes ?FILEEXI \"FOO\" "
       "START\n"
       "    1 | IF EXIST FOO GOTO START\n"
       "      | ^~\n"
       "bad.vrl:1:4: error: Variables not defined: EXIST, FOO, GOTO, START\n"
       "    1 | IF EXIST FOO GOTO START\n"
       "      |    ^~~~~\n"
       "bad.vrl:2:1: warning: ECHO runs the command interpreter's ECHO; Varnel writes WRITELIN "
       "\"hi\"\n"
       "    2 | ECHO \"hi\"\n"
       "      | ^~~~\n"
       "bad.vrl:3:1: warning: ECHO runs the command interpreter's ECHO; Varnel writes WRITELIN "
       "\"Hello, world\"\n"
       "    3 | ECHO Hello, world\n"
       "      | ^~~~\n"
       "bad.vrl:3:6: error: Variables not defined: HELLO, WORLD\n"
       "    3 | ECHO Hello, world\n"
       "      |      ^~~~~\n"
       "bad.vrl:4:1: warning: @ECHO OFF is not needed: a Varnel program shows none of its lines\n"
       "    4 | @ECHO OFF\n"
       "      | ^~~~~\n"
       "bad.vrl:4:7: error: Variable not defined: OFF\n"
       "    4 | @ECHO OFF\n"
       "      |       ^~~\n"
       "bad.vrl:5:1: warning: IF is batch-file syntax, not Varnel; Varnel writes COMPARE "
       "ERRORLEVEL 1 FAILED NEXT FAILED, then LABEL NEXT\n"
       "    5 | IF ERRORLEVEL 1 GOTO FAILED\n"
       "      | ^~\n"
       "bad.vrl:5:22: error: Variable not defined: FAILED\n"
       "    5 | IF ERRORLEVEL 1 GOTO FAILED\n"
       "      |                      ^~~~~~\n"
       "bad.vrl:6:1: warning: :START is a batch-file label; Varnel writes LABEL START\n"
       "    6 | :START\n"
       "      | ^~~~~~\n"
       "bad.vrl:7:1: warning: REM runs as a command; a Varnel comment is a line that begins "
       "with ;\n"
       "    7 | REM a comment\n"
       "      | ^~~\n"
       "bad.vrl:7:5: error: Variables not defined: A, COMMENT\n"
       "    7 | REM a comment\n"
       "      |     ^\n"
       "bad.vrl:8:1: warning: CLS runs the command interpreter's CLS; Varnel writes CLEAR\n"
       "    8 | CLS\n"
       "      | ^~~\n"
       "bad.vrl:9:6: warning: %1 is a batch-file parameter; Varnel writes CLP%1 (declared with "
       "VARIABLE)\n"
       "    9 | COPY %1 'A:'\n"
       "      |      ^~\n"
       "bad.vrl:9:6: error: Variable not defined: %1\n"
       "    9 | COPY %1 'A:'\n"
       "      |      ^~\n"},
      {"warnings only",
       "WRTELIN 'hi'\r\n"
       "VARIABEL\r\n"
       "ADD N 1\r\n"
       "WRITELIN \"shouldn't be\"\r\n"
       "VARIABLE K 1\r\n"
       "READKEY K\r\n"
       "EXECUTE '" + std::string(80, 'n') + "'\r\n"
       "SHOW '" + std::string(125, 'a') + "'\r\n",
       0,
       "bad.vrl:1:1: warning: WRTELIN is no keyword and runs as an external command; did you "
       "mean WRITELIN?\n"
       "    1 | WRTELIN 'hi'\n"
       "      | ^~~~~~~\n"
       "bad.vrl:2:1: warning: VARIABEL is no keyword and runs as an external command; did you "
       "mean VARIABLE?\n"
       "    2 | VARIABEL\n"
       "      | ^~~~~~~~\n"
       "bad.vrl:3:1: warning: ADD is a reserved keyword and compiles to nothing\n"
       "    3 | ADD N 1\n"
       "      | ^~~\n"
       "bad.vrl:4:10: warning: a quote inside a word ends the literal \"shouldn\" there (an "
       "apostrophe is a quote too); the rest of the word is dropped\n"
       "    4 | WRITELIN \"shouldn't be\"\n"
       "      |          ^~~~~~~~~\n"
       "bad.vrl:7:9: warning: the program name has 80 characters, more than the 79 a program "
       "name can have; the line is never run\n"
       "    7 | EXECUTE '" + std::string(80, 'n') + "'\n"
       "      |         ^" + std::string(81, '~') + "\n"
       "bad.vrl:8:1: warning: the command line has at least 127 characters after the program "
       "name, more than the 126 a program can be given; the line is never run\n"
       "    8 | SHOW '" + std::string(125, 'a') + "'\n"
       "      | ^~~~\n"},
      {"UTF-8, and a character without a code page 437 form shown as written",
       "WRITELIN 'Gr\xC3\xBC\xC3\x9F"
       "e'\r\nWRITELIN 'Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC'\r\n",
       1,
       "bad.vrl:2:17: error: No code page 437 form for character: U+20AC\n"
       "    2 | WRITELIN 'Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC'\n"
       "      |                 ^\n"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("m.mdl", StandInModel());
    d.write("bad.vrl", c.source);
    // -q keeps the summary away, so standard output must be empty even for the source that
    // compiles. The model is named outright because m.mdl is not the name the compiler looks for
    // by itself.
    ProcessResult r = RunUnix(d, {"-q", "--model=m.mdl", "bad.vrl"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    std::vector<std::string> expected = {"bad.vrl", "m.mdl"};
    // Put in front, not at the end, because "bad" sorts before "bad.vrl" and the list is compared
    // with sorted names.
    if (c.exitCode == 0) expected.insert(expected.begin(), "bad");
    EXPECT_EQ(Entries(d.path()), expected) << c.name;
  }
}

// "dravok -" reads the source from standard input (the output is then
// named with -o), and names it <stdin> in its reports; a DOS program whose
// name is no 8.3 name is warned of.
TEST(UnixFace, SourceFromStandardInputAndDosNames) {
  const struct {
    // The run gets --model in front of these words. Where the DOS target is wanted, it has to be
    // the second word of the row, since the loop looks for it in that place to choose the model.
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string err;
    // What the run adds to the four files written beforehand. It stays empty when the compile
    // fails, even though -o named an output.
    std::vector<std::string> created;
  } cases[] = {
      {"from standard input", {"-q", "-o", "hi", "-"}, kHello, 0, "", {"hi"}},
      {"from standard input, with an error",
       {"-q", "-o", "hi", "-"},
       "GOTO X\n",
       1,
       "<stdin>:1:6: error: Label not defined: X\n    1 | GOTO X\n      |      ^\n",
       {}},
      {"standard input without -o",
       {"-q", "-"},
       kHello,
       2,
       "dravok: error: a source read from standard input needs -o FILE to name the executable\n",
       {}},
      {"DOS name of 8.3", {"-q", "--target=dos", "-o", "HELLO.EXE", "hello.vrl"}, "", 0, "",
       {"HELLO.EXE"}},
      {"DOS name too long",
       {"-q", "--target=dos", "-o", "verylongname.exe", "hello.vrl"},
       "",
       0,
       "hello.vrl: warning: the output name verylongname.exe is no DOS name (8 characters, a dot "
       "and 3 more): DOS shows it as another name, such as VERYLO~1.EXE\n",
       {"verylongname.exe"}},
      {"DOS name of the source's",
       {"-q", "--target=dos", "longsourcename.vrl"},
       "",
       0,
       "longsourcename.vrl: warning: the output name longsourcename.EXE is no DOS name (8 "
       "characters, a dot and 3 more): DOS shows it as another name, such as LONGSO~1.EXE\n",
       {"longsourcename.EXE"}},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("ZORVIK16.MDL", StandInDosModel());
    // Both sources are written for every row, also for those that read standard input, so that one
    // list of expected names serves them all.
    d.write("hello.vrl", kHello);
    d.write("longsourcename.vrl", kHello);
    ProcessSpec spec;
    spec.program = UnixDravok();
    spec.args = c.args;
    // The test looks at c.args and not at spec.args, where the insertion moves each word one place
    // on. Every row has at least two words, so index 1 is there. The model must fit the target: a
    // DOS target refuses the Linux model.
    spec.args.insert(spec.args.begin(), "--model=" + std::string(c.args[1] == "--target=dos"
                                                                      ? "ZORVIK16.MDL"
                                                                      : "ZORVIK.MDL"));
    spec.cwd = d.path();
    spec.input = c.input;
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    std::vector<std::string> expected = {"ZORVIK.MDL", "ZORVIK16.MDL", "hello.vrl",
                                         "longsourcename.vrl"};
    expected.insert(expected.end(), c.created.begin(), c.created.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(d.path()), expected) << c.name;
  }
}

// Without -o the output takes the source's name less its extension, in either case of letters, and
// goes into the source's folder: sub/prog.VRL becomes sub/prog. A listing without a name is
// QELVIN.ERR in the folder of the output, not of the source, so -o sub/x puts it into sub.
TEST(UnixFace, OutputNameListingAndSummary) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> created;  // besides the sources and the model
    std::string out;
  } cases[] = {
      {"default name",
       {"hello.vrl"},
       {"hello"},
       "hello: 1 source lines, 3 variables (25 bytes), 2 commands (14 bytes)\n"},
      {"default name in the source's folder", {"-q", "sub/prog.VRL"}, {"sub/prog"}, ""},
      {"named output", {"-q", "-o", "sub/other", "hello.vrl"}, {"sub/other"}, ""},
      {"listing beside the output",
       {"-q", "--listing", "-o", "sub/x", "hello.vrl"},
       {"sub/QELVIN.ERR", "sub/x"},
       ""},
      {"named listing", {"-q", "--listing=l.txt", "hello.vrl"}, {"hello", "l.txt"}, ""},
      {"map implies the listing", {"-qm", "hello.vrl"}, {"QELVIN.ERR", "hello"}, ""},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("hello.vrl", kHello);
    // The compiler is given names inside this folder but is not asked to create it, so it has to
    // stand there before the run.
    std::filesystem::create_directory(d.file("sub"));
    d.write("sub/prog.VRL", kHello);
    ProcessResult r = RunUnix(d, c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    std::vector<std::string> all = Entries(d.path());
    // Entries does not descend, so the subfolder is read on its own and its names get the prefix
    // that the rows use. The folder itself is also an entry of d, which is why "sub" is among the
    // expected names.
    for (const std::string& s : Entries(d.file("sub"))) all.push_back("sub/" + s);
    std::vector<std::string> expected = {"ZORVIK.MDL", "hello.vrl", "sub", "sub/prog.VRL"};
    expected.insert(expected.end(), c.created.begin(), c.created.end());
    // Both lists are put together from pieces and must be sorted again before they can be compared
    // as wholes.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected) << c.name;
  }
  // The rows above check which files appear; from here on the contents count. One folder serves
  // two compiles in a row, the second of which finds an output in its way.
  TempDir d;
  d.write("ZORVIK.MDL", StandInModel());
  d.write("hello.vrl", kHello);
  ProcessResult r = RunUnix(d, {"-m", "hello.vrl"});
  std::string listing = d.read("QELVIN.ERR");
  EXPECT_NE(listing.find("Varnel Map of hello\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Literal (No Name)  5 Hello\n"), std::string::npos) << listing;
  // An existing output is replaced without a question.
  d.write("hello", "old");
  r = RunUnix(d, {"hello.vrl"});
  EXPECT_EQ(r.exitCode, 0);
  // The executable begins with the bytes of the model, followed by the compiled program. If the
  // three bytes of "old" were still there, this comparison would fail.
  EXPECT_EQ(d.read("hello").substr(0, StandInModel().size()), StandInModel());
}

// Exit code 2 means that the run was refused, in contrast to 1 for a source with errors. Each row
// must leave the folder as it was: no output, no listing, no temporary. Only wrong usage adds the
// line that points to --help; the other refusals are one line that begins with "dravok: error:".
TEST(UnixFace, RefusalsExitWithTwo) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"usage",
       {"--bogus", "hello.vrl"},
       "dravok: unrecognized option '--bogus'\nTry 'dravok --help' for more information.\n"},
      {"no source", {"nothere.vrl"}, "dravok: error: cannot find nothere.vrl\n"},
      {"no extension to drop",
       {"noext"},
       "dravok: error: the output would replace the source noext; name the output with -o\n"},
      {"listing over the source",
       {"--listing=hello.vrl", "hello.vrl"},
       "dravok: error: the listing hello.vrl would replace the source or the output\n"},
      {"output through a linked folder",
       {"-o", "sub/hello.vrl", "hello.vrl"},
       "dravok: error: the output would replace the source hello.vrl; name the output with -o\n"},
      {"output through /proc/self/cwd",
       {"-o", "/proc/self/cwd/hello.vrl", "hello.vrl"},
       "dravok: error: the output would replace the source hello.vrl; name the output with -o\n"},
      {"listing through a linked folder",
       {"--listing=sub/hello.vrl", "hello.vrl"},
       "dravok: error: the listing sub/hello.vrl would replace the source or the output\n"},
      {"listing over the output",
       {"--listing=out", "-o", "out", "hello.vrl"},
       "dravok: error: the listing out would replace the source or the output\n"},
      {"listing over a batch file the batch source CALLs",
       {"--listing=sub.bat", "main.bat"},
       "dravok: error: the listing sub.bat would replace a batch file\n"},
      {"missing model",
       {"--model=none.mdl", "hello.vrl"},
       "dravok: error: cannot find the runtime model none.mdl\n"},
      {"model of no kind",
       {"--model=hello.vrl", "hello.vrl"},
       "dravok: error: Cannot use hello.vrl (it is neither an ELF nor an MZ executable).\n"},
      {"unknown target",
       {"--target=cpm", "hello.vrl"},
       "dravok: error: Unknown target [cpm]: the only target is dos\n"},
      {"DOS target without its model",
       {"--target=dos", "hello.vrl"},
       "dravok: error: cannot find the runtime model ZORVIK16.MDL (beside the compiler, in PATH, "
       "or --model=FILE)\n"},
      {"DOS model cut short",
       {"--target=dos", "--model=short.mdl", "hello.vrl"},
       "dravok: error: Cannot use short.mdl (the file is cut short or damaged).\n"},
      {"DOS target on a Linux model",
       {"--target=dos", "--model=ZORVIK.MDL", "hello.vrl"},
       "dravok: error: Cannot use ZORVIK.MDL (it is no MZ executable for DOS).\n"},
      {"output that is a FIFO (the executable would replace it)",
       {"-o", "pipe.vrl", "hello.vrl"},
       "dravok: error: Cannot write pipe.vrl (not a regular file).\n"},
      {"source that is a FIFO (its open would block)",
       {"pipe.vrl"},
       "dravok: error: Cannot compile pipe.vrl (not a regular file).\n"},
      {"batch source that is a FIFO",
       {"--from=bat", "pipe.vrl"},
       "dravok: error: Cannot compile pipe.vrl (not a regular file).\n"},
      {"Varnel source form of a Varnel source",
       {"--emit-vrl", "hello.vrl"},
       "dravok: --emit-vrl needs a batch file (a .BAT or --from=bat)\nTry 'dravok --help' for more "
       "information.\n"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("hello.vrl", kHello);
    d.write("noext", kHello);
    d.write("main.bat", "@ECHO OFF\r\nCALL sub.bat\r\n");
    d.write("sub.bat", "ECHO in sub\r\n");
    d.write("short.mdl", StandInDosModel().substr(0, 150));  // its header says 200 bytes
    // A FIFO without a writer would make a plain open for reading wait for ever. The rows that use
    // it as a source therefore also check that the kind of file is looked at before it is opened.
    ASSERT_EQ(mkfifo(d.file("pipe.vrl").c_str(), 0644), 0);
    // The link leads back to the folder itself, so sub/hello.vrl and hello.vrl are one file under
    // two spellings. Comparing the names as text would let the output replace the source; the
    // refusal has to come from comparing the files.
    ASSERT_EQ(symlink(".", d.file("sub").c_str()), 0);
    // The build puts ZORVIK16.MDL beside the compiler; a copy of the
    // compiler in a folder of its own has no DOS model beside it.
    TempDir alone;
    std::string program = UnixDravok();
    // The row is recognised by its name, so the text here and the one in the table must be changed
    // together. Otherwise the compiler would run from its usual folder, find the DOS model there
    // and compile.
    if (std::string(c.name) == "DOS target without its model") {
      // The copy needs the execute bits, and it has to keep the lower-case name, or it would start
      // with the other face.
      alone.write("dravok", ReadFileBytes(UnixDravok()), 0755);
      program = alone.file("dravok");
    }
    // PATH is one of the places searched for a model. A short fixed one keeps a ZORVIK16.MDL
    // installed elsewhere on the machine from being found and turning the refusal into a compile.
    ProcessResult r = RunUnix(d, c.args, {{"PATH", "/usr/bin:/bin"}}, program);
    EXPECT_EQ(r.exitCode, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    // The same list for every row, written in sorted order. The FIFO and the link are entries like
    // the rest, so their loss would be noticed too.
    EXPECT_EQ(Entries(d.path()),
              (std::vector<std::string>{"ZORVIK.MDL", "hello.vrl", "main.bat", "noext", "pipe.vrl",
                                        "short.mdl", "sub", "sub.bat"}))
        << c.name;
    // The list above holds names only. A listing written over this batch file would leave the
    // names unchanged, so its bytes are compared as well.
    EXPECT_EQ(d.read("sub.bat"), "ECHO in sub\r\n") << c.name;
  }
}

// A listing the user named is written where the name leads: a FIFO there
// (as /dev/stdout may be) is neither replaced by a file nor deleted when
// the run is interrupted.
TEST(UnixFace, NamedListingThatIsNoFileIsLeftInPlace) {
  TempDir d;
  std::string source;
  // 39 bytes a line, 7.8 million in all, to make the two passes last long enough for the signal to
  // arrive while they run.
  for (int i = 0; i < 200000; i++) source += "; a comment line, read in both passes\r\n";
  d.write("big.vrl", source);
  std::string model = StandInModel();
  // The model is filled up to 16 MiB so that copying it into the executable takes time as well,
  // which gives the signal another stretch of work to interrupt.
  model.resize(16 << 20, 'm');
  d.write("ZORVIK.MDL", model);
  ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0644), 0);
  // The two short delays aim at different moments of the run; the last gives it 30 seconds. The
  // FIFO is made once, before the loop, so if one round replaced or deleted it, the check in that
  // round fails and the test ends there.
  for (const char* delay : {"0.05", "0.2", "30"}) {
    ProcessSpec spec;
    spec.program = "/usr/bin/timeout";
    spec.args = {"-s", "TERM", delay, UnixDravok(), "-q", "--listing=fifo", "big.vrl"};
    spec.cwd = d.path();
    ProcessResult r = RunProcess(spec);
    // timeout exits with 124 when it had to send the signal and otherwise passes on the exit code
    // of dravok. Which of the two happens depends on the speed of the machine, so both are
    // accepted; anything else is a failure.
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 124) << delay << " " << r.exitCode << r.err;
    struct stat st;
    // lstat looks at the name itself and does not follow a link, so a link to some FIFO put in its
    // place would not pass for the one made above.
    ASSERT_EQ(lstat(d.file("fifo").c_str(), &st), 0) << delay;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << delay;
  }
}

// The same source gives the same bytes after the model for both targets;
// only the model in front differs.
TEST(UnixFace, DosTargetAppendsTheSameProgramToTheDosModel) {
  // The two files are cut apart at the known lengths of their models. What follows is compared
  // without its last four bytes, then those four are checked by themselves.
  TempDir d;
  d.write("ZORVIK.MDL", StandInModel());
  d.write("ZORVIK16.MDL", StandInDosModel());
  d.write("hello.vrl", kHello);
  ASSERT_EQ(RunUnix(d, {"-q", "-o", "linux", "hello.vrl"}).exitCode, 0);
  ProcessResult r = RunUnix(d, {"-q", "--target=dos", "-o", "dos", "hello.vrl"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string linux = d.read("linux"), dos = d.read("dos");
  std::string program = linux.substr(StandInModel().size());
  EXPECT_EQ(dos.substr(0, StandInDosModel().size()), StandInDosModel());
  std::string dosProgram = dos.substr(StandInDosModel().size());
  // Everything but the trailer, which holds the model's size.
  EXPECT_EQ(dosProgram.substr(0, dosProgram.size() - 4), program.substr(0, program.size() - 4));
  // The size of the DOS model, lowest byte first: C8h is 200.
  EXPECT_EQ(Hex(dosProgram.substr(dosProgram.size() - 4)), "C8 00 00 00");
  // Without -o the DOS executable gets the extension DOS needs to run it.
  r = RunUnix(d, {"-q", "--target=dos", "hello.vrl"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Compared whole with the file made under -o: the name of the output leaves no trace in its
  // bytes. The same holds for the executables of the DOS face further down.
  EXPECT_EQ(d.read("hello.EXE"), dos);
  // The DOS face knows the same options.
  r = RunDravok(d, {"hello", "DOSFACE", "--target=dos"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(d.read("DOSFACE.EXE"), dos);
  // No --target here: a model that is an MZ executable is enough to get a DOS program, the same to
  // the byte as the one made with the option.
  r = RunDravok(d, {"--model=ZORVIK16.MDL", "hello", "MODEL"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(d.read("MODEL.EXE"), dos);
  r = RunDravok(d, {"--model=none.mdl", "hello", "NONE"});  // named: no pathname question
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Cannot find none.mdl."), std::string::npos) << r.out;
  EXPECT_FALSE(d.exists("NONE.EXE"));
  // The DOS face shows the unknown word in capitals and writes its messages to standard output,
  // which is why r.out is searched here and not r.err. The exit code is 2, as in the Unix face.
  r = RunDravok(d, {"hello", "X", "--bogus"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Unknown parameter [--BOGUS]"), std::string::npos) << r.out;
  EXPECT_FALSE(d.exists("X.EXE"));
}

// --help and --version of both faces: on standard output, exit code 0,
// nothing asked, drawn or created.
TEST(UnixFace, HelpAndVersionOfBothFaces) {
  const struct {
    bool unixFace;
    std::string arg;
    std::string begins;
  } cases[] = {
      {true, "--help", "Usage: dravok [OPTION]... SOURCE\n"},
      {true, "-h", "Usage: dravok [OPTION]... SOURCE\n"},
      {true, "--version", "dravok Varnel Ver 1.4b\n"},
      {false, "--help",
       "Usage: DRAVOK [SourceFileName or ?] [OutputFileName or +M] [+M] [options]\n"},
      {false, "--version", "DRAVOK Varnel Ver 1.4b\n"},
  };
  for (const auto& c : cases) {
    TempDir d;
    // Without a screen there is no screen dump, even when one is asked for.
    ProcessSpec spec;
    spec.program = c.unixFace ? UnixDravok() : DravokPath();
    // There is no prog.vrl in the folder. Exit code 0 therefore shows that these options are
    // answered before the source is looked for, and that they work after an operand too.
    spec.args = {"prog", c.arg};
    spec.cwd = d.path();
    spec.input = "x";
    // The dump would go into the same folder, so the check that the folder is empty covers it
    // together with the executable and the listing.
    spec.env = {{"VARNEL_SCREEN_DUMP", d.file("dump.txt")}};
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 0) << c.arg;
    EXPECT_EQ(r.out.substr(0, c.begins.size()), c.begins) << c.arg;
    // 1Bh begins the terminal sequences for colour and cursor; without that byte nothing was
    // drawn.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.arg;
    EXPECT_EQ(r.err, "") << c.arg;
    EXPECT_TRUE(Entries(d.path()).empty()) << c.arg;
  }
}

// Nothing but plain text goes to a pipe, whatever TERM says; colour comes
// only with standard error a terminal and NO_COLOR unset.
TEST(UnixFace, ColourOnlyOnATerminal) {
  TempDir d;
  d.write("ZORVIK.MDL", StandInModel());
  d.write("bad.vrl", "WRTELIN 'x'\r\nGOTO NOWHERE\r\n");
  d.write("hello.vrl", kHello);
  // One source with reports and one that compiles with a summary, so that both output streams have
  // text in which a colour sequence could stand.
  for (const char* source : {"bad.vrl", "hello.vrl"}) {
    ProcessResult r = RunUnix(d, {source}, {{"TERM", "xterm-256color"}});
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << source;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << source;
  }
  std::vector<Diagnostic> one = {{2, false, "Label not defined: NOWHERE", "GOTO NOWHERE", 6, 7}};
  EXPECT_EQ(FormatDiagnostics("bad.vrl", Own(one), true),
            "\x1b[1mbad.vrl:2:6:\x1b[0m \x1b[1;31merror:\x1b[0m Label not defined: NOWHERE\n"
            "    2 | GOTO NOWHERE\n"
            "      |      \x1b[1;32m^~~~~~~\x1b[0m\n");
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script is not installed";
  const struct {
    const char* noColor;
    // An empty NO_COLOR counts as unset, as the first row shows. TERM=dumb turns colour off by
    // itself.
    const char* term;
    bool colour;
  } terminals[] = {{"", "xterm", true}, {"1", "xterm", false}, {"", "dumb", false}};
  for (const auto& c : terminals) {
    ProcessSpec spec;
    spec.program = "/usr/bin/script";
    // script runs the command on a pseudo-terminal, so standard error is a terminal for dravok
    // although the test reads a pipe. Both streams of dravok come back together as the standard
    // output of script, hence the searches in r.out; the typescript goes to /dev/null.
    spec.args = {"-qec", UnixDravok() + " bad.vrl", "/dev/null"};
    spec.cwd = d.path();
    spec.env = {{"NO_COLOR", c.noColor}, {"TERM", c.term}};
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.out.find("\x1b[1;31merror:") != std::string::npos, c.colour)
        << "NO_COLOR=" << c.noColor << " TERM=" << c.term << "\n"
        << r.out;
    // Makes sure that the reports were written at all. Without it the rows that expect no colour
    // would also pass if dravok had not started.
    EXPECT_NE(r.out.find("bad.vrl:2:"), std::string::npos) << r.out;
  }
}

// Ctrl-C in make (SIGINT) or SIGTERM at any moment of a compile: dravok
// ends and leaves neither a temporary, nor a partial executable, nor an
// unfinished listing.
TEST(UnixFace, InterruptedAtAnyMomentLeavesNothingUnfinished) {
  TempDir d;
  std::string source;
  // A thousand real commands give the executable and the listing something to hold; the comment
  // lines that follow add only reading time.
  for (int i = 0; i < 1000; i++) source += "WRITELIN 'line " + std::to_string(i) + "'\r\n";
  for (int i = 0; i < 200000; i++) source += "; a comment line, read in both passes\r\n";
  d.write("big.vrl", source);
  std::string model = StandInModel();
  model.resize(16 << 20, 'm');
  d.write("ZORVIK.MDL", model);
  for (const char* sig : {"INT", "TERM"})
    for (const char* delay : {"0.03", "0.1", "0.2", "0.3"}) {
      ProcessSpec spec;
      spec.program = "/usr/bin/timeout";
      spec.args = {"-s", sig, delay, UnixDravok(), "-q", "--listing", "big.vrl"};
      spec.cwd = d.path();
      ProcessResult r = RunProcess(spec);
      std::string how = std::string(sig) + " after " + delay + " s";
      ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 124) << how << " " << r.exitCode << r.err;
      // What is there is whole: the executable once renamed into place, the
      // listing once closed (after the executable); nothing else.
      std::vector<std::string> expected = {"ZORVIK.MDL", "big.vrl"};
      if (d.exists("big")) {
        std::string exe = d.read("big");
        // The last four bytes of the executable hold the model's size, lowest byte first: 16 MiB
        // is 01000000h. As they stand at the very end, finding them shows that the file was
        // written to its end.
        EXPECT_EQ(Hex(exe.substr(exe.size() - 4)), "00 00 00 01") << how;  // the model's size
        expected.push_back("big");
      }
      if (d.exists("QELVIN.ERR")) {
        // The text the test looks for closes a finished listing; one that was cut off would lack
        // it.
        EXPECT_NE(d.read("QELVIN.ERR").find("needs no other file."), std::string::npos) << how;
        EXPECT_TRUE(d.exists("big")) << how;
        expected.push_back("QELVIN.ERR");
      }
      if (r.exitCode == 0) {
        // The two sources, the executable and the listing. After exit code 124 there may be two,
        // three or four names, but a run that ended by itself must have made both of its files.
        EXPECT_EQ(expected.size(), 4u) << how;
      }
      std::sort(expected.begin(), expected.end());
      // The list holds only names accepted above, so a temporary makes this fail whatever it is
      // called.
      EXPECT_EQ(Entries(d.path()), expected) << how;
      // Each round has to start without results, or a file from the one before would be taken for
      // its own. Removing a name that is not there is no error.
      std::filesystem::remove(d.file("big"));
      std::filesystem::remove(d.file("QELVIN.ERR"));
    }
}

// File names beyond ASCII are the user's bytes: used as they are, and shown
// as the same UTF-8 by both faces.
TEST(UnixFace, NamesBeyondAsciiAreShownAsGiven) {
  TempDir d;
  d.write("ZORVIK.MDL", StandInModel());
  // The literal is split before the e because a hex escape takes in every hex digit that follows
  // it, and e is one: \x9Fe would be read as a single number too large for a char.
  d.write(
      "gr\xC3\xBC\xC3\x9F"
      "e.vrl",
      "GOTO NOWHERE\r\n");
  d.write("s\xC3\xBC\xC3\x9F.vrl", kHello);
  ProcessResult r = RunUnix(d, {"s\xC3\xBC\xC3\x9F.vrl"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Nine bytes, not characters: the two letters beyond ASCII take two bytes each. For the same
  // reason the longer name in the next report needs 23 bytes up to "error:".
  EXPECT_EQ(r.out.substr(0, 9), "s\xC3\xBC\xC3\x9F: 1 ");
  EXPECT_TRUE(d.exists("s\xC3\xBC\xC3\x9F"));
  r = RunUnix(d, {"gr\xC3\xBC\xC3\x9F"
                  "e.vrl"});
  EXPECT_EQ(r.err.substr(0, 23),
            "gr\xC3\xBC\xC3\x9F"
            "e.vrl:1:6: error:")
      << r.err;
  r = RunUnix(d, {"--model=n\xC3\xB6.mdl", "s\xC3\xBC\xC3\x9F.vrl"});
  EXPECT_EQ(r.err, "dravok: error: cannot find the runtime model n\xC3\xB6.mdl\n");
  r = RunDravok(d, {"s\xC3\xBC\xC3\x9F", "--model=n\xC3\xB6.mdl"});
  // The DOS face writes the file names in capitals but changes only the ASCII letters; the two
  // others keep their bytes. The name given with --model stays as typed, as the next check shows.
  EXPECT_NE(r.out.find("Building S\xC3\xBC\xC3\x9F.EXE from S\xC3\xBC\xC3\x9F.VRL\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Cannot find n\xC3\xB6.mdl.\n"), std::string::npos) << r.out;
}

// A name given to dravok that is no UTF-8 (Latin-1 caf E9h) keeps its
// bytes: the output is written under them, never as the glyphs they stand
// for in code page 437 (cafΘ), which may be another file of the user's.
TEST(UnixFace, NamesThatAreNoUtf8KeepTheirBytes) {
  // In each row the written name holds a byte that is not valid UTF-8, and the other name holds
  // the UTF-8 form of that byte's glyph. E9h is the Greek theta in code page 437, CE 98 in UTF-8;
  // FFh is the no-break space, C2 A0.
  const struct {
    const char* name;
    bool unixFace;
    std::vector<std::string> args;
    std::string written;  // the output's host name
    std::string other;    // the name of its glyphs, the user's own file
  } cases[] = {
      {"Unix face, output from the source", true, {"caf\xE9.vrl"}, "caf\xE9", "caf\xCE\x98"},
      {"Unix face, -o", true, {"-o", "o3\xFF", "caf\xE9.vrl"}, "o3\xFF", "o3\xC2\xA0"},
      {"DOS face", false, {"caf\xE9.vrl"}, "CAF\xE9.EXE", "CAF\xCE\x98.EXE"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ZORVIK.MDL", StandInModel());
    d.write("caf\xE9.vrl", kHello);
    // Written before the run, under the name that a conversion through code page 437 would lead
    // to. If the output went there, these bytes would be gone.
    d.write(c.other, "the user's own");
    ProcessResult r = c.unixFace ? RunUnix(d, c.args) : RunDravok(d, c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << r.err << r.out;
    EXPECT_EQ(d.read(c.other), "the user's own") << c.name;
    EXPECT_TRUE(d.exists(c.written)) << c.name;
    // The check above does not end the test when it fails, so a missing file must not be read
    // here.
    if (d.exists(c.written)) {
      EXPECT_EQ(d.read(c.written).substr(0, StandInModel().size()), StandInModel()) << c.name;
    }
  }
}

// A working folder that must not be written: dravok puts nothing there.
TEST(UnixFace, CompileFromAReadOnlyFolder) {
  TempDir d;
  std::filesystem::create_directory(d.file("ro"));
  std::filesystem::create_directory(d.file("src"));
  d.write("src/hello.vrl", kHello);
  d.write("m.mdl", StandInModel());
  // Without write permission a temporary or a listing in the working folder would make the compile
  // fail for an ordinary user. Root may write all the same, and for that case the folder is also
  // checked to be empty.
  chmod(d.file("ro").c_str(), 0555);
  ProcessSpec spec;
  spec.program = UnixDravok();
  // Both paths are relative to the read-only folder. The output goes beside the source, into src,
  // which can be written.
  spec.args = {"--model=../m.mdl", "../src/hello.vrl"};
  spec.cwd = d.file("ro");
  ProcessResult r = RunProcess(spec);
  // Given back at once, before the checks, so that no result can leave a folder behind that its
  // owner cannot write to.
  chmod(d.file("ro").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Entries(d.file("ro")).empty());
  EXPECT_TRUE(d.exists("src/hello"));
}

// The Varnel source of --emit-vrl is written whole or not at all: when the
// disk fills (here a file size limit) the file that stood at the name keeps
// its bytes, and no partial or temporary file is left.
TEST(UnixFace, VarnelSourceThatCannotBeWrittenLeavesNothingHalfWritten) {
  TempDir d;
  std::string batch;
  for (int i = 0; i < 400; i++) batch += "ECHO line " + std::to_string(i) + " of a long batch file\r\n";
  d.write("LONG.BAT", batch);
  // The file that -o names exists beforehand, because the test is about what becomes of it when
  // the new text does not fit.
  d.write("OLD.VRL", "; kept\r\n");
  ProcessSpec spec;
  // The limit is set by a shell, whose exec hands it on to dravok, the word after the script that
  // arrives as $0. Going over the limit raises SIGXFSZ, which would end the process; ignored
  // signals stay ignored through exec, so the write fails with an error instead and dravok can
  // report it and clean up.
  spec.program = "/bin/sh";
  // 16 blocks of 512 bytes: far less than the source form of 400 lines.
  spec.args = {"-c", "ulimit -f 16 && trap '' XFSZ && exec \"$0\" --emit-vrl -o OLD.VRL LONG.BAT",
               UnixDravok()};
  spec.cwd = d.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("dravok: error: cannot write OLD.VRL"), std::string::npos) << r.err;
  EXPECT_EQ(d.read("OLD.VRL"), "; kept\r\n");
  // LONG.BAT and OLD.VRL. A third name would be a temporary that was left behind.
  EXPECT_EQ(Entries(d.path()).size(), 2u);
}

}  // namespace
