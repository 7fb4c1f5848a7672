// WENTRAX built for DOS, run in headless DOSBox on a temporary folder
// mounted as C:. The drive holds product files with the bytes the DOS
// remover knows (the documents as delivered, the DOS model as ZORVIK.MDL,
// the programs as built for DOS, the remover's own file) beside files of
// the same names that are not the product's.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/dos/dosbox_session.h"
#include "tests/dos/fat_image.h"
#include "tests/support/process.h"

namespace {

const std::string kStage = VARNEL_BIN_DIR "/../dist/stage/";
const std::string kDosStage = VARNEL_BIN_DIR "/../dist/dos/stage/";
const std::string kQuestion = "You wish to delete ALL Varnel files on drive C:? (Y/N) ";
const std::string kConfirmQuestion = "Do you wish to confirm the deletion of each file? (Y/N) ";

class DosRemoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = DosTestsUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    Put("WENTRAX.EXE", ReadFileBytes(VARNEL_DOS_WENTRAX));
  }
  // A file at a path from the root ('/' between folders), its folders made.
  void Put(const std::string& rel, const std::string& bytes) {
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
      mkdir(dir.file(rel.substr(0, slash)).c_str(), 0755);
    }
    dir.write(rel, bytes);
  }
  // Runs the remover with the keys as its input; its output, CR LF as LF.
  std::string Run(const std::string& keys, const std::string& program = "WENTRAX") {
    dir.write("KEYS.TXT", keys);
    RunDosBox(dir, {program + " < KEYS.TXT > OUT.TXT", RecordErrorLevel("RC.TXT")});
    EXPECT_EQ(RecordedErrorLevel(dir, "RC.TXT"), 0);
    return DosTextToHost(dir.read("OUT.TXT"));
  }
  TempDir dir;
};

// A product file as the build delivers it.
std::string Doc(const char* name) {
  const std::string bytes = ReadFileBytes(kStage + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', at)) {
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

TEST_F(DosRemoverTest, AnythingButYesAtTheFirstQuestionRemovesNothing) {
  Put("README.DOC", Doc("README.DOC"));
  Put("A/ZORVIK.MDL", ReadFileBytes(VARNEL_BIN_DIR "/ZORVIK16.MDL"));
  for (const char* keys : {"N", "\x03", "n"}) {
    SCOPED_TRACE(testing::PrintToString(keys));
    EXPECT_EQ(Run(keys), kQuestion);
    for (const char* rel : {"WENTRAX.EXE", "README.DOC", "A/ZORVIK.MDL"}) EXPECT_TRUE(dir.exists(rel)) << rel;
  }
}

// Without confirmation every product file on the drive goes, however deep,
// the remover's own file too; a file of a product file's name with other
// bytes, the Linux model and programs, and the product's bytes under
// another name stay.
TEST_F(DosRemoverTest, WithoutConfirmationOnlyTheProductsOwnFilesGo) {
  const std::vector<std::string> ours = {"README.DOC", "A/B/C/GUIDE.DOC", "DOSMODEL/ZORVIK.MDL",
                                         "DOSPROG/MENU.EXE", "DOSPROG/INSTALL.EXE"};
  Put("README.DOC", Doc("README.DOC"));
  Put("A/B/C/GUIDE.DOC", Doc("GUIDE.DOC"));
  Put("DOSMODEL/ZORVIK.MDL", ReadFileBytes(VARNEL_BIN_DIR "/ZORVIK16.MDL"));
  Put("DOSPROG/MENU.EXE", ReadFileBytes(kDosStage + "MENU.EXE"));
  Put("DOSPROG/INSTALL.EXE", ReadFileBytes(kDosStage + "INSTALL.EXE"));
  const std::vector<std::pair<std::string, std::string>> others = {
      {"MINE/README.DOC", "My own read-me.\r\n"},
      {"MINE/README.TXT", Doc("README.DOC")},
      {"MINE/GUIDE.DOC", Doc("GUIDE.DOC") + "my notes\r\n"},
      {"LINUX/ZORVIK.MDL", ReadFileBytes(kStage + "ZORVIK.MDL")},
      {"LINUX/MENU.EXE", ReadFileBytes(kStage + "MENU.EXE")},
      {"LINUX/INSTALL.EXE", ReadFileBytes(kStage + "INSTALL.EXE")},
      {"MINE/MENU.EXE", "x"},
  };
  for (const auto& [rel, bytes] : others) Put(rel, bytes);

  std::vector<std::string> lines = Lines(Run("YN"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], kQuestion);
  EXPECT_EQ(lines[1], kConfirmQuestion);
  lines.erase(lines.begin(), lines.begin() + 2);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\\A\\B\\C\\GUIDE.DOC deleted", "\\DOSMODEL\\ZORVIK.MDL deleted",
                       "\\DOSPROG\\INSTALL.EXE deleted", "\\DOSPROG\\MENU.EXE deleted",
                       "\\README.DOC deleted", "\\WENTRAX.EXE deleted"}));
  for (const std::string& rel : ours) EXPECT_FALSE(dir.exists(rel)) << rel;
  EXPECT_FALSE(dir.exists("WENTRAX.EXE"));
  for (const auto& [rel, bytes] : others) EXPECT_TRUE(dir.exists(rel)) << rel;
}

// With confirmation each product file is asked about: Y erases it, N keeps
// it, and the user's file of the same name is not asked about at all. The
// root's files come before those of its folders.
TEST_F(DosRemoverTest, WithConfirmationEachFileIsAskedAbout) {
  // Under a name of its own the remover's file is not on the list.
  ASSERT_EQ(rename(dir.file("WENTRAX.EXE").c_str(), dir.file("WIPE.EXE").c_str()), 0);
  Put("CLONE.VRL", ReadFileBytes(kStage + "CLONE.VRL"));
  Put("A/LANGREF.DOC", Doc("LANGREF.DOC"));
  Put("MINE/CLONE.VRL", "WRITELIN 'mine'\r\n");
  EXPECT_EQ(Run("YYYN", "WIPE"), kQuestion + "\n" + kConfirmQuestion + "\n" +
                             "\\CLONE.VRL Delete? (Y/N) deleted\n"
                             "\\A\\LANGREF.DOC Delete? (Y/N) skipped\n");
  EXPECT_FALSE(dir.exists("CLONE.VRL"));
  EXPECT_TRUE(dir.exists("A/LANGREF.DOC"));
  EXPECT_TRUE(dir.exists("MINE/CLONE.VRL"));
}

// Six hundred folders (more than the remover's memory could keep a record
// of each for on DOS) and a chain as deep as a DOS path allows (63
// characters after the root), walked down and back up: the product files
// at the far ends are found.
TEST_F(DosRemoverTest, WideAndDeepTreesAreWalkedWhole) {
  for (int i = 1; i <= 20; ++i) {
    for (int j = 1; j <= 30; ++j) Put("W" + std::to_string(i) + "/E" + std::to_string(j) + "/X", "x");
  }
  Put("W7/E13/README.DOC", Doc("README.DOC"));
  std::string chain;
  for (int depth = 0; depth < 31; ++depth) chain += "C/";
  Put(chain + "GUIDE.DOC", Doc("GUIDE.DOC"));
  Put("C/Z/GUIDE.DOC", Doc("GUIDE.DOC"));  // reached only after climbing back

  std::vector<std::string> lines = Lines(Run("YN"));
  ASSERT_GE(lines.size(), 2u);
  lines.erase(lines.begin(), lines.begin() + 2);
  std::sort(lines.begin(), lines.end());
  std::string deepLine;
  for (int depth = 0; depth < 31; ++depth) deepLine += "\\C";
  EXPECT_EQ(lines, (std::vector<std::string>{deepLine + "\\GUIDE.DOC deleted", "\\C\\Z\\GUIDE.DOC deleted",
                                             "\\W7\\E13\\README.DOC deleted", "\\WENTRAX.EXE deleted"}));
  EXPECT_FALSE(dir.exists(chain + "GUIDE.DOC"));
  EXPECT_FALSE(dir.exists("C/Z/GUIDE.DOC"));
  EXPECT_FALSE(dir.exists("W7/E13/README.DOC"));
}

// A DOS disk's folders carry attribute bits that a folder mounted from the
// host never has, so this drive is a floppy image. A folder is searched
// whatever its read-only and archive bits say; a hidden or system folder is
// left alone with everything below it.
TEST_F(DosRemoverTest, FoldersAreSearchedUnlessHiddenOrSystem) {
  struct FolderCase {
    const char* name;
    uint8_t attributes;
    bool searched;
  };
  const FolderCase folders[] = {
      {"PLAIN", 0x10, true},     {"ARCHIVE", 0x30, true}, {"READONLY", 0x11, true},
      {"ROARCH", 0x31, true},    {"HIDDEN", 0x12, false}, {"SYSTEM", 0x14, false},
      {"HIDARCH", 0x32, false},
  };
  FatFloppy disk;
  for (const FolderCase& f : folders) {
    disk.Folder(f.name, f.attributes);
    disk.File(std::string(f.name) + "/README.DOC", Doc("README.DOC"));
  }
  // One level further down: a read-only folder inside an archive one is
  // reached, a plain folder inside a hidden one is not.
  disk.Folder("ARCHIVE/INNER", 0x11);
  disk.File("ARCHIVE/INNER/GUIDE.DOC", Doc("GUIDE.DOC"));
  disk.Folder("HIDDEN/SUB");
  disk.File("HIDDEN/SUB/GUIDE.DOC", Doc("GUIDE.DOC"));
  dir.write("FLOPPY.IMG", disk.bytes());
  dir.write("KEYS.TXT", "YN");
  RunDosBox(dir, {"IMGMOUNT A C:\\FLOPPY.IMG -t floppy > NUL", "A:",
                  "C:\\WENTRAX < C:\\KEYS.TXT > C:\\OUT.TXT", "C:", RecordErrorLevel("RC.TXT")});
  EXPECT_EQ(RecordedErrorLevel(dir, "RC.TXT"), 0);

  std::vector<std::string> lines = Lines(DosTextToHost(dir.read("OUT.TXT")));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "You wish to delete ALL Varnel files on drive A:? (Y/N) ");
  lines.erase(lines.begin(), lines.begin() + 2);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\\ARCHIVE\\INNER\\GUIDE.DOC deleted", "\\ARCHIVE\\README.DOC deleted",
                       "\\PLAIN\\README.DOC deleted", "\\READONLY\\README.DOC deleted",
                       "\\ROARCH\\README.DOC deleted"}));
  const std::string image = dir.read("FLOPPY.IMG");
  for (const FolderCase& f : folders) {
    EXPECT_EQ(FatFloppy::Holds(image, std::string(f.name) + "/README.DOC"), !f.searched) << f.name;
    EXPECT_TRUE(FatFloppy::Holds(image, f.name)) << f.name;
  }
  EXPECT_FALSE(FatFloppy::Holds(image, "ARCHIVE/INNER/GUIDE.DOC"));
  EXPECT_TRUE(FatFloppy::Holds(image, "HIDDEN/SUB/GUIDE.DOC"));
}

// The processor check runs first, as in the DOS model: the entry point
// and the code up to the check's message are the model's bytes, which the
// model's own tests run (NO386.EXE).
TEST(DosRemover, StartsWithTheModelsProcessorCheck) {
  const std::string remover = ReadFileBytes(VARNEL_DOS_WENTRAX);
  const std::string model = ReadFileBytes(VARNEL_BIN_DIR "/ZORVIK16.MDL");
  const std::string message = "This program needs a 386 or later processor.\r\n$";
  const size_t end = model.find(message);
  ASSERT_NE(end, std::string::npos);
  ASSERT_GT(remover.size(), end + message.size());
  EXPECT_EQ(remover.substr(0x14, 4), model.substr(0x14, 4));  // IP and CS
  EXPECT_EQ(remover.substr(0x20, end + message.size() - 0x20), model.substr(0x20, end + message.size() - 0x20));
}

}  // namespace
