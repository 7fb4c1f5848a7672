// WENTRAX run over a temporary folder mapped as drive X:, started with its
// working directory inside the folder so that X: is the current drive.
// Files with a product file's name are given that product file's content
// as built, from the build's distribution folder, unless a test writes
// other bytes under the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "remover/product_files.h"
#include "tests/remover/lzh_craft.h"
#include "tests/support/process.h"

namespace {

const std::string kDistDir = VARNEL_BIN_DIR "/../dist";

// The product file of that name as the build delivers it.
std::string Product(const std::string& name) {
  const bool archive = name == "VARNEL14.EXE" || name == "VARNEL14.LZH";
  const std::string bytes = ReadFileBytes(kDistDir + (archive ? "/" : "/stage/") + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Whether the build made the DOS distribution (dist/dos/) too.
const bool kDosBuilt = VARNEL_DOS_BUILT;

// The DOS distribution's file of that name as the build delivers it.
std::string DosProduct(const std::string& name) {
  const bool archive = name == "VARNEL14.EXE" || name == "VARNEL14.LZH";
  const std::string bytes = ReadFileBytes(kDistDir + (archive ? "/dos/" : "/dos/stage/") + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// The size of a self-extractor's own program, from its trailer.
uint32_t StubSize(const std::string& sfx) {
  if (sfx.size() < 8) return 0;
  return static_cast<uint8_t>(sfx[sfx.size() - 4]) |
         static_cast<uint8_t>(sfx[sfx.size() - 3]) << 8 |
         static_cast<uint8_t>(sfx[sfx.size() - 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(sfx[sfx.size() - 1])) << 24;
}

std::string BaseName(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

const std::string kQuestion = "You wish to delete ALL Varnel files on drive X:? (Y/N) ";
const std::string kConfirmQuestion = "Do you wish to confirm the deletion of each file? (Y/N) ";

class Drive {
 public:
  // Creates a file (and the folders above it) at a path relative to the
  // root: the product file of its name when there is one, else "x".
  void File(const std::string& rel, int mode = 0644) const {
    const std::string name = BaseName(rel);
    Bytes(rel, IsProductFile(name.c_str()) ? Product(name) : "x", mode);
  }
  void Bytes(const std::string& rel, const std::string& bytes, int mode = 0644) const {
    MakeParents(rel);
    dir_.write(rel, bytes, mode);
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

// WENTRAX on a drive, fed its keys while it runs, so that a test can act
// between a question and its answer. Every wait is bounded.
class Session {
 public:
  Session(const Drive& drive, const std::string& firstKeys) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      setenv("VARNEL_DRIVE_X", drive.root().c_str(), 1);
      unsetenv("VARNEL_SCREEN_DUMP");
      if (chdir(drive.root().c_str()) != 0) _exit(126);
      execl(VARNEL_BIN_DIR "/WENTRAX.EXE", "WENTRAX.EXE", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    Send(firstKeys);
  }
  ~Session() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  // Reads the output until it ends with `text` (true), or the program's
  // side closes or 20 seconds pass (false).
  bool WaitFor(const std::string& text) {
    for (int waited = 0; waited < 20000;) {
      if (output_.size() >= text.size() && output_.compare(output_.size() - text.size(), text.size(), text) == 0) {
        return true;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) == 0) {
        waited += 100;
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return false;
  }
  void Send(const std::string& keys) {
    if (write(in_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "keys";
  }
  // Ends the keys, reads the rest and gives the exit code (-1 when the
  // program did not end within 20 seconds).
  int Finish() {
    close(in_);
    in_ = -1;
    WaitFor(std::string(1, '\0'));  // reads to the end of the output
    for (int waited = 0; waited < 20000; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_ = -1;
  int out_ = -1;
  std::string output_;
};

}  // namespace

// Anything but Y or y at the first question ends the program at once,
// without a new line and without touching a file. A function key arrives
// as code 0 first, which is no Y either.
TEST(Wentrax, AnythingButYesAtTheFirstQuestionRemovesNothing) {
  const std::vector<std::string> firstAnswers = {"N",    "n",   "\n", " ", std::string("\0;", 2),
                                                 "\x03", "\x1b"};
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
  for (const char* gone : {"DRAVOK.EXE", "ZORVIK.MDL", "A/MENU.VRL", "A/A2/MENU.EXE",
                           "B/README.DOC", "B/LEVEL2/LEVEL3/GUIDE.DOC"}) {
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

// While "Delete? (Y/N) " waits, the file may be replaced or changed: after
// the answer it is checked again, and only the file checked is deleted.
// The user's file put in its place, or written over it, stays; so does a
// name whose file went; another true copy put there goes.
TEST(Wentrax, AFileChangedWhileTheQuestionWaitsIsCheckedAgain) {
  const std::string guide = Product("GUIDE.DOC");
  const std::string mine = "my own guide\r\n";
  struct Case {
    const char* what;
    std::function<void(const Drive&)> change;
    std::string ending;
    bool stays;  // GUIDE.DOC then holds the user's text
  };
  const std::vector<Case> cases = {
      {"replaced by the user's file",
       [&](const Drive& d) {
         d.Bytes("NEW.DOC", mine);
         ASSERT_EQ(rename((d.root() + "/NEW.DOC").c_str(), (d.root() + "/GUIDE.DOC").c_str()), 0);
       },
       "not deleted (changed meanwhile)", true},
      {"written over in place",
       [&](const Drive& d) {
         const int fd = open((d.root() + "/GUIDE.DOC").c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(write(fd, mine.data(), mine.size()), static_cast<ssize_t>(mine.size()));
         close(fd);
       },
       "not deleted (changed meanwhile)", true},
      {"removed", [&](const Drive& d) { ASSERT_EQ(unlink((d.root() + "/GUIDE.DOC").c_str()), 0); },
       "not deleted (changed meanwhile)", false},
      {"replaced by another true copy",
       [&](const Drive& d) {
         d.Bytes("NEW.DOC", guide);
         ASSERT_EQ(rename((d.root() + "/NEW.DOC").c_str(), (d.root() + "/GUIDE.DOC").c_str()), 0);
       },
       "deleted", false},
  };
  for (const Case& c : cases) {
    Drive drive;
    drive.File("GUIDE.DOC");
    Session session(drive, "YY");
    ASSERT_TRUE(session.WaitFor("\\GUIDE.DOC Delete? (Y/N) ")) << c.what << ": " << session.Output();
    c.change(drive);
    session.Send("Y");
    EXPECT_EQ(session.Finish(), 0) << c.what;
    EXPECT_EQ(session.Output(), kQuestion + "\n" + kConfirmQuestion + "\n\\GUIDE.DOC Delete? (Y/N) " + c.ending + "\n")
        << c.what;
    if (c.stays) {
      EXPECT_EQ(ReadFileBytes(drive.root() + "/GUIDE.DOC"), mine) << c.what;
    } else {
      EXPECT_FALSE(drive.Has("GUIDE.DOC")) << c.what;
    }
  }
}

// Folder names are shown as the glyphs of their characters: CR, LF, BS and
// BEL do not act, so a name cannot begin a line of its own or hide what
// came before it, as ESC and TAB could not already.
TEST(Wentrax, ControlCharactersInFolderNamesAreShownAsGlyphs) {
  const std::vector<std::pair<std::string, std::string>> folders = {
      {"a\nb", "a\xE2\x97\x99" "b"},  // LF: inverse circle
      {"c\rd", "c\xE2\x99\xAA" "d"},  // CR: eighth note
      {"e\bf", "e\xE2\x97\x98" "f"},  // BS: inverse bullet
      {"g\ah", "g\xE2\x80\xA2" "h"},  // BEL: bullet
      {"i\x1bj", "i\xE2\x86\x90" "j"},  // ESC: left arrow
      {"k\tl", "k\xE2\x97\x8B" "l"},  // TAB: circle
  };
  Drive drive;
  std::vector<std::string> lines;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    drive.File(it->first + "/DRAVOK.EXE");
    lines.push_back("\\" + it->second + "\\DRAVOK.EXE deleted");
  }
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk(lines));
  for (const auto& folder : folders) EXPECT_FALSE(drive.Has(folder.first + "/DRAVOK.EXE")) << folder.second;
}

// A work tree is its owner's: a folder that holds .git (a folder, or a file
// as a linked work tree has), .hg or .svn is left alone with everything
// below it, its own listed files included; the folders beside it, and a
// folder whose entry only begins like a mark, are searched as usual. A
// drive whose root is a work tree is left alone whole.
TEST(Wentrax, FoldersUnderVersionControlAreLeftAloneWhole) {
  struct Mark {
    const char* folder;
    const char* entry;  // a folder when it ends in '/'
  };
  const std::vector<Mark> marks = {
      {"GITDIR", ".git/"}, {"GITFILE", ".git"}, {"HG", ".hg/"}, {"SVN", ".svn/"}};
  Drive drive;
  for (const Mark& m : marks) {
    const std::string entry = std::string(m.folder) + "/" + m.entry;
    if (entry.back() == '/') {
      drive.File(entry + "config");
    } else {
      drive.Bytes(entry, "gitdir: /somewhere/else\n");
    }
    drive.File(std::string(m.folder) + "/DRAVOK.EXE");
    drive.File(std::string(m.folder) + "/examples/MENU.VRL");
    drive.File(std::string(m.folder) + "/docs/deeper/GUIDE.DOC");
  }
  drive.File("PLAIN/DRAVOK.EXE");
  drive.File("PLAIN/docs/GUIDE.DOC");
  drive.File("LOOKALIKE/.gitignore");
  drive.File("LOOKALIKE/.git-blame-ignore/x");
  drive.File("LOOKALIKE/MENU.VRL");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk({"\\PLAIN\\DRAVOK.EXE deleted", "\\PLAIN\\docs\\GUIDE.DOC deleted",
                         "\\LOOKALIKE\\MENU.VRL deleted"}));
  for (const Mark& m : marks) {
    for (const char* rel : {"/DRAVOK.EXE", "/examples/MENU.VRL", "/docs/deeper/GUIDE.DOC"}) {
      EXPECT_TRUE(drive.Has(std::string(m.folder) + rel)) << m.folder << rel;
    }
  }

  Drive tree;
  tree.File(".git/HEAD");
  tree.File("DRAVOK.EXE");
  tree.File("docs/GUIDE.DOC");
  EXPECT_EQ(tree.Run("YN").out, Walk({}));
  EXPECT_TRUE(tree.Has("DRAVOK.EXE"));
  EXPECT_TRUE(tree.Has("docs/GUIDE.DOC"));
}

// Hidden folders and links to folders are handled as files and never
// searched; a link to a folder that bears a listed name is none of the
// product's files and gets no line. A plain folder is searched whatever its
// name, and so is one without write permission (a read-only folder); its
// file stays only where the user may not erase it.
TEST(Wentrax, HiddenAndLinkedFoldersAreNotSearched) {
  TempDir outside;
  outside.write("DRAVOK.EXE", "x");
  Drive drive;
  drive.File(".hidden/DRAVOK.EXE");
  drive.File("SHOWN/MENU.VRL");
  ASSERT_EQ(symlink(outside.path().c_str(), (drive.root() + "/LINK").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (drive.root() + "/SHOWN/GUIDE.DOC").c_str()), 0);
  drive.File("WORDS.VRL/CLOCK.VRL");
  drive.File("LOCKED/README.DOC");
  ASSERT_EQ(chmod((drive.root() + "/LOCKED").c_str(), 0555), 0);
  const ProcessResult r = drive.Run("YN");
  chmod((drive.root() + "/LOCKED").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 0);
  const std::string locked = geteuid() == 0 ? "deleted" : "not deleted (access denied)";
  EXPECT_EQ(r.out, Walk({"\\WORDS.VRL\\CLOCK.VRL deleted", "\\SHOWN\\MENU.VRL deleted",
                         "\\LOCKED\\README.DOC " + locked}));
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
  EXPECT_EQ(screen.rfind(kQuestion.substr(0, kQuestion.size() - 1) + "\n" +
                             kConfirmQuestion.substr(0, kConfirmQuestion.size() - 1) +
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
  for (const char* name : {"DRAVOK.BAK", "dravok.exe", "Dravok.EXE", "DRAVOK", "DRAVOK.EXE.OLD",
                           "XMENU.VRL", "MENU.VR"}) {
    drive.File(name);
  }
  drive.File("menus/MENU.VRL");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.out, Walk({"\\menus\\MENU.VRL deleted"}));
  for (const char* name : {"DRAVOK.BAK", "dravok.exe", "Dravok.EXE", "DRAVOK", "DRAVOK.EXE.OLD",
                           "XMENU.VRL", "MENU.VR"}) {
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

// A chain of 60 folders, with a listed file and a side folder holding one at
// several depths, near the root and far below it: the walk goes down and
// back up through every level and finds each file in depth-first order.
TEST(Wentrax, AChainOfSixtyFoldersIsWalkedDownAndBackUp) {
  Drive drive;
  std::string rel, dos;
  std::vector<std::string> sideLines, ownLines;
  for (int level = 0; level < 60; ++level) {
    rel += "L" + std::to_string(level) + "/";
    dos += "\\L" + std::to_string(level);
    if (level % 15 == 2) {
      // "S" sorts after "L": the side folder is searched before the chain.
      drive.File(rel + "S/MENU.VRL");
      drive.File(rel + "GUIDE.DOC");
      ownLines.push_back(dos + "\\GUIDE.DOC deleted");
      sideLines.push_back(dos + "\\S\\MENU.VRL deleted");
    }
  }
  drive.File(rel + "CLOCK.VRL");
  std::vector<std::string> lines;
  for (size_t i = 0; i < ownLines.size(); ++i) {
    lines.push_back(ownLines[i]);
    lines.push_back(sideLines[i]);
  }
  lines.push_back(dos + "\\CLOCK.VRL deleted");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk(lines));
  EXPECT_FALSE(drive.Has(rel + "CLOCK.VRL"));
}

// Only Varnel's own files go: a file with a product file's name stays when
// its content is not that product file's as built: another product's
// README.DOC, the user's own MENU.VRL, a product file cut short, grown or
// changed in one byte, another product file's bytes under the name, and
// archives that do not hold exactly the product's files.
TEST(Wentrax, RemovesOnlyTheProductsOwnFilesAmongOthersOfTheSameNames) {
  Drive drive;
  const std::vector<std::string> ours = {
      "DRAVOK.EXE",        "DIST/ZORVIK.MDL",   "DIST/MENU.EXE",   "DIST/README.DOC",
      "DIST/VARNEL14.LZH", "DIST/VARNEL14.EXE", "DIST/WENTRAX.EXE"};
  for (const std::string& rel : ours) drive.File(rel);
  std::string changed = Product("MENU.EXE");
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
  std::string stub = Product("VARNEL14.EXE");
  stub[100] = static_cast<char>(stub[100] ^ 1);
  const std::vector<std::pair<std::string, std::string>> others = {
      {"OTHER/README.DOC", "Another product's read-me.\r\n"},
      {"OTHER/INSTALL.EXE", Product("CLONE.EXE")},
      {"MINE/MENU.VRL", "WRITELIN 'my own menu'\r\n"},
      {"MINE/MENU.EXE", changed},
      {"MINE/ZORVIK.MDL", Product("ZORVIK.MDL").substr(0, 1000)},
      {"MINE/GUIDE.DOC", Product("GUIDE.DOC") + "my notes\r\n"},
      {"MINE/GUIDE.DOC.BAK", Product("GUIDE.DOC")},
      {"MINE/DRAVOK.EXE", ""},
      {"MINE/WENTRAX.EXE", Product("DRAVOK.EXE")},
      {"OLD/VARNEL14.LZH", Product("VARNEL14.LZH") + "x"},
      {"OLD/VARNEL14.EXE", stub},
  };
  for (const auto& [rel, bytes] : others) drive.Bytes(rel, bytes);
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            Walk({"\\DRAVOK.EXE deleted", "\\DIST\\MENU.EXE deleted", "\\DIST\\README.DOC deleted",
                  "\\DIST\\VARNEL14.EXE deleted", "\\DIST\\VARNEL14.LZH deleted",
                  "\\DIST\\WENTRAX.EXE deleted", "\\DIST\\ZORVIK.MDL deleted"}));
  for (const std::string& rel : ours) EXPECT_FALSE(drive.Has(rel)) << rel;
  for (const auto& [rel, bytes] : others) EXPECT_TRUE(drive.Has(rel)) << rel;
}

// An archive is judged by the files it holds, however it was packed (here
// by another LZH tool, with each of its header levels and methods): one
// made of the product files is the product's, one in which a single file
// is the user's own is not.
TEST(Wentrax, AnArchiveIsJudgedByWhatItHolds) {
  if (system("command -v lha >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lha";
  Drive drive;
  TempDir pack;
  std::string names;
  for (int i = 0; i < kProductFileCount; ++i) {
    const std::string name = ProductFileName(i);
    if (name == "VARNEL14.EXE" || name == "VARNEL14.LZH") continue;
    pack.write(name, Product(name));
    names += " " + name;
  }
  auto lha = [&](const std::string& options, const std::string& archive) {
    return system(("cd '" + pack.path() + "' && lha " + options + " " + archive + names).c_str());
  };
  for (const char* options : {"a0o5q", "a1o6q", "a2o7q", "a2zq"}) {
    ASSERT_EQ(lha(options, std::string(options) + ".lzh"), 0) << options;
    drive.Bytes(std::string(options) + "/VARNEL14.LZH", pack.read(std::string(options) + ".lzh"));
  }
  pack.write("README.DOC", "the user's own read-me\r\n");
  ASSERT_EQ(lha("a2q", "mixed.lzh"), 0);
  drive.Bytes("B/VARNEL14.LZH", pack.read("mixed.lzh"));
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.out, Walk({"\\a2zq\\VARNEL14.LZH deleted", "\\a2o7q\\VARNEL14.LZH deleted",
                         "\\a1o6q\\VARNEL14.LZH deleted", "\\a0o5q\\VARNEL14.LZH deleted"}));
  EXPECT_TRUE(drive.Has("B/VARNEL14.LZH"));
}

// Archives whose member headers are the product's own (names, sizes and
// CRCs of the files as built) but whose members hold something else: the
// user's text, zeros, nothing, or headers of the other levels. Each stays,
// as an LZH file and appended to the true self-extractor, while the true
// archives beside them go.
TEST(Wentrax, ArchivesWithTheProductsHeadersButOtherContentStay) {
  const std::string text = "My own notes, kept in an archive of mine.\r\n";
  struct Case {
    const char* folder;
    int level;
    std::string packed;  // every member's bytes
  };
  const std::vector<Case> cases = {
      {"TEXT", 2, text},
      {"ZEROS", 2, std::string(4096, '\0')},
      {"EMPTY", 2, ""},
      {"LEVEL0", 0, text},
      {"LEVEL1", 1, text},
  };
  const std::string sfx = Product("VARNEL14.EXE");
  ASSERT_GT(sfx.size(), 8u);
  const uint32_t stubSize = StubSize(sfx);
  ASSERT_LT(stubSize, sfx.size());
  Drive drive;
  drive.File("TRUE/VARNEL14.LZH");
  drive.File("TRUE/VARNEL14.EXE");
  for (const Case& c : cases) {
    std::string archive;
    for (int i = 0; i < kProductFileCount; ++i) {
      const std::string name = ProductFileName(i);
      if (name == "VARNEL14.EXE" || name == "VARNEL14.LZH") continue;
      const std::string bytes = name == "WENTRAX.EXE" ? ReadFileBytes(VARNEL_BIN_DIR "/WENTRAX.EXE")
                                                      : Product(name);
      lzh_craft::Member m;
      m.level = c.level;
      m.name = name;
      m.originalSize = static_cast<uint32_t>(bytes.size());
      m.crc = lzh_craft::Crc16(bytes);
      m.packed = c.packed;
      archive += lzh_craft::Bytes(m);
    }
    archive.push_back('\0');
    std::string trailer = "VSFX";
    lzh_craft::Put32(&trailer, stubSize);
    drive.Bytes(std::string(c.folder) + "/VARNEL14.LZH", archive);
    drive.Bytes(std::string(c.folder) + "/VARNEL14.EXE", sfx.substr(0, stubSize) + archive + trailer);
  }
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Walk({"\\TRUE\\VARNEL14.EXE deleted", "\\TRUE\\VARNEL14.LZH deleted"}));
  for (const Case& c : cases) {
    EXPECT_TRUE(drive.Has(std::string(c.folder) + "/VARNEL14.LZH")) << c.folder;
    EXPECT_TRUE(drive.Has(std::string(c.folder) + "/VARNEL14.EXE")) << c.folder;
  }
}

// Folder names may hold '\' on the host: such a folder is searched by its
// own name, never read as a path, so a folder named "\" does not lead back
// to the root and the walk ends; no folder is searched twice.
TEST(Wentrax, FoldersWhoseNamesHoldBackslashesAreSearchedOnce) {
  Drive drive;
  drive.File("\\/DRAVOK.EXE");
  drive.File("\\/\\/GUIDE.DOC");
  drive.File("a\\b/README.DOC");
  drive.File("a/b/MENU.VRL");
  drive.File("x\\/CLOCK.VRL");
  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0) << "the walk must end";
  EXPECT_EQ(r.out, Walk({"\\x\\\\CLOCK.VRL deleted", "\\a\\b\\README.DOC deleted",
                         "\\a\\b\\MENU.VRL deleted", "\\\\\\DRAVOK.EXE deleted",
                         "\\\\\\\\\\GUIDE.DOC deleted"}));
  for (const char* rel :
       {"\\/DRAVOK.EXE", "\\/\\/GUIDE.DOC", "a\\b/README.DOC", "a/b/MENU.VRL", "x\\/CLOCK.VRL"}) {
    EXPECT_FALSE(drive.Has(rel)) << rel;
  }
}

// --help and --version answer on standard output and end with 0, asking
// nothing and removing nothing, whatever the keys waiting.
TEST(Wentrax, HelpAndVersionAskNothing) {
  for (const char* option : {"--help", "--version"}) {
    Drive drive;
    drive.File("DRAVOK.EXE");
    ProcessSpec spec;
    spec.program = VARNEL_BIN_DIR "/WENTRAX.EXE";
    spec.args = {option};
    spec.env["VARNEL_DRIVE_X"] = drive.root();
    spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
    spec.cwd = drive.root();
    spec.input = "YN";
    const ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_NE(
        r.out.find(std::string(option) == "--help" ? "Usage: WENTRAX.EXE" : "Varnel Ver 1.4b"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("(Y/N)"), std::string::npos) << r.out;
    EXPECT_TRUE(drive.Has("DRAVOK.EXE")) << option;
  }
}

// A folder mounted again below itself (a bind mount keeps the device) would
// lead the walk round for ever; it is searched once, and the walk ends.
TEST(Wentrax, AFolderMountedBelowItselfIsSearchedOnce) {
  ProcessSpec probe;
  probe.program = "/usr/bin/unshare";
  probe.args = {"-rm", "true"};
  if (access(probe.program.c_str(), X_OK) != 0 || RunProcess(probe).exitCode != 0) {
    GTEST_SKIP() << "no private mount namespace";
  }
  Drive drive;
  drive.File("DRAVOK.EXE");
  drive.File("A/LOOP/.keep");
  ProcessSpec spec;
  spec.program = "/usr/bin/unshare";
  spec.args = {"-rm", "sh", "-c", "mount --bind \"$1\" \"$1/A/LOOP\" && cd \"$1\" && exec \"$2\"", "sh", drive.root(),
               VARNEL_BIN_DIR "/WENTRAX.EXE"};
  spec.env["VARNEL_DRIVE_X"] = drive.root();
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP"};
  spec.input = "YYn";  // the end of the keys after that would end the program with 255
  const ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kQuestion + "\n" + kConfirmQuestion + "\n" + "\\DRAVOK.EXE Delete? (Y/N) skipped\n");
  EXPECT_TRUE(drive.Has("DRAVOK.EXE"));
}

// The DOS distribution lies beside the Linux product in an installed tree
// and is as much the product's own: a folder of it goes whole, the DOS
// programs and archives with the documents, as does the Linux product
// beside it. What stays: the user's own files, DOS files that are not as
// built, and archives that mix the two systems' files, which the build
// never makes: a self-extractor's program of one system with the other's
// archive, or a DOS archive holding the Linux model.
TEST(Wentrax, RemovesTheDosDistributionWholeBesideTheLinuxOne) {
  if (!kDosBuilt) GTEST_SKIP() << "the build makes no DOS distribution";
  std::set<std::string> names;
  for (int i = 0; i < kProductFileCount; ++i) names.insert(ProductFileName(i));
  Drive drive;
  for (const std::string& name : names) {
    drive.Bytes("DOS/" + name, DosProduct(name));
    drive.Bytes("LINUX/" + name, name == "WENTRAX.EXE" ? ReadFileBytes(VARNEL_BIN_DIR "/WENTRAX.EXE")
                                                       : Product(name));
  }
  // The DOS folder holds the DOS programs, not their Linux namesakes.
  ASSERT_NE(DosProduct("MENU.EXE"), Product("MENU.EXE"));
  ASSERT_NE(DosProduct("WENTRAX.EXE"), ReadFileBytes(VARNEL_BIN_DIR "/WENTRAX.EXE"));

  // Every file of the DOS distribution packed again, stored: the archive
  // is judged by what it holds. With the Linux model in place of the DOS
  // one it is no archive of either system's.
  auto storedArchive = [&](const std::string& model) {
    std::string archive;
    for (const std::string& name : names) {
      if (name == "VARNEL14.EXE" || name == "VARNEL14.LZH") continue;
      lzh_craft::Member m;
      m.method = "-lh0-";
      m.name = name;
      m.packed = name == "ZORVIK.MDL" ? model : DosProduct(name);
      m.originalSize = static_cast<uint32_t>(m.packed.size());
      m.crc = lzh_craft::Crc16(m.packed);
      archive += lzh_craft::Bytes(m);
    }
    return archive + std::string(1, '\0');
  };
  drive.Bytes("STORED/VARNEL14.LZH", storedArchive(DosProduct("ZORVIK.MDL")));

  const std::string linuxSfx = Product("VARNEL14.EXE");
  const std::string dosSfx = DosProduct("VARNEL14.EXE");
  const uint32_t linuxStub = StubSize(linuxSfx);
  const uint32_t dosStub = StubSize(dosSfx);
  ASSERT_LT(linuxStub, linuxSfx.size());
  ASSERT_LT(dosStub, dosSfx.size());
  auto sfx = [](const std::string& stub, const std::string& archive) {
    std::string trailer = "VSFX";
    lzh_craft::Put32(&trailer, static_cast<uint32_t>(stub.size()));
    return stub + archive + trailer;
  };
  // The DOS self-extractor is its program, the DOS archive and the trailer.
  ASSERT_EQ(sfx(dosSfx.substr(0, dosStub), DosProduct("VARNEL14.LZH")), dosSfx);

  std::string changed = DosProduct("MENU.EXE");
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
  const std::vector<std::pair<std::string, std::string>> others = {
      {"MINE/README.DOC", "The user's own read-me.\r\n"},
      {"MINE/MENU.EXE", changed},
      {"MINE/WENTRAX.EXE", DosProduct("DRAVOK.EXE")},
      {"MINE/ZORVIK.MDL", DosProduct("ZORVIK.MDL").substr(0, 1000)},
      {"MIXED/VARNEL14.LZH", storedArchive(Product("ZORVIK.MDL"))},
      {"MIXED/A/VARNEL14.EXE", sfx(linuxSfx.substr(0, linuxStub), DosProduct("VARNEL14.LZH"))},
      {"MIXED/B/VARNEL14.EXE", sfx(dosSfx.substr(0, dosStub), Product("VARNEL14.LZH"))},
  };
  for (const auto& [rel, bytes] : others) drive.Bytes(rel, bytes);

  const ProcessResult r = drive.Run("YN");
  EXPECT_EQ(r.exitCode, 0);
  // Subfolders are searched the last found first.
  std::vector<std::string> lines = {"\\STORED\\VARNEL14.LZH deleted"};
  for (const char* folder : {"LINUX", "DOS"}) {
    for (const std::string& name : names) {
      lines.push_back("\\" + std::string(folder) + "\\" + name + " deleted");
    }
  }
  EXPECT_EQ(r.out, Walk(lines));
  for (const std::string& name : names) {
    EXPECT_FALSE(drive.Has("DOS/" + name)) << name;
    EXPECT_FALSE(drive.Has("LINUX/" + name)) << name;
  }
  for (const auto& [rel, bytes] : others) {
    EXPECT_EQ(ReadFileBytes(drive.root() + "/" + rel), bytes) << rel;
  }
}
