#include "tests/dos/dosbox_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/glyph_table.h"
#include "tests/support/compile.h"

namespace {

std::string DosModel() { return std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL"; }

// The folder of npm's `emulators` package (DOSBox-X for node).
std::string EmulatorsPackage() {
  const char* e = getenv("VARNEL_EMULATORS_DIR");
  if (e != nullptr && *e != '\0') return e;
  return std::string(VARNEL_SOURCE_DIR) + "/build-emulators/node_modules/emulators";
}

std::string FindOnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string p = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

void PutLe32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; i++) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A quiet machine: no sound devices, no expanded or extended memory
// managers, and the fastest emulation.
const char* const kDosBoxConf =
    "[sdl]\nnosound=true\n"
    "[dosbox]\nmemsize=16\n"
    "[cpu]\ncore=dynamic\ncycles=max\n"
    "[mixer]\nnosound=true\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[midi]\nmpu401=none\n"
    "[dos]\nems=false\nxms=false\numb=false\n";

// The batch file that carries a run's commands. Its first lines mark it as
// the session's own, so that a test's file of the same name is never
// silently replaced by it (a program that runs that file would then run
// the session's commands, itself among them, until memory runs out).
const char* const kSessionName = "SESSION.BAT";
const char* const kSessionMark = "@ECHO OFF\r\nREM The commands of one DOSBox run of the tests.\r\n";

// The ERRORLEVEL ladder: IF ERRORLEVEL n is true for n and every code above.
const char* const kLadderName = "ERRLEVEL.BAT";

std::string Ladder() {
  std::string b = "@ECHO OFF\r\n";
  for (int n = 255; n >= 1; n--)
    b += "IF ERRORLEVEL " + std::to_string(n) + " GOTO L" + std::to_string(n) + "\r\n";
  b += "ECHO 0> %1\r\nGOTO END\r\n";
  for (int n = 255; n >= 1; n--)
    b += ":L" + std::to_string(n) + "\r\nECHO " + std::to_string(n) + "> %1\r\nGOTO END\r\n";
  b += ":END\r\n";
  return b;
}

// Where DOSBox-X does not do what Debian's DOSBox does, and why: the case
// runs in DOSBox only and says so when skipped in DOSBox-X. Each entry
// names the test (suite.name as GoogleTest prints it).
struct EmulatorDifference {
  const char* test;
  const char* what;
};
const EmulatorDifference kDosBoxXDiffers[] = {
    {"DosModelTest.PlatformServicesOnTheMountedDrive",
     "DOSBox-X reports a directory's attributes as 16 (directory only), as DOS does for a "
     "folder made on a mounted drive; DOSBox reports 48 (directory and archive)"},
    {"DosModelTest.ExecuteRunsDosProgramsBatchFilesAndShellCommands",
     "the shell's own messages: DOSBox-X's COMMAND.COM says Bad command or filename - "
     "\"NOSUCH.EXE\" and writes an empty line after a batch file run through COMMAND /C; "
     "DOSBox says Illegal command: NOSUCH.EXE."},
    {"InstallInDosBox.InstallsIntoADosFolder",
     "DOSBox-X's shell starts with PATH=Z:\\;Z:\\SYSTEM;Z:\\BIN;... where DOSBox has "
     "PATH=Z:\\, so the installed PATH has a longer tail after the product folder"},
    {"DosModelTest.ConsoleWritesWrapAndScrollAsOnLinux",
     "DOSBox-X's BIOS teletype output blanks the cell before the cursor on a bell (07h): "
     "a, bell, b reads \" b\" on the screen where DOSBox and Linux show \"ab\""},
    {"DosModelTest.ToneWaitAndDate",
     "DOSBox-X under node keeps a DOS date of its own (1998-07-24) instead of the host's; "
     "its time of day is the host's"},
    {"DosModelTest.BootRestartsTheMachine",
     "DOSBox-X's WebAssembly build stops with a memory access out of bounds when a program "
     "restarts the machine"},
    {"Table/DosCommandsInDosBox.MatchWhatDos5Does/DEL_StarDotStarAsksFirst",
     "DOSBox-X's DEL reads its answer a key at a time: the CR and LF after the first answer "
     "count as answers of their own, so it asks again, and at the end of the redirected input "
     "it waits for the keyboard for ever; DOS 5 reads the answer as a line"},
    {"Table/BatchInDosBox.CompiledProgramGivesTheSame/Call_WithoutCallEndsTheCaller",
     "DOSBox-X's COMMAND.COM writes an empty line when the batch file run from the program "
     "through COMMAND /C ends"},
    {"Table/DosCommandsInDosBox.MatchWhatDos5Does/Redirection_InputOfAProgramFromAFile",
     "DOSBox-X's COMMAND.COM writes an empty line when the batch file run from the program "
     "through COMMAND /C ends"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/ECHO_OnShowsEachCommand",
     "DOSBox-X's COMMAND.COM writes an empty line before an @ line while ECHO is on, where "
     "DOSBox and DOS 5 show nothing for it"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/ECHO_TextKeptByteForByte",
     "DOSBox-X's COMMAND.COM writes ECHO is off. with a full stop where DOS 5 writes ECHO is off"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/ECHO_OnAndOffAsTheStateShows",
     "DOSBox-X's COMMAND.COM writes ECHO is off. and ECHO is on. with a full stop and an empty line after each, where DOS 5 writes neither"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Environment_SeenByTheInterpreterLines",
     "DOSBox-X's COMMAND.COM writes nothing into the redirected output here (not yet explained)"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Goto_LabelsAsCommandComReadsThem",
     "DOSBox-X's COMMAND.COM compares labels in full (GOTO: Label LONGLABEL2 not found.) where DOS 5 reads only their first eight characters"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Goto_ToAParameterNotALabel",
     "DOSBox-X's COMMAND.COM says GOTO: Label three not found. where DOS 5 says Label not found"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Exit_EndsTheProgram",
     "EXIT in a batch file run by DOSBox-X's COMMAND /C does not end it: the lines after it run"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Call_MadeAtRunTime",
     "as in DOSBox, a CALL inside a batch file run by COMMAND /C never returns"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Interpreter_CommandsForAndRedirection",
     "DOSBox-X's COPY lists the names it copies and says 1 File(s) copied. (DOS 5: 1 file(s) copied), and the listing at the end is missing"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Interpreter_ProgramsAndNamesFoundNowhere",
     "DOSBox-X's COMMAND.COM says Bad command or filename - \"NOSUCHPROG\" where DOS 5 says Bad command or file name"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/Parameters_ShiftPastSixteen",
     "DOSBox-X's WebAssembly build stops with a null function in its own COMMAND.COM on this "
     "loop of 17 SHIFTs whenever the host is busy (5 runs of 5 at a load of 8; it passes on a "
     "quiet machine, where the run takes it 6 seconds against 2 for the other rows); DOSBox's "
     "COMMAND.COM checks the row, and the compiled program runs in DOSBox-X"},
    {"Table/BatchInDosBox.CommandComGivesWhatTheTableSays/RealWorld_Installer",
     "DOSBox-X's COMMAND.COM writes nothing into the redirected output here (not yet explained)"},
};

// Why the current test does not run in DOSBox-X ("" when it does).
std::string DosBoxXDifference() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (const EmulatorDifference& d : kDosBoxXDiffers)
    if (name == d.test) return std::string("DOSBox-X differs from DOSBox here: ") + d.what;
  return "";
}

}  // namespace

DosEmulator CurrentDosEmulator() {
  const char* e = getenv("VARNEL_DOS_EMULATOR");
  return e != nullptr && std::string(e) == "dosbox-x" ? DosEmulator::kDosBoxX : DosEmulator::kDosBox;
}

std::string DosTestsUnavailable() {
  if (access(DosModel().c_str(), R_OK) != 0) return "ZORVIK16.MDL was not built (no g++ -m16)";
  if (CurrentDosEmulator() == DosEmulator::kDosBox) {
    if (FindOnPath("dosbox").empty()) return "dosbox is not installed (the DOS tests need it)";
    return "";
  }
  std::string why;
  if (FindOnPath("node").empty()) {
    why = "node is not installed (DOSBox-X runs under it)";
  } else if (access((EmulatorsPackage() + "/dist/emulators.js").c_str(), R_OK) != 0) {
    why = "npm's emulators package is not in " + EmulatorsPackage() +
          " (npm install --prefix build-emulators emulators@8.4.2)";
  }
  // CI asks for the second emulator: there its absence is a failure.
  if (!why.empty() && getenv("VARNEL_REQUIRE_DOSBOX_X") != nullptr)
    ADD_FAILURE() << "DOSBox-X was asked for: " << why;
  if (why.empty()) why = DosBoxXDifference();
  return why;
}

std::string DosExecutableFrom(const std::string& linuxExe) {
  std::string linuxModel = ReadFileBytes(ZorvikModel());
  std::string dosModel = ReadFileBytes(DosModel());
  if (linuxExe.size() < linuxModel.size() + 4) return "";
  std::string out = dosModel;
  out += linuxExe.substr(linuxModel.size(), linuxExe.size() - linuxModel.size() - 4);
  PutLe32(&out, static_cast<uint32_t>(dosModel.size()));
  return out;
}

bool CompilerTargetsDos() {
  static int known = -1;
  if (known < 0) {
    ProcessSpec spec;
    spec.program = DravokExe();
    spec.args = {"--help"};
    known = RunProcess(spec).out.find("--target=dos") != std::string::npos ? 1 : 0;
  }
  return known == 1;
}

std::string CompileForDos(const TempDir& dir, const std::string& name,
                          const std::vector<std::string>& lines) {
  std::string exe = CompileProgram(dir, name, lines);
  if (exe.empty()) return "";
  // The Linux executable stays beside it under a name DOS does not run.
  std::string linuxExe = dir.file(name + ".ELF");
  if (rename(exe.c_str(), linuxExe.c_str()) != 0) return "";
  if (!CompilerTargetsDos()) {
    dir.write(name + ".EXE", DosExecutableFrom(ReadFileBytes(linuxExe)), 0755);
    return linuxExe;
  }
  ProcessSpec spec;
  spec.program = DravokExe();
  spec.args = {name, name, "--target=dos"};
  spec.cwd = dir.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  ProcessResult r = RunProcess(spec);
  if (r.exitCode != 0 || !dir.exists(name + ".EXE")) {
    ADD_FAILURE() << "compile of " << name << " for DOS failed:\n" << CompileReport(dir, r);
    return "";
  }
  return linuxExe;
}

ProcessResult RunDosBox(const TempDir& dir, const std::vector<std::string>& commands,
                        int timeoutSeconds, const std::string& drive) {
  TempDir home;  // DOSBox keeps its own settings file in HOME
  home.write("dosbox.conf", kDosBoxConf);
  std::string batch = kSessionMark;
  for (const std::string& c : commands) batch += c + "\r\n";
  if (dir.exists(kSessionName) && dir.read(kSessionName).rfind(kSessionMark, 0) != 0)
    ADD_FAILURE() << "the test's own " << kSessionName << " would be replaced by the session's";
  if (dir.exists(kLadderName) && dir.read(kLadderName) != Ladder())
    ADD_FAILURE() << "the test's own " << kLadderName << " would be replaced by the session's";
  dir.write(kSessionName, batch);
  dir.write(kLadderName, Ladder());
  ProcessSpec spec;
  spec.cwd = home.path();
  if (CurrentDosEmulator() == DosEmulator::kDosBoxX) {
    // The runner enforces the timeout itself and still copies back what
    // is there; the kill is for a runner that hangs.
    spec.program = FindOnPath("node");
    spec.args = {VARNEL_SOURCE_DIR "/tests/dos/dosboxx_run.js",
                 EmulatorsPackage(),
                 dir.path(),
                 home.file("dosbox.conf"),
                 drive,
                 kSessionName,
                 std::to_string(timeoutSeconds)};
    spec.timeoutSeconds = timeoutSeconds + 30;
    // The WebAssembly build now and then stops on a null function pointer
    // of its own, at no fixed place, and under load node itself sometimes
    // ends without a word; the folder is written back only after a
    // complete run, so a crashed run is simply made again, and so is one whose
    // end the emulator showed but whose end file it lost (the runner's 3). A
    // timeout (the runner's 2, or our kill) is not: it would only take as
    // long again.
    ProcessResult r;
    for (int attempt = 0; attempt < 5; attempt++) {
      r = RunProcess(spec);
      const bool crashed = (r.exitCode == 1 && r.err.find("RuntimeError") != std::string::npos) ||
                           (r.exitCode == 1 && r.err.empty()) || r.exitCode == 3 ||
                           (r.exitCode == -1 && r.signal != SIGKILL);
      if (!crashed) break;
      fprintf(stderr, "DOSBox-X crashed (exit %d, signal %d), run again: %s\n", r.exitCode,
              r.signal, r.err.c_str());
    }
    if (r.exitCode != 0)
      ADD_FAILURE() << "DOSBox-X did not end normally (exit " << r.exitCode << ", signal "
                    << r.signal << "):\n" << r.out << r.err;
    return r;
  }
  spec.program = FindOnPath("dosbox");
  spec.args = {"-conf", home.file("dosbox.conf"),
               "-c",    "mount " + drive + " \"" + dir.path() + "\"",
               "-c",    drive + ":",
               "-c",    std::string("CALL ") + kSessionName,
               "-c",    "exit"};
  spec.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", home.path()}};
  spec.unsetEnv = {"DISPLAY"};
  spec.timeoutSeconds = timeoutSeconds;
  ProcessResult r = RunProcess(spec);
  if (r.exitCode != 0) ADD_FAILURE() << "dosbox did not end normally:\n" << r.out << r.err;
  return r;
}

std::string RecordErrorLevel(const std::string& name) {
  return std::string("CALL ") + kLadderName + " " + name;
}

int RecordedErrorLevel(const TempDir& dir, const std::string& name) {
  if (!dir.exists(name)) return -1;
  return atoi(dir.read(name).c_str());
}

namespace {

std::string ToHost(const std::string& dos, uint8_t firstGlyph) {
  std::string out;
  for (size_t i = 0; i < dos.size(); i++) {
    uint8_t c = static_cast<uint8_t>(dos[i]);
    if (c == '\r' && i + 1 < dos.size() && dos[i + 1] == '\n') continue;
    // A dump shows 7Fh as its glyph too; text keeps it as it is.
    const uint8_t lastPlain = firstGlyph == 0 ? 0x7F : 0x7E;
    if ((c >= firstGlyph && c <= lastPlain) || c == '\n') {
      out.push_back(static_cast<char>(c));
    } else {
      char utf[4];
      out.append(utf, static_cast<size_t>(GlyphUtf8(c, utf)));
    }
  }
  return out;
}

}  // namespace

std::string DosTextToHost(const std::string& dos) { return ToHost(dos, 0); }
std::string DosScreenDumpToHost(const std::string& dos) { return ToHost(dos, 32); }

std::string WithoutEndBlanks(const std::string& s) {
  std::string out, line;
  for (char c : s) {
    if (c == '\n') {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      out += line + "\n";
      line.clear();
    } else {
      line += c;
    }
  }
  return out + line;
}

std::string DosName(const std::string& name) {
  std::string d;
  for (char c : name) d += c == '/' ? '\\' : c;
  return d;
}
