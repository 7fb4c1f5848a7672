// INSTALL copies the distribution into a directory the user names, and
// CLONE copies an installation into another one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "tests/examples/example_support.h"

namespace {

// The 19 product files that an installation holds (all but the archives).
const std::vector<std::string> kInstalled = {
    "DRAVOK.EXE",  "ZORVIK.MDL", "WENTRAX.EXE", "MENU.VRL",   "MENU.EXE",
    "CLOCK.VRL",   "WORDS.VRL",  "PATHS.VRL",   "PATHS.BAT",  "INSTALL.VRL",
    "INSTALL.EXE", "CLONE.VRL",  "CLONE.EXE",   "ORDER.PRN",  "REGISTER.PRN",
    "README.DOC",  "GUIDE.DOC",  "LANGREF.DOC", "CONVERT.DOC"};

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

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The folders below `root`, as paths relative to it.
std::set<std::string> FoldersBelow(const std::string& root, const std::string& rel = "") {
  std::set<std::string> found;
  if (DIR* d = opendir((root + "/" + rel).c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      const std::string path = rel.empty() ? n : rel + "/" + n;
      struct stat st;
      if (n == "." || n == ".." || lstat((root + "/" + path).c_str(), &st) != 0 ||
          !S_ISDIR(st.st_mode))
        continue;
      found.insert(path);
      const std::set<std::string> below = FoldersBelow(root, path);
      found.insert(below.begin(), below.end());
    }
    closedir(d);
  }
  return found;
}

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

// Every copy command, and every command that gives the programs their
// execute permission, must fit the 126 characters of a command line even
// for the longest target that INSTALL accepts. The programs here come
// without that permission, as an unpacker that keeps no modes leaves them.
TEST(Install, TheLongestTargetStillGetsEveryFile) {
  Unpacked src;
  for (const char* f : {"DRAVOK.EXE", "ZORVIK.MDL", "WENTRAX.EXE", "MENU.EXE", "CLONE.EXE"}) {
    chmod(src.dir.file(f).c_str(), 0644);
  }
  TempDir home;
  std::string target = home.path() + "/";
  target += std::string(60 - target.size(), 'v');
  ASSERT_EQ(target.size(), 60u);
  const RunResult r =
      RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), target + "\nyn", HostEnv());
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "Create the directory " + target + "? (Y/N) Y"))
      << r.process.out;
  for (const std::string& f : kInstalled)
    EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(src.dir.file(f))) << f;
  EXPECT_FALSE(Contains(r.process.out, "Some files were missing")) << r.process.out;
  for (const char* f :
       {"DRAVOK.EXE", "ZORVIK.MDL", "WENTRAX.EXE", "MENU.EXE", "INSTALL.EXE", "CLONE.EXE"}) {
    EXPECT_TRUE(IsExecutable(target + "/" + f)) << f;
  }
}

TEST(Install, RefusesNamesItCannotUseAndEndsOnAnEmptyLine) {
  const struct {
    const char* typed;
    const char* says;
  } cases[] = {
      {"relative/dir", "That is no full path: it must begin with / (on DOS C:\\)."},
      {"/tmp/two words", "Please choose a directory whose name holds no blank, no quote"},
      {"/tmp/ends-in-blank ", "Please choose a directory whose name holds no blank, no quote"},
  };
  for (const auto& c : cases) {
    Unpacked src;
    const RunResult r = RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(),
                                    std::string(c.typed) + "\n\n", HostEnv());
    EXPECT_EQ(r.process.exitCode, 0) << c.typed;
    EXPECT_TRUE(Contains(r.process.out, c.says)) << c.typed << r.process.out;
    EXPECT_TRUE(Contains(r.process.out, "Nothing was installed.")) << c.typed << r.process.out;
  }
}

// The target goes into command lines: a name holding any character that a
// shell or a DOS command line treats specially (or the search path's
// separator) is refused before anything runs, and a name of ordinary
// characters is taken.
TEST(Install, RefusesATargetHoldingCharactersTheShellTreatsSpecially) {
  Unpacked src;
  TempDir home;
  for (const char* tail :
       {"/t;>pwned", "/t&>pwned", "/t|tee", "/t$HOME", "/t`id`", "/t$(id)", "/t*", "/t?", "/t[a]",
        "/t<in", "/t'q'", "/t\"q\"", "/t\\x", "/t~", "/t{a,b}", "/t^x", "/t!x", "/t#x", "/t:x",
        "/t,x", "/t+x", "/t=x"}) {
    const std::string target = home.path() + tail;
    const RunResult r =
        RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), target + "\nyy\n\n", HostEnv());
    EXPECT_TRUE(Contains(r.process.out,
                         "and none of the characters ! # $ & ( ) * + , : ; < = > ? [ \\ ] ^ ` { | } ~"))
        << tail << r.process.out;
    EXPECT_TRUE(Contains(r.process.out, "Nothing was installed.")) << tail << r.process.out;
    EXPECT_FALSE(src.dir.exists("pwned")) << tail;
    EXPECT_FALSE(home.exists("t")) << tail;
  }
  const std::string plain = home.path() + "/v-1_2.3@6%7";
  const RunResult r =
      RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), plain + "\nyn", HostEnv());
  EXPECT_TRUE(Contains(r.process.out, "Varnel is installed in " + plain)) << r.process.out;
  EXPECT_TRUE(ReadFileBytes(plain + "/DRAVOK.EXE") == ReadFileBytes(src.dir.file("DRAVOK.EXE")));
}

// The new search path is the target, ";" and the old path, in a text of
// at most 255 characters; a path that would be cut is never recorded. The
// old path here is /usr/bin:/bin:/ and a run of p's, 21 characters and the
// p's in the program's own (DOS) form. The closing words tell what the
// user's shell will see: with the hook's journal the settings arrive, without
// it they are the lines to add by hand.
TEST(Install, NeverRecordsACutSearchPathAndSaysWhatTheShellSees) {
  const struct {
    const char* what;
    int extra;  // p's beyond the longest path that fits with the target
    bool journal;
    bool recorded;
  } cases[] = {
      {"fits exactly", 0, true, true},
      {"one too many", 1, true, false},
      {"far too long", 300, true, false},
      {"fits, no hook", 0, false, true},
  };
  for (const auto& c : cases) {
    Unpacked src;
    TempDir home;
    const std::string target = home.path() + "/vr";
    std::map<std::string, std::string> env = HostEnv(c.journal ? home.file("master.env") : "");
    const std::string oldPath =
        "/usr/bin:/bin:/" +
        std::string(static_cast<size_t>(255 - 1 - 21) - target.size() + c.extra, 'p');
    env["PATH"] = oldPath;
    const RunResult r =
        RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), target + "\nyy", env);
    const std::string& out = r.process.out;
    EXPECT_EQ(r.process.exitCode, 0) << c.what << out;
    EXPECT_TRUE(Contains(out, "Varnel is installed in " + target)) << c.what << out;
    const std::string master = c.journal ? home.read("master.env") : "";
    const std::string line = "  export PATH=" + target + ":$PATH\n";
    if (c.journal) {
      EXPECT_TRUE(Contains(master, std::string("VARNEL=") + target + '\0')) << c.what << master;
      EXPECT_EQ(Contains(master, "PATH=" + target + ":" + oldPath + '\0'), c.recorded)
          << c.what << master;
      EXPECT_EQ(Contains(master, std::string("\0PATH=", 6)), c.recorded) << c.what << master;
      EXPECT_TRUE(Contains(out, "Your shell takes the new settings when INSTALL has ended."))
          << c.what << out;
      EXPECT_FALSE(Contains(out, "export VARNEL=")) << c.what << out;
    } else {
      EXPECT_TRUE(Contains(out, "which is not loaded in it.")) << c.what << out;
      EXPECT_TRUE(Contains(out, "  export VARNEL=" + target + "\n")) << c.what << out;
    }
    EXPECT_EQ(Contains(out, "The search path is too long"), !c.recorded) << c.what << out;
    EXPECT_EQ(Contains(out, line), !c.recorded || !c.journal) << c.what << out;
    EXPECT_TRUE(Contains(out, "To compile a program, type " + target + "/DRAVOK.EXE"))
        << c.what << out;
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
  EXPECT_TRUE(
      Contains(r.process.out, "Start INSTALL in the directory that holds the Varnel files."));
}

// A digit is a letter of a folder's name like any other: INSTALL and CLONE
// make the target's own folders and no other (a digit once counted as a
// separator when MD was given the folders on the way).
TEST(InstallAndClone, MakeOnlyTheTargetsFoldersWhenItsNamesHoldDigits) {
  Unpacked src;
  TempDir home;
  const std::string installed = home.path() + "/v1x/2y";
  RunResult r = RunScripted(src.dir.file("INSTALL.EXE"), src.dir.path(), installed + "\nyn",
                            HostEnv());
  EXPECT_TRUE(Contains(r.process.out, "Varnel is installed in " + installed)) << r.process.out;
  const std::string cloned = home.path() + "/c3d/e45f";
  std::map<std::string, std::string> env = HostEnv();
  env["VARNEL"] = installed;
  r = RunScripted(installed + "/CLONE.EXE", home.path(), "y" + cloned + "\n", env);
  EXPECT_TRUE(Contains(r.process.out, "The clone is ready in " + cloned)) << r.process.out;
  for (const std::string& f : kInstalled) {
    EXPECT_TRUE(ReadFileBytes(installed + "/" + f) == ReadFileBytes(src.dir.file(f))) << f;
    EXPECT_TRUE(ReadFileBytes(cloned + "/" + f) == ReadFileBytes(src.dir.file(f))) << f;
  }
  EXPECT_EQ(FoldersBelow(home.path()),
            (std::set<std::string>{"v1x", "v1x/2y", "c3d", "c3d/e45f"}));
}

TEST(Clone, CopiesTheInstallationThatVarnelNames) {
  Unpacked installed;
  TempDir home;
  const std::string target = home.path() + "/copy";
  std::map<std::string, std::string> env = HostEnv(home.file("master.env"));
  env["VARNEL"] = installed.dir.path();
  const RunResult r =
      RunScripted(installed.dir.file("CLONE.EXE"), home.path(), "y" + target + "\n", env);
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  for (const std::string& f : kInstalled) {
    EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(installed.dir.file(f))) << f;
  }
  EXPECT_TRUE(Contains(r.process.out, "The clone is ready in " + target)) << r.process.out;
  EXPECT_TRUE(Contains(home.read("master.env"), "VARNEL=" + target));
}

// CLONE goes into the installation to copy it and comes back to where it
// was started; a start directory longer than ?CURRDIR gives whole cannot
// be named to come back to, and an installation named from there (a
// relative name) is still the one copied.
TEST(Clone, CopiesAnInstallationNamedFromADeepStartDirectory) {
  TempDir home;
  std::string deep = home.path();
  while (deep.size() < 100) {
    deep += "/abcdefghij";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string inst = deep + "/inst";
  ASSERT_EQ(mkdir(inst.c_str(), 0755), 0);
  for (const std::string& f : kInstalled) CopyFile(DistFile("stage/" + f), inst + "/" + f);
  const std::string target = home.path() + "/copy";
  const RunResult r = RunScripted(inst + "/CLONE.EXE", deep, "inst\n" + target + "\n", HostEnv());
  EXPECT_TRUE(Contains(r.process.out, "The clone is ready in " + target)) << r.process.out;
  for (const std::string& f : kInstalled)
    EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(DistFile("stage/" + f))) << f;
}

// CLONE hands its target to the shell as INSTALL does, and refuses the
// same characters.
TEST(Clone, RefusesATargetHoldingCharactersTheShellTreatsSpecially) {
  Unpacked installed;
  TempDir home;
  std::map<std::string, std::string> env = HostEnv();
  env["VARNEL"] = installed.dir.path();
  for (const char* tail : {"/t;>pwned", "/t|tee", "/t$(id)", "/t two", "/t`id`"}) {
    const std::string target = home.path() + tail;
    const RunResult r =
        RunScripted(installed.dir.file("CLONE.EXE"), home.path(), "y" + target + "\n\n", env);
    EXPECT_TRUE(
        Contains(r.process.out, "Please choose a directory whose name holds no blank, no quote"))
        << tail << r.process.out;
    EXPECT_TRUE(Contains(r.process.out, "Nothing was copied.")) << tail << r.process.out;
    EXPECT_FALSE(home.exists("pwned")) << tail;
    EXPECT_FALSE(home.exists("t")) << tail;
  }
}

// A copy onto the installation itself would copy each file onto itself:
// it is refused however the folder is spelt, and the files stay whole.
TEST(Clone, RefusesToCopyTheInstallationOntoItself) {
  Unpacked installed;
  TempDir home;
  std::map<std::string, std::string> env = HostEnv();
  env["VARNEL"] = installed.dir.path();
  const std::string path = installed.dir.path();
  const std::string viaParent = home.path() + "/../" + path.substr(path.rfind('/') + 1);
  for (const std::string& itself : {path, path + "/", path + "/.", viaParent}) {
    SCOPED_TRACE(itself);
    const RunResult r = RunScripted(installed.dir.file("CLONE.EXE"), home.path(),
                                    "y" + itself + "\ny\n\n", env);
    EXPECT_TRUE(Contains(r.process.out, "That is the installation itself: give another directory."))
        << r.process.out;
    EXPECT_TRUE(Contains(r.process.out, "Nothing was copied.")) << r.process.out;
  }
  for (const std::string& f : kInstalled)
    EXPECT_TRUE(ReadFileBytes(installed.dir.file(f)) == ReadFileBytes(DistFile("stage/" + f))) << f;
}

TEST(Clone, AsksForAnInstallationAndChecksIt) {
  Unpacked installed;
  TempDir home;
  TempDir empty;
  const std::string target = home.path() + "/copy";
  std::map<std::string, std::string> env = HostEnv();
  env["VARNEL"] = "";
  const RunResult r =
      RunScripted(installed.dir.file("CLONE.EXE"), home.path(),
                  empty.path() + "\n" + installed.dir.path() + "\n" + target + "\n", env);
  EXPECT_EQ(r.process.exitCode, 0) << r.process.out;
  EXPECT_TRUE(Contains(r.process.out, "There is no DRAVOK.EXE in that directory."))
      << r.process.out;
  EXPECT_TRUE(ReadFileBytes(target + "/ZORVIK.MDL") ==
              ReadFileBytes(installed.dir.file("ZORVIK.MDL")));
}

// The distribution installs from whatever unpacked it: VARNEL14.LZH by the
// outside unpackers lha and lhasa, VARNEL14.EXE by itself. lha keeps no
// file modes, so INSTALL.EXE is made runnable by hand there, and INSTALL
// gives the installed programs theirs.
TEST(Install, RunsFromEveryUnpackingOfTheArchives) {
  const struct {
    const char* what;
    const char* tool;  // a program on PATH, or empty for the self-extractor
    bool keepsModes;
  } cases[] = {{"lha", "lha", false}, {"lhasa", "lhasa", true}, {"self-extractor", "", true}};
  std::string missing;
  for (const auto& c : cases) {
    TempDir unpacked;
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.cwd = unpacked.path();
    spec.timeoutSeconds = 120;
    if (*c.tool != '\0') {
      spec.args = {"-c", "command -v \"$0\" >/dev/null || exit 77; \"$0\" x \"$1\"", c.tool,
                   DistFile("VARNEL14.LZH")};
    } else {
      spec.args = {"-c", "exec \"$0\"", DistFile("VARNEL14.EXE")};
    }
    const ProcessResult unpack = RunProcess(spec);
    if (unpack.exitCode == 77) {
      missing += std::string(" ") + c.tool;
      continue;
    }
    ASSERT_EQ(unpack.exitCode, 0) << c.what << unpack.out << unpack.err;
    for (const std::string& f : kInstalled) {
      EXPECT_TRUE(ReadFileBytes(unpacked.file(f)) == ReadFileBytes(DistFile("stage/" + f)))
          << c.what << " " << f;
    }
    EXPECT_EQ(IsExecutable(unpacked.file("INSTALL.EXE")), c.keepsModes) << c.what;
    if (!c.keepsModes) chmod(unpacked.file("INSTALL.EXE").c_str(), 0755);

    TempDir home;
    const std::string target = home.path() + "/varnel";
    const RunResult r =
        RunScripted(unpacked.file("INSTALL.EXE"), unpacked.path(), target + "\nyn", HostEnv());
    EXPECT_EQ(r.process.exitCode, 0) << c.what << r.process.out;
    EXPECT_FALSE(Contains(r.process.out, "Some files were missing")) << c.what << r.process.out;
    for (const std::string& f : kInstalled) {
      EXPECT_TRUE(ReadFileBytes(target + "/" + f) == ReadFileBytes(DistFile("stage/" + f)))
          << c.what << " " << f;
      const bool program =
          f.size() > 4 && (f.substr(f.size() - 4) == ".EXE" || f.substr(f.size() - 4) == ".MDL");
      if (program) {
        EXPECT_TRUE(IsExecutable(target + "/" + f)) << c.what << " " << f;
      }
    }
    CopyFile(std::string(VARNEL_SOURCE_DIR) + "/examples/WORDS.VRL", home.file("WORDS.VRL"));
    ProcessSpec compile;
    compile.program = target + "/DRAVOK.EXE";
    compile.args = {"WORDS"};
    compile.cwd = home.path();
    EXPECT_EQ(RunProcess(compile).exitCode, 0) << c.what;
    EXPECT_TRUE(IsExecutable(home.file("WORDS.EXE"))) << c.what;
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}
