// The table of DOS command cases (tests/shell) run in headless DOSBox,
// whose COMMAND.COM is the outside reference: the same program, compiled
// for DOS, on the same files, mounted as drive D:. Where DOSBox's shell is
// not DOS 5 the case says so, and only what it does like DOS 5 is compared.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "tests/dos/dosbox_session.h"
#include "tests/shell/dos_command_cases.h"
#include "tests/support/process.h"

namespace {

class DosCommandsInDosBox : public ::testing::TestWithParam<DosCommandCase> {
 protected:
  void SetUp() override {
    std::string why = DosTestsUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(DosCommandsInDosBox, MatchWhatDos5Does) {
  const DosCommandCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, bytes] : c.files) {
    if (!name.empty() && name.back() == '/') {
      mkdir(dir.file(name).c_str(), 0755);
    } else {
      dir.write(name, bytes);
    }
  }
  for (const auto& [name, lines] : c.programs)
    ASSERT_FALSE(CompileForDos(dir, name, lines).empty());
  ASSERT_FALSE(CompileForDos(dir, "CASE", c.lines).empty());
  std::string run = "CASE > \\OUT.LOG";
  if (!c.input.empty()) {
    std::string keys;
    for (char k : c.input) keys += k == '\n' ? std::string("\r\n") : std::string(1, k);
    dir.write("KEYS.TXT", keys);
    run = "CASE < \\KEYS.TXT > \\OUT.LOG";
  }
  RunDosBox(dir, {run}, 60, "d");
  ASSERT_TRUE(dir.exists("OUT.LOG"));
  std::string note = c.dosbox;
  if (note.empty()) {
    EXPECT_EQ(WithoutEndBlanks(DosTextToHost(dir.read("OUT.LOG"))), WithoutEndBlanks(c.output));
  }
  if (note.rfind("files", 0) == 0) return;
  for (const auto& [name, bytes] : c.after) {
    if (bytes == kGone) {
      EXPECT_FALSE(dir.exists(name)) << DosName(name);
    } else {
      ASSERT_TRUE(dir.exists(name)) << DosName(name);
      EXPECT_EQ(WithoutEndBlanks(dir.read(name)), WithoutEndBlanks(bytes)) << DosName(name);
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<DosCommandCase>& info) {
  std::string group;
  for (const char* g = info.param.group; *g != '\0'; ++g)
    if (isalnum(static_cast<unsigned char>(*g))) group += *g;
  return group + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DosCommandsInDosBox, ::testing::ValuesIn(DosCommandCases()),
                         CaseName);

}  // namespace

namespace {

// The lines of a source of the distribution.
std::vector<std::string> DistLines(const std::string& name) {
  std::string source = ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/dist/" + name);
  std::vector<std::string> lines;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find("\r\n", at);
    if (end == std::string::npos) end = source.size();
    lines.push_back(source.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

const char* const kProductFiles[] = {"DRAVOK.EXE", "ZORVIK.MDL",  "WENTRAX.EXE",  "MENU.VRL",
                                     "MENU.EXE",   "CLOCK.VRL",   "WORDS.VRL",    "PATHS.VRL",
                                     "PATHS.BAT",  "INSTALL.VRL", "INSTALL.EXE",  "CLONE.VRL",
                                     "CLONE.EXE",  "ORDER.PRN",   "REGISTER.PRN", "README.DOC",
                                     "GUIDE.DOC",  "LANGREF.DOC", "CONVERT.DOC"};

// The folders in a folder.
std::set<std::string> FolderNames(const std::string& path) {
  std::set<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      struct stat st;
      if (n != "." && n != ".." && stat((path + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        names.insert(n);
    }
    closedir(d);
  }
  return names;
}

// The product files in the folder `sub` (not where the programs are
// compiled: the compiler must not take that ZORVIK.MDL for the model).
void LayProduct(const TempDir& dir, const std::string& sub) {
  mkdir(dir.file(sub).c_str(), 0755);
  for (const char* f : kProductFiles) dir.write(sub + "/" + f, std::string(f) + " here\r\n");
}

// INSTALL is written with DOS commands, so the same source installs on
// DOS: the folder made, every file copied, VARNEL and PATH set in the
// environment of COMMAND.COM. Digits in the folder's names are letters
// like any other: no folder is made on the way but the target's own.
TEST(InstallInDosBox, InstallsIntoADosFolder) {
  std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  LayProduct(dir, "DIST");
  ASSERT_FALSE(CompileForDos(dir, "INSTALL", DistLines("INSTALL.VRL")).empty());
  dir.write("KEYS.TXT", "C:\\NEW1X\\VARNEL2\r\nyy");
  RunDosBox(dir, {"CD DIST", "\\INSTALL < \\KEYS.TXT > \\OUT.LOG", "CD \\", "SET > ENV.LOG"});
  ASSERT_TRUE(dir.exists("OUT.LOG"));
  std::string out = DosTextToHost(dir.read("OUT.LOG"));
  EXPECT_NE(out.find("Varnel is installed in C:\\NEW1X\\VARNEL2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("The new settings are in effect when INSTALL has ended.\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("To compile a program, type C:\\NEW1X\\VARNEL2\\DRAVOK.EXE\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("missing"), std::string::npos) << out;
  for (const char* f : kProductFiles)
    EXPECT_EQ(dir.read(std::string("NEW1X/VARNEL2/") + f), dir.read(std::string("DIST/") + f)) << f;
  std::string env = DosTextToHost(dir.read("ENV.LOG"));
  EXPECT_NE(env.find("VARNEL=C:\\NEW1X\\VARNEL2\n"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH=C:\\NEW1X\\VARNEL2;Z:\\\n"), std::string::npos) << env;
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"DIST", "NEW1X"}));
  EXPECT_EQ(FolderNames(dir.file("NEW1X")), (std::set<std::string>{"VARNEL2"}));
}

// Where INSTALL cannot do as asked, it tells a DOS user what to do on DOS:
// a name without its drive is no full path, and a search path with no
// room left for the folder stays as it was, with the AUTOEXEC.BAT line to
// change instead of a shell's start-up file.
TEST(InstallInDosBox, AdvisesADosUserTheDosWay) {
  std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  LayProduct(dir, "DIST");
  ASSERT_FALSE(CompileForDos(dir, "INSTALL", DistLines("INSTALL.VRL")).empty());
  dir.write("KEYS.TXT", "VARNEL\r\nC:\\VARNEL\r\nyy");
  // A search path of some 290 characters, longer than a variable's 255.
  std::vector<std::string> commands;
  for (int i = 10; i < 32; ++i)
    commands.push_back("SET PATH=%PATH%;C:\\DIR" + std::to_string(i) + "\\SUB");
  for (const char* c : {"SET > BEFORE.LOG", "CD DIST", "\\INSTALL < \\KEYS.TXT > \\OUT.LOG", "CD \\",
                        "SET > ENV.LOG"})
    commands.push_back(c);
  RunDosBox(dir, commands);
  const std::string out = DosTextToHost(dir.read("OUT.LOG"));
  for (const char* says :
       {"Install Varnel into: VARNEL\nThat is no full path: it must begin with / (on DOS C:\\).\n",
        "Varnel is installed in C:\\VARNEL\n",
        "The search path is too long to take the directory as well;\n"
        "it is left as it was. To add the directory yourself, make room in\n"
        "the PATH line of AUTOEXEC.BAT and put the directory in front there:\n"
        "  PATH C:\\VARNEL;...\n"})
    EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
  EXPECT_EQ(out.find("export"), std::string::npos) << out;
  const std::string before = DosTextToHost(dir.read("BEFORE.LOG"));
  const std::string env = DosTextToHost(dir.read("ENV.LOG"));
  const size_t path = before.find("PATH=");
  ASSERT_NE(path, std::string::npos) << before;
  EXPECT_GT(before.find('\n', path) - path, 260u) << before;
  EXPECT_NE(env.find(before.substr(path, before.find('\n', path) + 1 - path)), std::string::npos)
      << env;
  EXPECT_NE(env.find("VARNEL=C:\\VARNEL\n"), std::string::npos) << env;
}

// CLONE too: the installation that VARNEL names copied into a new folder,
// and VARNEL then naming the copy. The installation itself stays whole
// (a copy onto it is refused), and the current directory is where CLONE
// was started.
TEST(InstallInDosBox, CloneCopiesTheInstallationIntoADosFolder) {
  std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  LayProduct(dir, "VARNEL");
  ASSERT_FALSE(CompileForDos(dir, "CLONE", DistLines("CLONE.VRL")).empty());
  // First the installation itself, spelt otherwise: refused, asked again.
  dir.write("KEYS.TXT", "yc:\\varnel\\\r\nC:\\COPY2\\OF1X\r\n");
  mkdir(dir.file("WORK").c_str(), 0755);
  RunDosBox(dir, {"SET VARNEL=C:\\VARNEL", "CD WORK", "\\CLONE < \\KEYS.TXT > \\OUT.LOG",
                  "CD > \\CD.LOG", "CD \\", "SET > ENV.LOG"});
  ASSERT_TRUE(dir.exists("OUT.LOG"));
  std::string out = DosTextToHost(dir.read("OUT.LOG"));
  EXPECT_NE(out.find("That is the installation itself: give another directory.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("The clone is ready in C:\\COPY2\\OF1X\n"), std::string::npos) << out;
  for (const char* f : kProductFiles)
    EXPECT_EQ(dir.read(std::string("COPY2/OF1X/") + f), dir.read(std::string("VARNEL/") + f)) << f;
  std::string env = DosTextToHost(dir.read("ENV.LOG"));
  EXPECT_NE(env.find("VARNEL=C:\\COPY2\\OF1X\n"), std::string::npos) << env;
  for (const char* f : kProductFiles)
    EXPECT_EQ(dir.read(std::string("VARNEL/") + f), std::string(f) + " here\r\n") << f;
  // CLONE copies from inside the installation, and goes back where it was started.
  EXPECT_EQ(DosTextToHost(dir.read("CD.LOG")), "C:\\WORK\n");
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"COPY2", "VARNEL", "WORK"}));
  EXPECT_EQ(FolderNames(dir.file("COPY2")), (std::set<std::string>{"OF1X"}));
}

}  // namespace
