// The installed product as a Linux user meets it: the tree that cmake
// --install lays out, the compiler started through bin/dravok, the manuals,
// the vim files, bash completion, the CMake package used by a small project,
// and the Debian package that cpack makes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/diagnostics.h"
#include "tests/support/process.h"
#include "tests/support/product_list.h"

namespace {

const std::string kProductDir = VARNEL_PRODUCT_DIR;
const std::string kDosDistDir = VARNEL_DOS_DIST_DIR;
// The DOS distribution as the build made it, when it makes one.
const bool kDosBuilt = VARNEL_DOS_BUILT;
const std::string kDosBuild = std::string(VARNEL_BUILD_DIR) + "/dist/dos/";
// A PATH without the build tree, so that nothing is found there by chance.
const char* const kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs a shell command line; "$1", "$2", ... are the arguments.
ProcessResult Shell(const std::string& script, const std::vector<std::string>& args = {},
                    const std::string& cwd = "", int timeoutSeconds = 120,
                    const char* shell = "/bin/sh") {
  ProcessSpec spec;
  spec.program = shell;
  spec.args = {"-c", script, "sh"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.env["PATH"] = kSystemPath;
  spec.unsetEnv = {"VARNEL_MASTER_ENV", "VARNEL_SCREEN_DUMP", "NO_COLOR", "DESTDIR"};
  spec.cwd = cwd;
  spec.timeoutSeconds = timeoutSeconds;
  return RunProcess(spec);
}

// The DOS distribution's files as the build made them (the staged files
// and the two archives), with the path of each in the build folder.
std::vector<std::pair<std::string, std::string>> DosBuiltFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : ProductFiles()) {
    for (const std::string& path : {kDosBuild + "stage/" + name, kDosBuild + name}) {
      if (access(path.c_str(), F_OK) == 0) files.emplace_back(name, path);
    }
  }
  return files;
}

// The names in a folder, sorted; "." and ".." left out.
std::set<std::string> FolderNames(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

std::vector<std::string> Keywords() {
  std::ifstream in(std::string(VARNEL_SOURCE_DIR) + "/common/keyword_list.def");
  std::vector<std::string> out;
  const std::regex entry(R"re(^KEYWORD_(RUN|NORUN)\("([^"]+)")re");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, entry)) out.push_back(m[2]);
  return out;
}

bool IsReserved(const std::string& keyword) {
  static const std::set<std::string> reserved = {
      "?COMSPEC", "?FILEDAT", "?FILETIM", "?PATH",    "?PROMPT", "ADD",      "CHAIN",
      "CLOSE",    "COPYFILE", "COUNTER",  "DIVIDE",   "DO",      "ERASEFIL", "EXIT",
      "MAKEDIR",  "MOVE",     "MULTIPLY", "ONERRORG", "OPEN",    "PROCEDUR", "READFILE",
      "REMOVDIR", "SETFDATE", "SETFTIME", "SUBTRACT", "VALUE",   "WRITEFIL"};
  return reserved.count(keyword) != 0;
}

// One install of the build into a fresh prefix, shared by the tests of a run.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    const ProcessResult r = Shell("\"$1\" --install \"$2\" --prefix \"$3\"",
                                  {VARNEL_CMAKE_COMMAND, VARNEL_BUILD_DIR, prefix_->path()});
    installOutput_ = r.out + r.err;
    installed_ = r.exitCode == 0;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << installOutput_; }

  static std::string P(const std::string& rel) { return prefix_->file(rel); }

  // The manual page rendered as plain text, or "" with a failure.
  static std::string Rendered(const std::string& page) {
    const ProcessResult r = Shell("groff -man -t -ww -Tutf8 -P-cbou \"$1\"", {P(page)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  static TempDir* prefix_;
  static bool installed_;
  static std::string installOutput_;
};
TempDir* Installed::prefix_ = nullptr;
bool Installed::installed_ = false;
std::string Installed::installOutput_;

TEST_F(Installed, LaysOutTheCommandsAndSupportFilesBesideTheProductFolder) {
  struct Case {
    const char* path;
    const char* linksTo;  // the product file a command in bin/ resolves to
  } const cases[] = {
      {"bin/dravok", "DRAVOK.EXE"},
      {"bin/wentrax", "WENTRAX.EXE"},
      {"share/man/man1/dravok.1", nullptr},
      {"share/man/man1/wentrax.1", nullptr},
      {"share/man/man7/varnel.7", nullptr},
      {"share/vim/vimfiles/syntax/varnel.vim", nullptr},
      {"share/vim/vimfiles/ftdetect/varnel.vim", nullptr},
      {"share/vim/vimfiles/ftplugin/varnel.vim", nullptr},
      {"share/bash-completion/completions/dravok", nullptr},
      {"share/varnel/varnel-env.sh", nullptr},
      {"lib/cmake/Varnel/VarnelConfig.cmake", nullptr},
      {"lib/cmake/Varnel/VarnelConfigVersion.cmake", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    struct stat st;
    ASSERT_EQ(lstat(P(c.path).c_str(), &st), 0);
    if (c.linksTo == nullptr) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      continue;
    }
    // A relative link, so that the tree works wherever it is unpacked.
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    char target[PATH_MAX];
    const ssize_t n = readlink(P(c.path).c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    EXPECT_NE(target[0], '/');
    char resolved[PATH_MAX], expected[PATH_MAX];
    ASSERT_NE(realpath(P(c.path).c_str(), resolved), nullptr);
    ASSERT_NE(realpath(P(kProductDir + "/" + c.linksTo).c_str(), expected), nullptr);
    EXPECT_STREQ(resolved, expected);
  }
  // The model lies beside the compiler's own file, where the compiler finds it.
  EXPECT_TRUE(ReadFileBytes(P(kProductDir + "/ZORVIK.MDL")) ==
              ReadFileBytes(std::string(VARNEL_BIN_DIR) + "/ZORVIK.MDL"));
  // The DOS model too, where the build makes it: --target=dos takes it from there.
  const std::string dosModel = std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL";
  if (access(dosModel.c_str(), F_OK) == 0) {
    EXPECT_TRUE(ReadFileBytes(P(kProductDir + "/ZORVIK16.MDL")) == ReadFileBytes(dosModel));
  }
  EXPECT_TRUE(ReadFileBytes(P("share/varnel/varnel-env.sh")) ==
              ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/dist/hooks/varnel-env.sh"));
}

// The DOS distribution lies in a folder of its own as a DOS drive
// receives it: every file of it, the DOS programs and not their Linux
// namesakes, byte for byte as built, none marked executable here. A build
// without the DOS programs installs no such folder and no DOS model.
TEST_F(Installed, LaysOutTheDosDistributionInAFolderOfItsOwn) {
  const std::string dosDir = P(kDosDistDir);
  if (!kDosBuilt) {
    EXPECT_NE(access(dosDir.c_str(), F_OK), 0) << dosDir;
    EXPECT_NE(access(P(kProductDir + "/ZORVIK16.MDL").c_str(), F_OK), 0);
    return;
  }
  const std::vector<std::pair<std::string, std::string>> built = DosBuiltFiles();
  std::set<std::string> expected;
  for (const auto& [name, path] : built) expected.insert(name);
  // The staged files and both archives; DRAVOK.EXE only once the DOS
  // compiler is built.
  ASSERT_GE(expected.size(), ProductFiles().size() - 1);
  EXPECT_EQ(FolderNames(dosDir), expected);
  for (const auto& [name, path] : built) {
    SCOPED_TRACE(name);
    struct stat st;
    ASSERT_EQ(lstat((dosDir + "/" + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_TRUE(ReadFileBytes(dosDir + "/" + name) == ReadFileBytes(path));
  }
  // The programs are the DOS builds: the DOS model under the name the DOS
  // compiler looks for, and a self-extractor other than the Linux one.
  EXPECT_TRUE(ReadFileBytes(dosDir + "/ZORVIK.MDL") ==
              ReadFileBytes(std::string(VARNEL_BIN_DIR) + "/ZORVIK16.MDL"));
  EXPECT_FALSE(ReadFileBytes(dosDir + "/VARNEL14.EXE") ==
               ReadFileBytes(P(kProductDir + "/VARNEL14.EXE")));
  EXPECT_EQ(ReadFileBytes(dosDir + "/WENTRAX.EXE").substr(0, 2), "MZ");
}

// The installed remover over a copy of the installed tree on a drive of
// its own: the Linux product's files and the DOS folder beside them go,
// the DOS programs and archives with the rest; the user's own README.DOC
// beside them stays, and so does a file of the user's under a product
// file's name in the DOS folder.
TEST_F(Installed, RemoverTakesTheWholeInstalledProductAndLeavesTheUsersFiles) {
  TempDir drive;
  const ProcessResult copied =
      Shell("cp -R \"$1/.\" \"$2\"", {prefix_->path(), drive.path()});
  ASSERT_EQ(copied.exitCode, 0) << copied.err;
  const std::string mine = "The user's own read-me.\r\n";
  const std::string myMenu = "WRITELIN \"my own menu\"\r\n";
  drive.write("README.DOC", mine);
  const std::string productDir = drive.file(kProductDir);
  const std::string dosDir = drive.file(kDosDistDir);
  ASSERT_FALSE(FolderNames(productDir).empty());
  if (kDosBuilt) {
    ASSERT_EQ(FolderNames(dosDir).size(), ProductFiles().size());
    drive.write(kDosDistDir + "/MENU.VRL", myMenu);
  }
  ProcessSpec spec;
  spec.program = P("bin/wentrax");
  spec.env["VARNEL_DRIVE_X"] = drive.path();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
  spec.cwd = drive.path();
  spec.input = "YN";
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Only the listed names are the remover's: the DOS model the Linux
  // compiler uses for --target=dos and the package hooks stay.
  const std::set<std::string> left = FolderNames(productDir);
  for (const std::string& name : ProductFiles()) EXPECT_EQ(left.count(name), 0u) << name;
  EXPECT_FALSE(Contains(r.out, "not deleted")) << r.out;
  EXPECT_EQ(drive.read("README.DOC"), mine);
  if (kDosBuilt) {
    EXPECT_EQ(FolderNames(dosDir), std::set<std::string>{"MENU.VRL"}) << r.out;
    EXPECT_EQ(drive.read(kDosDistDir + "/MENU.VRL"), myMenu);
  }
}

TEST_F(Installed, DravokThroughBinCompilesAProgramThatRuns) {
  TempDir work;
  work.write("hello.vrl",
             "VARIABLE CLP%1 20 \"nobody\"\nWRITE \"Hello, \"\nWRITELIN CLP%1\nHALT 3\n");
  work.write("bad.vrl", "WRITELIN \"fine\"\nWRITELIN NAM\n");
  // Started from a folder without a model, by the name in bin/ and through PATH.
  const ProcessResult r = Shell("PATH=\"$1/bin:$PATH\" && dravok hello.vrl && ./hello Ann",
                                {prefix_->path()}, work.path());
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Hello, Ann\n")) << r.out;
  EXPECT_FALSE(work.exists("QELVIN.ERR"));

  const ProcessResult bad = Shell("\"$1\" bad.vrl", {P("bin/dravok")}, work.path());
  EXPECT_EQ(bad.exitCode, 1) << bad.out << bad.err;
  EXPECT_TRUE(Contains(bad.err, "bad.vrl:2:10: error:")) << bad.err;
  EXPECT_FALSE(work.exists("bad"));
}

TEST_F(Installed, ManualsRenderWithoutWarnings) {
  for (const char* page :
       {"share/man/man1/dravok.1", "share/man/man1/wentrax.1", "share/man/man7/varnel.7"}) {
    SCOPED_TRACE(page);
    // -ww: every warning; -t: the tables, as man runs tbl for them.
    const ProcessResult r = Shell("groff -man -t -ww -Tutf8 -z \"$1\"", {P(page)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const ProcessResult plain = Shell("groff -man -ww -Tutf8 -z \"$1\"", {P(page)});
    EXPECT_EQ(plain.err, "");
  }
}

TEST_F(Installed, LanguageManualGivesEveryKeywordAndCompilerMessage) {
  const std::string text = Rendered("share/man/man7/varnel.7");
  for (const std::string& k : Keywords()) {
    const std::regex word("(^|[^A-Z0-9?])" + std::regex_replace(k, std::regex(R"(\?)"), R"(\?)") +
                          "($|[^A-Z0-9])");
    EXPECT_TRUE(std::regex_search(text, word)) << k;
  }
  for (int m = 1; m <= kMessageCount; m++) {
    // A message may be wrapped across lines in the rendered page.
    std::string pattern = std::to_string(m) + R"(\s+)";
    for (const char c : std::string(ErrorText(m))) {
      if (c == ' ')
        pattern += R"(\s+)";
      else if (std::string(R"(\^$.|?*+()[]{})").find(c) != std::string::npos)
        pattern += std::string("\\") + c;
      else
        pattern += c;
    }
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << m << " " << ErrorText(m);
  }
  for (const char* code : {"126", "203", "254", "255"}) EXPECT_TRUE(Contains(text, code)) << code;
}

TEST_F(Installed, CompilerManualDescribesEveryOptionOfItsHelp) {
  const ProcessResult help = Shell("\"$1\" --help", {P("bin/dravok")});
  ASSERT_EQ(help.exitCode, 0) << help.out << help.err;
  const std::string text = Rendered("share/man/man1/dravok.1");
  const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
  int seen = 0;
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end;
       ++it, ++seen)
    EXPECT_TRUE(Contains(text, (*it)[2].str())) << (*it)[2].str();
  EXPECT_GE(seen, 8) << help.out;
  EXPECT_TRUE(Contains(text, "--"));
}

TEST_F(Installed, VimDetectsVarnelSourcesAndHighlightsThem) {
  TempDir work;
  work.write("t.vrl",
             "; a comment\n"
             "WRITELINE \"a ;b\" ; after\n"
             "ADD N 1\n"
             "WRTELIN X\n"
             "LABEL TOP\n"
             "COMPARE CLP%1 $FF A B C\n"
             "SETPATH=C:\\DOS\n"
             "VARIABLE N 3\n");
  // Every keyword at the start of a line, in small letters.
  std::string all;
  const std::vector<std::string> keywords = Keywords();
  for (const std::string& k : keywords) {
    std::string lower = k;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    all += lower + " x\n";
  }
  work.write("ALL.VRL", all);
  work.write("probe.vim",
             "function! Probe(file, spots)\n"
             "  execute 'edit ' . a:file\n"
             "  let out = [&filetype, &commentstring]\n"
             "  for [l, c] in a:spots\n"
             "    call add(out, synIDattr(synID(l, c, 1), 'name'))\n"
             "  endfor\n"
             "  return out\n"
             "endfunction\n"
             "let spots = [[1,3],[2,1],[2,12],[2,20],[3,1],[4,1],[5,7],[6,9],[6,15],[7,1],[8,1]]\n"
             "let out = Probe('t.vrl', spots)\n"
             "let all = map(range(1, " +
                 std::to_string(keywords.size()) +
                 "), '[v:val, 1]')\n"
                 "let out += Probe('ALL.VRL', all)\n"
                 "call writefile(out, 'out.txt')\n"
                 "qall!\n");
  const ProcessResult r = Shell(
      "vim -u NONE -i NONE -N -es --cmd \"set rtp^=$1\" --cmd 'filetype plugin on' --cmd 'syntax "
      "on' "
      "-c 'source probe.vim'",
      {P("share/vim/vimfiles")}, work.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<std::string> got;
  std::istringstream lines(work.read("out.txt"));
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  const std::vector<std::string> expectedFirst = {
      "varnel",           "; %s",
      "varnelComment",     // ; a comment
      "varnelCommand",     // WRITELINE counts as WRITELIN
      "varnelString",      // the ; inside the literal is no comment
      "varnelComment",     // ; after a blank
      "varnelReserved",    // ADD compiles to nothing
      "varnelExternal",    // WRTELIN runs a program
      "varnelLabel",       // TOP
      "varnelPredefined",  // CLP%1
      "varnelNumber",      // $FF
      "varnelCommand",     // SETPATH=
      "varnelDeclare",     // VARIABLE
  };
  ASSERT_EQ(got.size(), expectedFirst.size() + 2 + keywords.size()) << work.read("out.txt");
  for (size_t i = 0; i < expectedFirst.size(); i++)
    EXPECT_EQ(got[i], expectedFirst[i]) << "spot " << i;
  EXPECT_EQ(got[expectedFirst.size()], "varnel") << "ALL.VRL in capitals";
  for (size_t i = 0; i < keywords.size(); i++) {
    const std::string& k = keywords[i];
    const char* group = k == "VARIABLE" ? "varnelDeclare"
                        : IsReserved(k) ? "varnelReserved"
                                        : "varnelCommand";
    EXPECT_EQ(got[expectedFirst.size() + 2 + i], group) << k;
  }
}

TEST_F(Installed, BashCompletesOptionsAndSources) {
  TempDir work;
  for (const char* f : {"a.vrl", "B.VRL", "c.txt", "m.MDL"}) work.write(f, "");
  ASSERT_EQ(mkdir(work.file("sub").c_str(), 0755), 0);
  // Each case: the line up to the cursor, and what bash offers, sorted.
  struct Case {
    const char* line;
    const char* offers;
  } const cases[] = {
      {"dravok --ma", "--map"},
      {"dravok --q", "--quiet"},
      {"dravok --t", "--target=dos"},
      {"dravok -",
       "-- --help --listing --listing= --map --model= --quiet --target=dos --version -h -m -o -q"},
      {"dravok ", "B.VRL a.vrl sub/"},
      {"dravok -q a", "a.vrl"},
      {"dravok -o ", "B.VRL a.vrl c.txt m.MDL sub/"},
      {"dravok --model=", "m.MDL sub/"},
      {"dravok --listing=c", "c.txt"},
      {"dravok --target=", "dos"},
      {"dravok -- ", "B.VRL a.vrl sub/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The words as bash splits them, "=" being a word break.
    const ProcessResult r = Shell(
        ". \"$1\"\n"
        "COMP_LINE=$2; COMP_POINT=${#COMP_LINE}\n"
        "read -r -a COMP_WORDS <<EOF\n"
        "$(printf '%s' \"$COMP_LINE\" | sed 's/=/ = /g')\n"
        "EOF\n"
        "case $COMP_LINE in *' ') COMP_WORDS+=('');; *=) COMP_WORDS+=('');; esac\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_dravok dravok \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | tr '\\n' ' '\n",
        {P("share/bash-completion/completions/dravok"), c.line}, work.path(), 20, "/bin/bash");
    EXPECT_EQ(r.err, "");
    std::string got = r.out;
    while (!got.empty() && got.back() == ' ') got.pop_back();
    EXPECT_EQ(got, c.offers);
  }
}

// The shell must be bash for the completion script.
TEST_F(Installed, CompletionScriptIsValidBash) {
  const ProcessResult r = Shell("bash -n \"$1\"", {P("share/bash-completion/completions/dravok")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Under both generators: a program's file and its target share a name,
// which Ninja refuses when the file is a declared output.
TEST_F(Installed, CMakePackageBuildsAProgramInAUsersProject) {
  for (const char* generator : {"Ninja", "Unix Makefiles"}) {
    SCOPED_TRACE(generator);
    TempDir project;
    project.write("CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.16)\n"
                  "project(Greeter NONE)\n"
                  "find_package(Varnel 1.4 REQUIRED)\n"
                  "varnel_add_executable(greet greet.vrl)\n"
                  "varnel_add_executable(mapped greet.vrl OUTPUT_NAME out/MAPPED OPTIONS --map)\n");
    project.write("greet.vrl", "WRITELIN \"Hello from CMake\"\n");
    const std::string build = project.file("build");
    const ProcessResult configure =
        Shell("\"$1\" -S \"$2\" -B \"$3\" -G \"$4\" -DCMAKE_PREFIX_PATH=\"$5\"",
              {VARNEL_CMAKE_COMMAND, project.path(), build, generator, prefix_->path()});
    ASSERT_EQ(configure.exitCode, 0) << configure.out << configure.err;
    const std::string buildCommand = "\"$1\" --build \"$2\"";
    ProcessResult r = Shell(buildCommand, {VARNEL_CMAKE_COMMAND, build});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = Shell("\"$1\"", {build + "/greet"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Hello from CMake\n");
    EXPECT_EQ(access((build + "/out/MAPPED").c_str(), X_OK), 0);
    EXPECT_TRUE(Contains(ReadFileBytes(build + "/out/QELVIN.ERR"), "Varnel Map of"));

    // A changed source is compiled again; one with an error fails the build
    // with the diagnostic in its output.
    project.write("greet.vrl", "WRITELIN \"Hello again\"\n");
    r = Shell(buildCommand + " --target greet", {VARNEL_CMAKE_COMMAND, build});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Shell("\"$1\"", {build + "/greet"}).out, "Hello again\n");
    project.write("greet.vrl", "WRITELIN \"fine\"\nGOTO NOWHERE\n");
    r = Shell(buildCommand + " --target greet", {VARNEL_CMAKE_COMMAND, build});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(Contains(r.out + r.err, "greet.vrl:2:6: error:")) << r.out << r.err;

    // clean takes the programs away.
    r = Shell(buildCommand + " --target clean", {VARNEL_CMAKE_COMMAND, build});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(access((build + "/out/MAPPED").c_str(), F_OK), 0);
  }
}

// The Debian package: made by cpack in the build folder, everything under
// /usr, installed into and removed from a root of its own with dpkg.
TEST(DebianPackage, HoldsTheProductUnderUsrAndInstallsAndRemovesCleanly) {
  TempDir out;
  ProcessResult r =
      Shell("\"$1\" -G DEB --config \"$2/CPackConfig.cmake\" -B \"$3\"",
            {VARNEL_CPACK_COMMAND, VARNEL_BUILD_DIR, out.path()}, VARNEL_BUILD_DIR, 280);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  r = Shell("ls \"$1\"/*.deb", {out.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string deb = r.out.substr(0, r.out.find('\n'));

  r = Shell("dpkg-deb -c \"$1\" | awk '{print $6 $7 $8}'", {deb});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string contents = r.out;
  std::istringstream entries(contents);
  for (std::string e; std::getline(entries, e);)
    EXPECT_TRUE(e == "./" || e.rfind("./usr/", 0) == 0) << e;
  const std::string product = "./usr/" + kProductDir + "/";
  for (const std::string& e :
       {"./usr/bin/dravok->../" + kProductDir + "/DRAVOK.EXE",
        "./usr/bin/wentrax->../" + kProductDir + "/WENTRAX.EXE", product + "DRAVOK.EXE",
        product + "ZORVIK.MDL", product + "WENTRAX.EXE", product + "VARNEL14.LZH",
        std::string("./usr/share/man/man1/dravok.1"), std::string("./usr/share/man/man7/varnel.7"),
        std::string("./usr/share/vim/vimfiles/syntax/varnel.vim"),
        std::string("./usr/share/bash-completion/completions/dravok"),
        std::string("./usr/share/varnel/varnel-env.sh"),
        std::string("./usr/lib/cmake/Varnel/VarnelConfig.cmake")})
    EXPECT_TRUE(Contains(contents, e + "\n")) << e;
  const std::vector<std::pair<std::string, std::string>> dosBuilt =
      kDosBuilt ? DosBuiltFiles() : std::vector<std::pair<std::string, std::string>>{};
  for (const auto& [name, path] : dosBuilt)
    EXPECT_TRUE(Contains(contents, "./usr/" + kDosDistDir + "/" + name + "\n")) << name;
  EXPECT_EQ(Contains(contents, "./usr/" + kDosDistDir + "/"), kDosBuilt);
  r = Shell("dpkg-deb -f \"$1\" Package Version Architecture", {deb});
  EXPECT_EQ(r.out, "Package: varnel\nVersion: 1.4\nArchitecture: amd64\n");

  // dpkg with a root of its own: the real system is never touched.
  TempDir root;
  const std::string dpkg = "dpkg --root=\"$1\" --force-not-root --force-depends --log=/dev/null ";
  r = Shell(
      "mkdir -p \"$1/var/lib/dpkg/info\" \"$1/var/lib/dpkg/updates\" && touch "
      "\"$1/var/lib/dpkg/status\" && " +
          dpkg + "-i \"$2\"",
      {root.path(), deb});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The programs are the built bytes: a stripped MENU.EXE would lose the
  // program appended to its model, and the remover knows the product's
  // files by their bytes.
  struct Built {
    const char* name;
    std::string path;
  } const built[] = {
      {"DRAVOK.EXE", std::string(VARNEL_BIN_DIR) + "/DRAVOK.EXE"},
      {"ZORVIK.MDL", std::string(VARNEL_BIN_DIR) + "/ZORVIK.MDL"},
      {"WENTRAX.EXE", std::string(VARNEL_BIN_DIR) + "/WENTRAX.EXE"},
      {"MENU.EXE", std::string(VARNEL_BUILD_DIR) + "/examples/MENU.EXE"},
  };
  for (const Built& b : built)
    EXPECT_TRUE(ReadFileBytes(root.file("usr/" + kProductDir + "/" + b.name)) ==
                ReadFileBytes(b.path))
        << b.name;
  for (const auto& [name, path] : dosBuilt)
    EXPECT_TRUE(ReadFileBytes(root.file("usr/" + kDosDistDir + "/" + name)) == ReadFileBytes(path))
        << kDosDistDir << "/" << name;
  TempDir work;
  work.write("hi.vrl", "WRITELIN \"from the package\"\n");
  r = Shell("\"$1/usr/bin/dravok\" -q hi.vrl && ./hi", {root.path()}, work.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "from the package\n");

  r = Shell(dpkg + "-r varnel >/dev/null && { [ ! -e \"$1/usr\" ] || find \"$1/usr\" ! -type d; }",
            {root.path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "") << "left behind by dpkg -r";
  r = Shell("dpkg-query --admindir=\"$1/var/lib/dpkg\" -W -f '${db:Status-Status}' varnel",
            {root.path()});
  EXPECT_NE(r.out, "installed");
}

}  // namespace
