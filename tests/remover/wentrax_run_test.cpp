// WENTRAX run over a temporary folder mapped as drive X:, started with its
// working directory inside the folder so that X: is the current drive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

const std::string kQuestion = "You wish to delete ALL Varnel files on drive X:? (Y/N) ";
const std::string kConfirmQuestion = "Do you wish to confirm the deletion of each file? (Y/N) ";

class Drive {
 public:
  // Creates a file (and the folders above it) at a path relative to the root.
  void File(const std::string& rel, int mode = 0644) const {
    MakeParents(rel);
    dir_.write(rel, "x", mode);
  }
  bool Has(const std::string& rel) const {
    struct stat st;
    return lstat(dir_.file(rel).c_str(), &st) == 0;
  }
  const std::string& root() const { return dir_.path(); }

  ProcessResult Run(const std::string& keys, const std::string& cwdRel = "",
                    const std::string& program = VARNEL_BIN_DIR "/WENTRAX.EXE") const {
    ProcessSpec spec;
    spec.program = program;
    spec.env["VARNEL_DRIVE_X"] = dir_.path();
    spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
    spec.cwd = cwdRel.empty() ? dir_.path() : dir_.file(cwdRel);
    spec.input = keys;
    return RunProcess(spec);
  }

 private:
  void MakeParents(const std::string& rel) const {
    for (size_t at = rel.find('/'); at != std::string::npos; at = rel.find('/', at + 1)) {
      mkdir(dir_.file(rel.substr(0, at)).c_str(), 0755);
    }
  }
  TempDir dir_;
};

// The output after both questions were answered without confirmation.
std::string Walk(const std::vector<std::string>& lines) {
  std::string out = kQuestion + "\n" + kConfirmQuestion + "\n";
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace

// Anything but Y or y at the first question ends the program at once,
// without a new line and without touching a file. A function key arrives
// as code 0 first, which is no Y either.
TEST(Wentrax, AnythingButYesAtTheFirstQuestionRemovesNothing) {
  const std::vector<std::string> firstAnswers = {"N", "n", "\n", " ", std::string("\0;", 2), "\x03", "\x1b"};
  for (const std::string& keys : firstAnswers) {
    Drive drive;
    drive.File("DRAVOK.EXE");
    drive.File("SUB/GUIDE.DOC");
    const ProcessResult r = drive.Run(keys);
    EXPECT_EQ(r.exitCode, 0) << keys;
    EXPECT_EQ(r.out, kQuestion) << keys;
    EXPECT_TRUE(drive.Has("DRAVOK.EXE")) << keys;
    EXPECT_TRUE(drive.Has("SUB/GUIDE.DOC")) << keys;
  }
}

// Without confirmation every listed file goes, each with its whole path
// from the root; the root's own entries come first, then the subfolder
// found last, its own subfolders, and back to the earlier ones.
TEST(Wentrax, WithoutConfirmationEveryListedFileGoesDepthFirst) {
  Drive drive;
  drive.File("DRAVOK.EXE");
  drive.File("ZORVIK.MDL");
  drive.File("NOTES.TXT");
  drive.File("A/MENU.VRL");
  drive.File("A/A2/MENU.EXE");
  drive.File("B/README.DOC");
  drive.File("B/LEVEL2/LEVEL3/GUIDE.DOC");
  const ProcessResult r = drive.Run("yn");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk({"\\DRAVOK.EXE deleted", "\\ZORVIK.MDL deleted", "\\B\\README.DOC deleted",
                         "\\B\\LEVEL2\\LEVEL3\\GUIDE.DOC deleted", "\\A\\MENU.VRL deleted",
                         "\\A\\A2\\MENU.EXE deleted"}));
  for (const char* gone : {"DRAVOK.EXE", "ZORVIK.MDL", "A/MENU.VRL", "A/A2/MENU.EXE", "B/README.DOC",
                           "B/LEVEL2/LEVEL3/GUIDE.DOC"}) {
    EXPECT_FALSE(drive.Has(gone)) << gone;
  }
  EXPECT_TRUE(drive.Has("NOTES.TXT"));
  EXPECT_TRUE(drive.Has("B/LEVEL2/LEVEL3"));
}

// The walk starts at the root of the drive wherever the current directory
// of the drive is.
TEST(Wentrax, WalksFromTheRootWhenStartedInASubfolder) {
  Drive drive;
  drive.File("DRAVOK.EXE");
  drive.File("DEEP/ER/CLOCK.VRL");
  const ProcessResult r = drive.Run("YN", "DEEP/ER");
  EXPECT_EQ(r.out, Walk({"\\DRAVOK.EXE deleted", "\\DEEP\\ER\\CLOCK.VRL deleted"}));
  EXPECT_FALSE(drive.Has("DRAVOK.EXE"));
}

// With confirmation each file is asked about; N keeps it with "skipped"
// and the next file is asked about. A function key answers two questions.
TEST(Wentrax, WithConfirmationAFileAnsweredNoStays) {
  Drive drive;
  drive.File("CLONE.EXE");
  drive.File("CLONE.VRL");
  drive.File("DRAVOK.EXE");
  drive.File("GUIDE.DOC");
  drive.File("INSTALL.EXE");
  const ProcessResult r = drive.Run(std::string("YYnY", 4) + std::string("\0;", 2) + "y");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kQuestion + "\n" + kConfirmQuestion + "\n" +
                       "\\CLONE.EXE Delete? (Y/N) skipped\n"
                       "\\CLONE.VRL Delete? (Y/N) deleted\n"
                       "\\DRAVOK.EXE Delete? (Y/N) skipped\n"
                       "\\GUIDE.DOC Delete? (Y/N) skipped\n"
                       "\\INSTALL.EXE Delete? (Y/N) deleted\n");
  EXPECT_TRUE(drive.Has("CLONE.EXE"));
  EXPECT_FALSE(drive.Has("CLONE.VRL"));
  EXPECT_TRUE(drive.Has("DRAVOK.EXE"));
  EXPECT_TRUE(drive.Has("GUIDE.DOC"));
  EXPECT_FALSE(drive.Has("INSTALL.EXE"));
}

// Hidden folders and links to folders are handled as files and never
// searched; a link to a folder that bears a listed name is not erased and
// says so. A plain folder is searched whatever its name.
TEST(Wentrax, HiddenAndLinkedFoldersAreNotSearched) {
  TempDir outside;
  outside.write("DRAVOK.EXE", "x");
  Drive drive;
  drive.File(".hidden/DRAVOK.EXE");
  drive.File("SHOWN/MENU.VRL");
  ASSERT_EQ(symlink(outside.path().c_str(), (drive.root() + "/LINK").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (drive.root() + "/SHOWN/GUIDE.DOC").c_str()), 0);
  drive.File("WORDS.VRL/CLOCK.VRL");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk({"\\WORDS.VRL\\CLOCK.VRL deleted", "\\SHOWN\\GUIDE.DOC not deleted (access denied)",
                         "\\SHOWN\\MENU.VRL deleted"}));
  EXPECT_TRUE(drive.Has(".hidden/DRAVOK.EXE"));
  EXPECT_TRUE(outside.exists("DRAVOK.EXE"));
  EXPECT_TRUE(drive.Has("SHOWN/GUIDE.DOC"));
  EXPECT_FALSE(drive.Has("SHOWN/MENU.VRL"));
}

// A read-only listed file is not erased, gets no "deleted", and the walk and
// its questions go on after it.
TEST(Wentrax, ReadOnlyFileStaysAndTheWalkGoesOn) {
  Drive drive;
  drive.File("DRAVOK.EXE", 0444);
  drive.File("ZORVIK.MDL");
  drive.File("SUB/GUIDE.DOC", 0444);
  drive.File("SUB/MENU.VRL");
  const ProcessResult r = drive.Run("YYyYyy");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kQuestion + "\n" + kConfirmQuestion + "\n" +
                       "\\DRAVOK.EXE Delete? (Y/N) not deleted (access denied)\n"
                       "\\ZORVIK.MDL Delete? (Y/N) deleted\n"
                       "\\SUB\\GUIDE.DOC Delete? (Y/N) not deleted (access denied)\n"
                       "\\SUB\\MENU.VRL Delete? (Y/N) deleted\n");
  EXPECT_TRUE(drive.Has("DRAVOK.EXE"));
  EXPECT_TRUE(drive.Has("SUB/GUIDE.DOC"));
  EXPECT_FALSE(drive.Has("ZORVIK.MDL"));
  EXPECT_FALSE(drive.Has("SUB/MENU.VRL"));
}

// The screen is cleared in the attribute found at the start (blink
// cleared) and the dialogue starts at the top left.
TEST(Wentrax, ClearsTheScreenAndAsksAtTheTopLeft) {
  Drive drive;
  drive.File("MENU.EXE");
  TempDir dump;
  ProcessSpec spec;
  spec.program = VARNEL_BIN_DIR "/WENTRAX.EXE";
  spec.env["VARNEL_DRIVE_X"] = drive.root();
  spec.env["VARNEL_SCREEN_DUMP"] = dump.file("screen");
  spec.cwd = drive.root();
  spec.input = "yn";
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0);
  const std::string screen = dump.read("screen");
  EXPECT_EQ(screen.rfind(kQuestion.substr(0, kQuestion.size() - 1) + "\n" + kConfirmQuestion.substr(0, kConfirmQuestion.size() - 1) +
                            "\n\\MENU.EXE deleted\n",
                        0),
            0u)
      << screen;
  EXPECT_NE(screen.find("\n--\n07070707"), std::string::npos);
}

// Only the exact listed names count: another extension, another case or a
// longer name is left alone and gets no line.
TEST(Wentrax, NamesDifferingInExtensionOrCaseStay) {
  Drive drive;
  for (const char* name : {"DRAVOK.BAK", "dravok.exe", "Dravok.EXE", "DRAVOK", "DRAVOK.EXE.OLD", "XMENU.VRL",
                           "MENU.VR"}) {
    drive.File(name);
  }
  drive.File("menus/MENU.VRL");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.out, Walk({"\\menus\\MENU.VRL deleted"}));
  for (const char* name : {"DRAVOK.BAK", "dravok.exe", "Dravok.EXE", "DRAVOK", "DRAVOK.EXE.OLD", "XMENU.VRL",
                           "MENU.VR"}) {
    EXPECT_TRUE(drive.Has(name)) << name;
  }
}

// The remover's own file is erased like any other listed file.
TEST(Wentrax, ErasesItsOwnFile) {
  Drive drive;
  const std::string own = drive.root() + "/WENTRAX.EXE";
  const std::string bytes = ReadFileBytes(VARNEL_BIN_DIR "/WENTRAX.EXE");
  ASSERT_FALSE(bytes.empty());
  FILE* f = fopen(own.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  chmod(own.c_str(), 0755);
  const ProcessResult r = drive.Run("YN", "", own);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk({"\\WENTRAX.EXE deleted"}));
  EXPECT_FALSE(drive.Has("WENTRAX.EXE"));
}

// More than 200 folders waiting at once, and paths far longer than 255
// characters: every listed file is still found and shown whole.
TEST(Wentrax, WideAndDeepTreesAreWalkedWhole) {
  Drive drive;
  for (int i = 0; i < 230; ++i) {
    char name[16];
    snprintf(name, sizeof name, "D%03d", i);
    drive.File(std::string(name) + "/MENU.VRL");
  }
  std::string deep;
  std::string dosDeep;
  for (int level = 0; level < 8; ++level) {
    const std::string part(40, static_cast<char>('a' + level));
    deep += part + "/";
    dosDeep += "\\" + part;
  }
  drive.File(deep + "GUIDE.DOC");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  std::vector<std::string> lines;
  lines.push_back(dosDeep + "\\GUIDE.DOC deleted");
  for (int i = 229; i >= 0; --i) {
    char line[40];
    snprintf(line, sizeof line, "\\D%03d\\MENU.VRL deleted", i);
    lines.push_back(line);
  }
  EXPECT_GT(dosDeep.size(), 255u);
  EXPECT_EQ(r.out, Walk(lines));
  EXPECT_FALSE(drive.Has(deep + "GUIDE.DOC"));
}
