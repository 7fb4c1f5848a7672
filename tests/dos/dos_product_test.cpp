// The DOS product from end to end, in headless DOSBox on a drive that
// holds nothing but the distribution and two files of the user's: the
// self-extractor unpacks it, INSTALL installs it with typed answers,
// DRAVOK compiles at the DOS prompt (a program that runs and sets
// ERRORLEVEL, a batch file, and a faulty source whose listing is the
// Linux compiler's),
// and WENTRAX removes every product file (the archives too) and nothing
// else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/dos/dosbox_session.h"
#include "tests/support/process.h"
#include "tests/support/product_list.h"

namespace {

const std::string kDosDist = VARNEL_BIN_DIR "/../dist/dos/";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The files of the DOS distribution that the archive holds.
std::vector<std::string> StagedFiles() {
  std::vector<std::string> names;
  for (const std::string& f : PackedFiles()) {
    struct stat st;
    if (stat((kDosDist + "stage/" + f).c_str(), &st) == 0) names.push_back(f);
  }
  return names;
}

const char* const kHello[] = {"WRITELIN \"Hello from DOS\"", "HALT 7"};
// A batch file with a parameter, a loop over SHIFT and a label.
const char* const kGreet[] = {"@ECHO OFF", ":NEXT", "IF \"%1\"==\"\" GOTO END", "ECHO Hello, %1",
                              "SHIFT", "GOTO NEXT", ":END", "ECHO Done"};
// Two errors: an unknown variable and a jump to a label that is missing.
const char* const kFaulty[] = {"VARIABLE NAME 10", "SETVAR NAMES \"x\"", "GOTO NOWHERE", "HALT 0"};

std::string DosSource(const char* const* lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += std::string(lines[i]) + "\r\n";
  return text;
}

// The listing that the Linux compiler's DOS face writes for the source.
std::string LinuxListing(const std::string& source) {
  TempDir work;
  work.write("FAULTY.VRL", source);
  ProcessSpec spec;
  spec.program = VARNEL_BIN_DIR "/DRAVOK.EXE";
  spec.args = {"FAULTY"};
  spec.cwd = work.path();
  RunProcess(spec);
  return work.exists("QELVIN.ERR") ? work.read("QELVIN.ERR") : "";
}

// The commands that GUIDE.DOC gives for the DOS package, in their order:
// the lines set in by nine blanks from its paragraph "The DOS package."
// up to the next section.
std::vector<std::string> GuideDosCommands() {
  std::ifstream in(VARNEL_SOURCE_DIR "/docs/GUIDE.DOC", std::ios::binary);
  std::vector<std::string> commands;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("The DOS package.", 0) == 0) inside = true;
    if (!inside) continue;
    if (line.rfind("9  ", 0) == 0) break;
    if (line.size() > 9 && line.compare(0, 9, std::string(9, ' ')) == 0 && line[9] != ' ')
      commands.push_back(line.substr(9));
  }
  return commands;
}

TEST(DosProduct, UnpackInstallCompileRunAndRemove) {
  const std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> staged = StagedFiles();
  ASSERT_FALSE(staged.empty()) << "no DOS distribution in " << kDosDist;
  TempDir dir;
  dir.write("VARNEL14.EXE", ReadFileBytes(kDosDist + "VARNEL14.EXE"));
  dir.write("VARNEL14.LZH", ReadFileBytes(kDosDist + "VARNEL14.LZH"));
  mkdir(dir.file("NOTES").c_str(), 0755);
  dir.write("NOTES/README.DOC", "My own notes, not Varnel's.\r\n");
  // The Linux package is no DOS product file.
  dir.write("NOTES/VARNEL14.LZH", ReadFileBytes(kDosDist + "../VARNEL14.LZH"));

  // Unpacking into an empty folder asks nothing.
  // Generous times: DOSBox-X under node unpacks slowly on a loaded machine.
  RunDosBox(dir, {"MD DIST", "VARNEL14 DIST > UNPACK.LOG", RecordErrorLevel("UNPACK.RC")}, 100);
  const std::string unpack = DosTextToHost(dir.read("UNPACK.LOG"));
  EXPECT_EQ(RecordedErrorLevel(dir, "UNPACK.RC"), 0) << unpack;
  EXPECT_TRUE(Contains(unpack, std::to_string(staged.size()) +
                                   " files unpacked. Start INSTALL there to install Varnel.\n"))
      << unpack;
  for (const std::string& f : staged) {
    EXPECT_TRUE(Contains(unpack, "  DIST\\" + f + "  ")) << f;
    EXPECT_TRUE(dir.read("DIST/" + f) == ReadFileBytes(kDosDist + "stage/" + f)) << f;
  }
  // Without the DOS compiler the distribution lacks DRAVOK.EXE, which
  // INSTALL asks for first: a stand-in lets the rest run, and is no
  // product file for WENTRAX.
  const bool compiler = dir.exists("DIST/DRAVOK.EXE");
  if (!compiler) dir.write("DIST/DRAVOK.EXE", "a stand-in for the compiler\r\n");

  dir.write("INSTALL.KEY", "C:\\VARNEL\r\nyy");
  dir.write("WENTRAX.KEY", "YN");
  std::vector<std::string> commands = {"CD DIST", "INSTALL < \\INSTALL.KEY > \\INSTALL.LOG",
                                       "CD \\", "SET > ENV.LOG"};
  if (compiler) {
    mkdir(dir.file("WORK").c_str(), 0755);
    dir.write("WORK/HELLO.VRL", DosSource(kHello, std::size(kHello)));
    dir.write("WORK/FAULTY.VRL", DosSource(kFaulty, std::size(kFaulty)));
    dir.write("WORK/GREET.BAT", DosSource(kGreet, std::size(kGreet)));
    for (const char* c : {"CD WORK", "DRAVOK HELLO > \\HELLO.CMP", "DRAVOK GREET.BAT > \\GREET.CMP",
                          "DRAVOK FAULTY > \\FAULTY.CMP", "CD \\", "WORK\\HELLO > HELLO.LOG"}) {
      commands.push_back(c);
    }
    commands.push_back(RecordErrorLevel("HELLO.RC"));
    commands.push_back("WORK\\GREET DOS ANEW > GREET.LOG");
  }
  commands.push_back("WENTRAX < WENTRAX.KEY > WENTRAX.LOG");
  RunDosBox(dir, commands, 180);

  const std::string install = DosTextToHost(dir.read("INSTALL.LOG"));
  EXPECT_TRUE(Contains(install, "Varnel is installed in C:\\VARNEL\n")) << install;
  EXPECT_FALSE(Contains(install, "missing")) << install;
  const std::string env = DosTextToHost(dir.read("ENV.LOG"));
  EXPECT_TRUE(Contains(env, "VARNEL=C:\\VARNEL\n")) << env;
  EXPECT_TRUE(Contains(env, "PATH=C:\\VARNEL;")) << env;

  if (compiler) {
    EXPECT_EQ(DosTextToHost(dir.read("HELLO.LOG")), "Hello from DOS\n");
    EXPECT_EQ(RecordedErrorLevel(dir, "HELLO.RC"), 7);
    EXPECT_EQ(DosTextToHost(dir.read("GREET.LOG")), "Hello, DOS\nHello, ANEW\nDone\n")
        << DosTextToHost(dir.read("GREET.CMP"));
    EXPECT_FALSE(dir.exists("WORK/FAULTY.EXE"));
    // The same listing, its lines ended as each system ends them.
    const std::string fromLinux = LinuxListing(DosSource(kFaulty, std::size(kFaulty)));
    EXPECT_TRUE(Contains(fromLinux, "[NOWHERE] Label not defined")) << fromLinux;
    EXPECT_EQ(DosTextToHost(dir.read("WORK/QELVIN.ERR")), fromLinux);
  }

  // WENTRAX: every product file on the drive is gone, the installed ones,
  // the unpacked ones and (when it is the whole product) the archive; the
  // user's README.DOC and the compiled program stay.
  const std::string removed = DosTextToHost(dir.read("WENTRAX.LOG"));
  for (const std::string& f : staged) {
    for (const char* folder : {"DIST/", "VARNEL/"}) {
      EXPECT_FALSE(dir.exists(folder + f)) << folder << f << "\n" << removed;
    }
    EXPECT_TRUE(Contains(removed, "\\VARNEL\\" + f + " deleted\n")) << f;
  }
  EXPECT_EQ(dir.read("NOTES/README.DOC"), "My own notes, not Varnel's.\r\n");
  EXPECT_TRUE(dir.exists("NOTES/VARNEL14.LZH"));
  EXPECT_FALSE(Contains(removed, "NOTES")) << removed;
  if (compiler) {
    EXPECT_FALSE(dir.exists("VARNEL14.EXE")) << removed;
    EXPECT_FALSE(dir.exists("VARNEL14.LZH")) << removed;
    EXPECT_TRUE(dir.exists("WORK/HELLO.EXE"));
    EXPECT_TRUE(dir.exists("WORK/GREET.EXE"));
  } else {
    EXPECT_TRUE(dir.exists("VARNEL/DRAVOK.EXE")) << "the stand-in is no product file";
    GTEST_SKIP() << "DRAVOK.EXE for DOS is not built (no target dravok16): unpacking, INSTALL "
                    "and WENTRAX ran, compiling at the DOS prompt did not";
  }
}

// The DOS self-extractor asks before it replaces a file and keeps it on
// N, refuses a folder that does not exist, and writes nothing from a
// damaged archive.
TEST(DosProduct, SelfExtractorAsksRefusesAndChecksFirst) {
  const std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const size_t files = StagedFiles().size();
  TempDir dir;
  const std::string sfx = ReadFileBytes(kDosDist + "VARNEL14.EXE");
  dir.write("VARNEL14.EXE", sfx);
  std::string damaged = sfx;
  damaged[damaged.size() - 2000] ^= 0x5A;  // inside the last member's packed bytes
  dir.write("DAMAGED.EXE", damaged);
  mkdir(dir.file("KEEP").c_str(), 0755);
  dir.write("KEEP/GUIDE.DOC", "my own guide\r\n");
  mkdir(dir.file("BAD").c_str(), 0755);
  dir.write("N.KEY", "n");
  RunDosBox(dir,
            {"VARNEL14 KEEP < N.KEY > KEEP.LOG", RecordErrorLevel("KEEP.RC"),
             "VARNEL14 NOSUCH > NOSUCH.LOG", RecordErrorLevel("NOSUCH.RC"), "DAMAGED BAD > BAD.LOG",
             RecordErrorLevel("BAD.RC")},
            240);

  const std::string keep = DosTextToHost(dir.read("KEEP.LOG"));
  EXPECT_EQ(RecordedErrorLevel(dir, "KEEP.RC"), 0) << keep;
  EXPECT_TRUE(Contains(keep, "KEEP\\GUIDE.DOC exists...Overwrite? (Y/N) N\n")) << keep;
  EXPECT_TRUE(
      Contains(keep, std::to_string(files - 1) + " files unpacked, 1 file kept as it was."))
      << keep;
  EXPECT_EQ(dir.read("KEEP/GUIDE.DOC"), "my own guide\r\n");
  EXPECT_TRUE(dir.read("KEEP/README.DOC") == ReadFileBytes(kDosDist + "stage/README.DOC"));

  EXPECT_EQ(RecordedErrorLevel(dir, "NOSUCH.RC"), 1);
  EXPECT_TRUE(
      Contains(DosTextToHost(dir.read("NOSUCH.LOG")), "The directory NOSUCH does not exist.\n"));

  const std::string bad = DosTextToHost(dir.read("BAD.LOG"));
  EXPECT_EQ(RecordedErrorLevel(dir, "BAD.RC"), 1) << bad;
  EXPECT_TRUE(Contains(bad, "The archive is damaged: member ")) << bad;
  EXPECT_FALSE(dir.exists("BAD/README.DOC")) << bad;
}

// The user's guide followed to the letter: its commands for the DOS
// package typed one after the other on a drive that holds nothing but
// VARNEL14.EXE, with the answers the guide tells the user to give to
// INSTALL and WENTRAX. Each step does what the guide says it does.
TEST(DosProduct, GuideStepsWorkAsWritten) {
  const std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> staged = StagedFiles();
  if (access((kDosDist + "stage/DRAVOK.EXE").c_str(), F_OK) != 0)
    GTEST_SKIP() << "DRAVOK.EXE for DOS is not built (no target dravok16)";
  const std::vector<std::string> steps = GuideDosCommands();
  ASSERT_GE(steps.size(), 10u) << "GUIDE.DOC gives too few commands for the DOS package";
  TempDir dir;
  dir.write("VARNEL14.EXE", ReadFileBytes(kDosDist + "VARNEL14.EXE"));
  dir.write("INSTALL.KEY", "C:\\VARNEL\r\nYY");
  dir.write("WENTRAX.KEY", "YN");
  // What the programs write goes to a log of each step; a drive change,
  // MD and CD write nothing, and a command with its own redirection keeps it.
  std::vector<std::string> commands;
  std::vector<std::string> logs;
  for (const std::string& step : steps) {
    std::string word = step.substr(0, step.find(' '));
    for (char& c : word) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string command = step;
    if (word == "INSTALL" || word == "WENTRAX") command += " < \\" + word + ".KEY";
    const bool quiet = word == "MD" || word == "CD" || (word.size() == 2 && word[1] == ':');
    if (!quiet && step.find('>') == std::string::npos) {
      const std::string log = "STEP" + std::to_string(commands.size()) + ".LOG";
      command += " > \\" + log;
      logs.push_back(log);
    }
    commands.push_back(command);
  }
  commands.push_back("SET > \\ENV.LOG");
  RunDosBox(dir, commands, 180);

  std::string said;
  for (const std::string& log : logs)
    if (dir.exists(log)) said += DosTextToHost(dir.read(log));
  const std::string run = [&] {
    std::string text;
    for (const std::string& c : commands) text += c + "\n";
    return text + "--\n" + said;
  }();
  for (const std::string& promise :
       {std::to_string(staged.size()) + " files unpacked. Start INSTALL there to install Varnel.\n",
        std::string("Varnel is installed in C:\\VARNEL\n"), std::string("Hello from DOS\n"),
        std::string("HALT 7 was reached"), std::string("\\VARNEL\\DRAVOK.EXE deleted\n"),
        std::string("\\VARNEL14.EXE deleted\n")})
    EXPECT_TRUE(Contains(said, promise)) << promise << "\n" << run;
  const std::string env = DosTextToHost(dir.read("ENV.LOG"));
  EXPECT_TRUE(Contains(env, "VARNEL=C:\\VARNEL\n")) << env;
  EXPECT_TRUE(Contains(env, "PATH=C:\\VARNEL;")) << env;
  // The user's program and its source stay; no product file is left.
  EXPECT_TRUE(dir.exists("WORK/HELLO.EXE")) << run;
  EXPECT_TRUE(dir.exists("WORK/HELLO.VRL")) << run;
  for (const std::string& f : staged)
    for (const char* folder : {"SETUP/", "VARNEL/"})
      EXPECT_FALSE(dir.exists(folder + f)) << folder << f << "\n" << run;
  EXPECT_FALSE(dir.exists("VARNEL14.EXE")) << run;
}

}  // namespace
