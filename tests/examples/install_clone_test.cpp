// INSTALL copies the distribution into a directory the user names, and
// CLONE copies an installation into another one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/examples/example_support.h"

namespace {

// The 19 product files that an installation holds (all but the archives).
const std::vector<std::string> kInstalled = {
    "DRAVOK.EXE",  "ZORVIK.MDL",  "WENTRAX.EXE", "MENU.VRL",     "MENU.EXE",   "CLOCK.VRL",  "WORDS.VRL",
    "PATHS.VRL",   "PATHS.BAT",   "INSTALL.VRL", "INSTALL.EXE",  "CLONE.VRL",  "CLONE.EXE",  "ORDER.PRN",
    "REGISTER.PRN", "README.DOC", "GUIDE.DOC",   "LANGREF.DOC",  "CONVERT.DOC"};

// A folder holding the unpacked distribution.
struct Unpacked {
  Unpacked() {
    for (const std::string& f : kInstalled) CopyFile(DistFile("stage/" + f), dir.file(f));
  }
  TempDir dir;
};

std::map<std::string, std::string> HostEnv(const std::string& master = "") {
  std::map<std::string, std::string> env;
  env["PATH"] = "/usr/bin:/bin";
  if (!master.empty()) env["VARNEL_MASTER_ENV"] = master;
  return env;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0100) != 0;
}

}  // namespace

TEST(Install, CreatesTheDirectoryCopiesEveryFileAndSetsThePath) {
  Unpacked src;
  TempDir home;
  const std::string target = home.path() + "/opt/varnel";
  const RunResult r = RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), target + "\nyy",
                                  HostEnv(home.file("master.env")));
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  for (const std::string& f : kInstalled) {
    EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(src.dir.file(f))) << f;
  }
  EXPECT_TRUE(IsExecutable(target + "/DRAVOK.EXE"));
  EXPECT_TRUE(IsExecutable(target + "/MENU.EXE"));
  EXPECT_TRUE(Contains(r.process.out, "Varnel is installed in " + target)) << r.process.out;
  const std::string master = home.read("master.env");
  EXPECT_TRUE(Contains(master, "VARNEL=" + target)) << master;
  EXPECT_TRUE(Contains(master, "PATH=" + target + ":/usr/bin:/bin")) << master;

  // The installed compiler works where it was put.
  CopyFile(std::string(VARNEL_SOURCE_DIR) + "/examples/WORDS.VRL", home.file("WORDS.VRL"));
  ProcessSpec compile;
  compile.program = target + "/DRAVOK.EXE";
  compile.args = {"WORDS"};
  compile.cwd = home.path();
  EXPECT_EQ(RunProcess(compile).exitCode, 0);
  EXPECT_TRUE(home.exists("WORDS.EXE"));
}

// Every copy command must fit the 126 characters of a command line even
// for the longest target that INSTALL accepts.
TEST(Install, TheLongestTargetStillGetsEveryFile) {
  Unpacked src;
  TempDir home;
  std::string target = home.path() + "/";
  target += std::string(60 - target.size(), 'v');
  ASSERT_EQ(target.size(), 60u);
  const RunResult r = RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), target + "\nyn", HostEnv());
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "Create the directory " + target + "? (Y/N) Y")) << r.process.out;
  for (const std::string& f : kInstalled) EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(src.dir.file(f))) << f;
  EXPECT_FALSE(Contains(r.process.out, "Some files were missing")) << r.process.out;
}

TEST(Install, RefusesNamesItCannotUseAndEndsOnAnEmptyLine) {
  const struct {
    const char* typed;
    const char* says;
  } cases[] = {
      {"relative/dir\n", "That is no full path: it must begin with /."},
      {"/tmp/two words\n", "Please choose a directory whose name holds no blank."},
      {"/tmp/ends-in-blank \n", "Please choose a directory whose name holds no blank."},
  };
  for (const auto& c : cases) {
    Unpacked src;
    const RunResult r = RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), std::string(c.typed) + "\n",
                                    HostEnv());
    EXPECT_EQ(r.process.exitCode, 0) << c.typed;
    EXPECT_TRUE(Contains(r.process.out, c.says)) << c.typed << r.process.out;
    EXPECT_TRUE(Contains(r.process.out, "Nothing was installed.")) << c.typed << r.process.out;
  }
}

TEST(Install, AnsweringNoToCreateAsksAgain) {
  Unpacked src;
  TempDir home;
  const std::string target = home.path() + "/new";
  const RunResult r =
      RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), target + "\nn\n", HostEnv());
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_FALSE(home.exists("new"));
  EXPECT_TRUE(Contains(r.process.out, "Nothing was installed.")) << r.process.out;
}

TEST(Install, NeedsTheDistributionInTheCurrentDirectory) {
  Unpacked src;
  TempDir elsewhere;
  const RunResult r = RunScripted(src.dir.file("INSTALL.EXE"), elsewhere.path(), "", HostEnv());
  EXPECT_EQ(r.process.exitCode, 1);
  EXPECT_TRUE(Contains(r.process.out, "Start INSTALL in the directory that holds the Varnel files."));
}

TEST(Clone, CopiesTheInstallationThatVarnelNames) {
  Unpacked installed;
  TempDir home;
  const std::string target = home.path() + "/copy";
  std::map<std::string, std::string> env = HostEnv(home.file("master.env"));
  env["VARNEL"] = installed.dir.path();
  const RunResult r = RunScripted(installed.dir.file("CLONE.EXE"), home.path(), "y" + target + "\n", env);
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  for (const std::string& f : kInstalled) {
    EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(installed.dir.file(f))) << f;
  }
  EXPECT_TRUE(Contains(r.process.out, "The clone is ready in " + target)) << r.process.out;
  EXPECT_TRUE(Contains(home.read("master.env"), "VARNEL=" + target));
}

TEST(Clone, AsksForAnInstallationAndChecksIt) {
  Unpacked installed;
  TempDir home;
  TempDir empty;
  const std::string target = home.path() + "/copy";
  std::map<std::string, std::string> env = HostEnv();
  env["VARNEL"] = "";
  const RunResult r = RunScripted(installed.dir.file("CLONE.EXE"), home.path(),
                                  empty.path() + "\n" + installed.dir.path() + "\n" + target + "\n", env);
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "There is no DRAVOK.EXE in that directory.")) << r.process.out;
  EXPECT_TRUE(ReadFileBytes(target + "/ZORVIK.MDL") == ReadFileBytes(installed.dir.file("ZORVIK.MDL")));
}
