// The system half of the platform layer: drives and names, files and their
// attributes, directory search, disk geometry and environment blocks.
// Every test maps a fresh temporary folder as drive D: and starts there.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"
#include "tests/support/process.h"

namespace {

// Drives count from 1 for A:, so D: is 4 and E: is 5. The calls for the current directory and for
// disk space also take 0, for the current drive.
constexpr int kDriveD = 4;
constexpr int kDriveE = 5;

// getcwd gives paths with links resolved, so the expected paths must be resolved too. A path that
// does not exist comes back unchanged.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

std::string HostCwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// The layer's own buffers as strings, for comparing.
std::string DosForm(const std::string& hostPath) {
  HostBuffer out;
  return HostDosFormOfHostPath(hostPath.data(), hostPath.size(), &out) ? HostBufferText(&out)
                                                                      : "";
}
// Gives an empty string when no program is found, which the tests use as the expected value for
// that case.
std::string FromArgv0(const std::string& argv0) {
  HostPath out;
  return HostProgramFromArgv0(argv0.c_str(), &out) ? out.text : "";
}
std::string PathToDos(const char* list) {
  HostBuffer out;
  HostPathListToDos(list, &out);
  return HostBufferText(&out);
}
std::string PathFromDos(const char* list) {
  HostBuffer out;
  HostPathListFromDos(list, &out);
  return HostBufferText(&out);
}
// NUL-ended strings back to back, up to an empty one or the end.
std::vector<std::string> Strings(const char* data, size_t size, size_t count = SIZE_MAX) {
  // Each step skips a string and its NUL: in "A=1", "BB=22" and the empty end, at goes 0, 4, 10
  // and stops there. The count is for lists whose number of strings is known, so that nothing
  // behind the last one is read.
  std::vector<std::string> v;
  for (size_t at = 0; at < size && data[at] != 0 && v.size() < count;) {
    v.emplace_back(data + at);
    at += v.back().size() + 1;
  }
  return v;
}
// Stops at the empty string, so the marker and the program path that follow the strings in the
// program's own block are not taken for strings.
std::vector<std::string> BlockStrings(const uint8_t* block, size_t size) {
  return Strings(reinterpret_cast<const char*>(block), size);
}
std::vector<std::string> ChildEnvironment() {
  HostBuffer out;
  size_t count = HostChildEnvironment(&out);
  return Strings(out.data, out.length, count);
}
// Each string goes in with its NUL, as the builder expects them back to back. 4096 is the spare
// room asked for behind the contents, and a null own path gives a block without the program path
// part.
std::vector<uint8_t> BuildBlock(const std::vector<std::string>& strings, const char* own) {
  HostBuffer in, block;
  for (const std::string& s : strings) HostBufferAppend(&in, s.c_str(), s.size() + 1);
  EXPECT_TRUE(HostBuildEnvironmentBlock(in, own, 4096, &block));
  return std::vector<uint8_t>(block.data, block.data + block.length);
}

class HostServicesTest : public ::testing::Test {
 protected:
  // E: is unmapped here whatever the caller's environment says, because many tests use it as the
  // drive that gives error 15.
  void SetUp() override {
    saved_ = HostCwd();
    root_ = Real(dir_.path());
    setenv("VARNEL_DRIVE_D", root_.c_str(), 1);
    unsetenv("VARNEL_DRIVE_E");
    Start(root_);
  }
  void TearDown() override {
    if (chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_;
    unsetenv("VARNEL_DRIVE_D");
    unsetenv("VARNEL_DRIVE_E");
  }
  // Tests call this again after changing a variable or to begin in another folder, since the layer
  // takes both in at its start. The change of directory therefore comes first. A failed ASSERT
  // leaves this helper alone, not the test that called it.
  void Start(const std::string& cwd) {
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    static char arg0[] = "platform_test";
    char* argv[] = {arg0, nullptr};
    HostSystemStart(1, argv);
  }
  void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir(Host(rel).c_str(), 0755), 0) << rel; }
  // The chmod sets the exact mode; one given while creating a file would pass through the umask,
  // and a file that exists would keep its old mode.
  void MakeFile(const std::string& rel, const std::string& bytes = "x", int mode = 0644) {
    dir_.write(rel, bytes, mode);
    chmod(Host(rel).c_str(), static_cast<mode_t>(mode));
  }
  // The target is stored as written, so a relative one is looked up from the folder that holds the
  // link.
  void MakeLink(const std::string& target, const std::string& rel) {
    ASSERT_EQ(symlink(target.c_str(), Host(rel).c_str()), 0);
  }
  std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
  // Puts the error into the string, so that one table column can hold either a full name or "error
  // 15".
  std::string Full(const char* name) {
    char out[512];
    int err = PlatFullDosName(name, out, sizeof out);
    return err == 0 ? std::string(out) : "error " + std::to_string(err);
  }
  // The attributes start as 0xFF, a value no entry in the tables has, so a failed call can be
  // checked to leave them alone.
  uint8_t Attributes(const char* name, int* err) {
    uint8_t a = 0xFF;
    *err = PlatGetAttributes(name, &a);
    return a;
  }
  // Runs a search to its end, which also frees its slot. firstErr receives the result of find
  // first; the code that ends the loop later is not handed out.
  std::vector<std::string> Find(const char* pattern, uint8_t mask, int* firstErr = nullptr) {
    std::vector<std::string> names;
    PlatFindRecord rec;
    int err = PlatFindFirst(pattern, mask, &rec);
    if (firstErr != nullptr) *firstErr = err;
    while (err == 0) {
      names.push_back(rec.name);
      err = PlatFindNext(&rec);
    }
    return names;
  }

  TempDir dir_;
  std::string root_;
  std::string saved_;
};

using Names = std::vector<std::string>;

// ---------------------------------------------------------------- drives and names

TEST_F(HostServicesTest, StartsOnTheDriveWithTheLongestRootPrefix) {
  MakeDir("work");
  MakeDir("work/deep");
  // C: is the host's root, so this folder lies below both C: and D:. The drive whose root is the
  // longer prefix is chosen, and its current directory becomes the rest of the path.
  Start(Host("work/deep"));
  EXPECT_EQ(PlatCurrentDrive(), kDriveD);
  char out[256];
  ASSERT_EQ(PlatGetCurrentDirectory(0, out, sizeof out), 0);
  // The current directory comes without drive letter and leading backslash, so a root is the empty
  // string.
  EXPECT_STREQ(out, "work\\deep");
  ASSERT_EQ(PlatGetCurrentDirectory(3, out, sizeof out), 0);
  EXPECT_STREQ(out, "") << "every other drive starts at its root";
  EXPECT_TRUE(PlatDriveMapped(3));
  EXPECT_TRUE(PlatDriveMapped(kDriveD));
  EXPECT_FALSE(PlatDriveMapped(kDriveE));
  // 0 means the current drive in other calls but is no drive here, and 27 lies past Z:.
  EXPECT_FALSE(PlatDriveMapped(0));
  EXPECT_FALSE(PlatDriveMapped(27));
  EXPECT_EQ(PlatGetCurrentDirectory(kDriveE, out, sizeof out), 15);
  // "work\deep" needs 10 bytes with its NUL, so a buffer of 3 gives error 8.
  EXPECT_EQ(PlatGetCurrentDirectory(0, out, 3), 8) << "too small a buffer is refused";
}

TEST_F(HostServicesTest, NestedDriveRootIsTheLongerPrefix) {
  MakeDir("inner");
  MakeDir("inner/x");
  setenv("VARNEL_DRIVE_E", Host("inner").c_str(), 1);
  Start(Host("inner/x"));
  EXPECT_EQ(PlatCurrentDrive(), kDriveE);
  EXPECT_EQ(Full("y"), "E:\\x\\y");
  EXPECT_EQ(DosForm(Host("inner/x")), "E:\\x");
  EXPECT_EQ(DosForm(Host("other")), "D:\\other");
  EXPECT_EQ(DosForm("/usr/bin"), "C:\\usr\\bin");
  // The longest root decides only when a host path is turned into a DOS name. A name that carries
  // its own letter stays on that drive, while X still takes the case of the folder x.
  EXPECT_EQ(Full("D:\\inner\\X"), "D:\\inner\\x") << "the same folder through D";
}

TEST_F(HostServicesTest, DriveMappedToAMissingFolderNamesNoDrive) {
  setenv("VARNEL_DRIVE_E", Host("absent").c_str(), 1);
  Start(root_);
  // The variable is set, but there is no folder behind it when the layer starts, so E: answers
  // like a letter without any mapping.
  EXPECT_FALSE(PlatDriveMapped(kDriveE));
  EXPECT_EQ(Full("E:\\x"), "error 15");
}

TEST_F(HostServicesTest, FullDosNameResolvesDotsAndNeverClimbsAboveTheRoot) {
  MakeDir("a");
  MakeDir("a/b");
  ASSERT_EQ(PlatChangeDirectory("a\\b"), 0);
  const std::string longName(256, 'n');  // longer than a host name may be
  struct Case {
    const char* name;
    const char* full;
  };
  // All names start from D:\a\b. Of the four ".." in the third case two reach the root and the
  // other two have no effect, which gives D:\x. Slashes count as backslashes. "D:" alone is that
  // drive's current directory, and c:tmp starts from the current directory of C:, which is its
  // root here.
  const Case cases[] = {
      {"x.txt", "D:\\a\\b\\x.txt"},
      {"..\\x", "D:\\a\\x"},
      {"..\\..\\..\\..\\x", "D:\\x"},
      {"\\..\\y", "D:\\y"},
      {"d:/a/./b/../b", "D:\\a\\b"},
      {"D:", "D:\\a\\b"},
      {"\\", "D:\\"},
      {"C:\\..\\usr\\.", "C:\\usr"},
      {"c:tmp", "C:\\tmp"},
      {"Q:\\x", "error 15"},
      {"1:\\x", "error 15"},
      {"", "error 3"},
      {longName.c_str(), "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Full(c.name), c.full) << c.name;
}

TEST_F(HostServicesTest, ComponentsMatchExactlyFirstThenCaseBlindInByteOrder) {
  MakeDir("Sub");
  MakeFile("Sub/readme.txt", "lower");
  MakeFile("Sub/Readme.TXT", "mixed");
  MakeFile("Sub/README.txt", "upper");
  MakeFile("Sub/\xe9t\xe9.txt", "accented");
  struct Case {
    const char* name;
    const char* full;
  };
  // Upper case letters have smaller byte values, so README.txt comes before Readme.TXT and
  // readme.txt and wins when no spelling is exact. The folder part is looked up in the same way:
  // sub and SUB both become Sub. Bytes from 0x80 up must be equal, hence \xC9 does not find \xE9.
  const Case cases[] = {
      {"sub\\readme.txt", "D:\\Sub\\readme.txt"},  // exact wins
      {"SUB\\Readme.TXT", "D:\\Sub\\Readme.TXT"},
      {"SUB\\README.TXT", "D:\\Sub\\README.txt"},  // no exact: first in byte order
      {"sub\\rEaDmE.tXt", "D:\\Sub\\README.txt"},
      {"sub\\NEW.TXT", "D:\\Sub\\NEW.TXT"},        // missing: kept as given
      {"sub\\\xc9T\xc9.TXT", "D:\\Sub\\\xc9T\xc9.TXT"},  // only a to z fold
  };
  for (const Case& c : cases) EXPECT_EQ(Full(c.name), c.full) << c.name;
  // The host name comes from the same lookup, with the case of the entry found and the drive's
  // root in front.
  char host[512];
  ASSERT_EQ(PlatHostName("SUB\\README.TXT", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), Host("Sub/README.txt"));
}

TEST_F(HostServicesTest, ChangeDirectoryMovesTheHostWorkingDirectoryOfTheCurrentDriveOnly) {
  MakeDir("Work");
  MakeFile("file.txt");
  ASSERT_EQ(PlatChangeDirectory("WORK"), 0);
  EXPECT_EQ(HostCwd(), Host("Work"));
  char out[256];
  ASSERT_EQ(PlatGetCurrentDirectory(kDriveD, out, sizeof out), 0);
  EXPECT_STREQ(out, "Work") << "host case kept";

  // Each drive keeps its own current directory. Changing that of C: is remembered until C: is
  // selected, and the host's working directory follows only then.
  EXPECT_EQ(PlatChangeDirectory("C:\\tmp"), 0);
  EXPECT_EQ(HostCwd(), Host("Work")) << "another drive's directory leaves the host alone";
  ASSERT_EQ(PlatGetCurrentDirectory(3, out, sizeof out), 0);
  EXPECT_STREQ(out, "tmp");

  PlatSelectDrive(3);
  EXPECT_EQ(PlatCurrentDrive(), 3);
  // The host may have /tmp as a link, and getcwd reports where it leads.
  EXPECT_EQ(HostCwd(), Real("/tmp"));
  PlatSelectDrive(kDriveE);  // not mapped: ignored
  EXPECT_EQ(PlatCurrentDrive(), 3);
  PlatSelectDrive(kDriveD);
  // Going back to D: restores the directory D: had, not its root.
  EXPECT_EQ(HostCwd(), Host("Work"));

  EXPECT_EQ(PlatChangeDirectory("\\missing"), 3);
  // A file in the place of a directory gives the same error 3 as a directory that is not there.
  EXPECT_EQ(PlatChangeDirectory("\\file.txt"), 3);
  EXPECT_EQ(PlatChangeDirectory("E:\\"), 15);
  EXPECT_EQ(HostCwd(), Host("Work")) << "a failed change changes nothing";
}

// Host names that are UTF-8 reach the program in code page 437; names that
// would not come back the same keep their bytes. Every name the search gives
// opens the entry it was found as.
TEST_F(HostServicesTest, HostNamesReachTheProgramInCodePage437AndLeadBackToTheirEntry) {
  MakeDir("caf\xC3\xA9");
  struct Case {
    const char* what;
    const char* host;  // below caf\xC3\xA9
    const char* dos;   // as the search gives it
  };
  // Two forms are possible for each name: converted, or the host's bytes untouched. The literals
  // are split before "e" because a hex escape goes on for as long as hex digits follow and would
  // swallow that letter.
  const Case cases[] = {
      {"UTF-8 with code page 437 forms", "Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\x81\xE1" "e.txt"},
      {"no UTF-8 (Latin-1)", "caf\xE9.txt", "caf\xE9.txt"},
      {"a look-alike that would come back as another letter", "\xCE\xB2.txt", "\xCE\xB2.txt"},
      {"a picture of a control code", "\xE2\x98\xBA.txt", "\xE2\x98\xBA.txt"},
      {"no code page 437 form", "\xE2\x82\xAC.txt", "\xE2\x82\xAC.txt"},
      {"glyphs whose bytes would read as UTF-8", "\xE2\x94\x9C\xE2\x8C\x90.txt",
       "\xE2\x94\x9C\xE2\x8C\x90.txt"},
  };
  Names expected;
  // Each file holds its own description, so reading it later proves which entry a name opened.
  for (const Case& c : cases) {
    MakeFile(std::string("caf\xC3\xA9/") + c.host, c.what);
    expected.push_back(c.dos);
  }
  // std::string compares its characters as unsigned bytes, so names with bytes from 0x80 up sort
  // behind ASCII, in the order the search has to give.
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(Find("CAF\x82\\*.*", 0), expected) << "in the byte order of the DOS names";
  for (const Case& c : cases) {
    // The DOS form of each name has to lead to the host name it came from, whether or not it was
    // converted on the way in.
    std::string dos = std::string("caf\x82\\") + c.dos;
    char host[512];
    ASSERT_EQ(PlatHostName(dos.c_str(), host, sizeof host), 0) << c.what;
    EXPECT_EQ(std::string(host), Host(std::string("caf\xC3\xA9/") + c.host)) << c.what;
    // A parameter naming it (look-alikes converted) finds it too.
    std::string arg = std::string("caf\xC3\xA9/") + c.host;
    uint8_t text[256];
    // This is the conversion for arguments, which also accepts characters that do not come back
    // the same. The text can thus differ from the name the search gives, and the lookup must
    // accept both.
    size_t n = HostCp437FromHost(arg.data(), arg.size(), text, sizeof text);
    std::string argDos(reinterpret_cast<char*>(text), n);
    ASSERT_EQ(PlatHostName(argDos.c_str(), host, sizeof host), 0) << c.what;
    EXPECT_EQ(std::string(host), Host(arg)) << c.what << " as a parameter";
    int handle = -1;
    ASSERT_EQ(PlatOpen(dos.c_str(), kOpenRead, &handle), 0) << c.what;
    char bytes[64] = {};
    uint32_t got = 0;
    // Reading one byte less than the zeroed buffer holds keeps the text NUL-ended for the
    // comparison.
    EXPECT_EQ(PlatRead(handle, bytes, sizeof bytes - 1, &got), 0);
    EXPECT_STREQ(bytes, c.what);
    PlatClose(handle);
  }
  // Letters a to z still fold; the case of the host's name is given back.
  EXPECT_EQ(Full("CAF\x82\\GR\x81\xE1" "E.TXT"), "D:\\caf\x82\\Gr\x81\xE1" "e.txt");

  ASSERT_EQ(PlatChangeDirectory("CAF\x82"), 0);
  EXPECT_EQ(HostCwd(), Host("caf\xC3\xA9"));
  char cwd[256];
  ASSERT_EQ(PlatGetCurrentDirectory(kDriveD, cwd, sizeof cwd), 0);
  EXPECT_STREQ(cwd, "caf\x82");
  // A pattern without a folder searches the current directory, so its converted name has to work
  // as the start of a search as well.
  EXPECT_EQ(Find("*.*", 0), expected) << "relative to a current directory with such a name";

  // New names are written as UTF-8 and found again by the name given.
  int handle = -1;
  // The single byte \x8B becomes the two bytes \xC3\xAF in the host's name, which the stat below
  // looks for.
  ASSERT_EQ(PlatCreate("na\x8Bve.txt", &handle), 0);
  PlatClose(handle);
  struct stat st;
  EXPECT_EQ(stat(Host("caf\xC3\xA9/na\xC3\xAFve.txt").c_str(), &st), 0);
  EXPECT_EQ(Find("NA*.TXT", 0), (Names{"na\x8Bve.txt"}));
  // Looked up case-blind, the new name leads to the old entry itself. It still has to be used as
  // written, or the rename would change nothing.
  ASSERT_EQ(PlatRename("na\x8Bve.txt", "NA\x8BVE.TXT"), 0) << "a change of case only";
  EXPECT_EQ(stat(Host("caf\xC3\xA9/NA\xC3\xAFVE.TXT").c_str(), &st), 0);
  // A host tool's name, given in host form (UTF-8), is taken as it stands.
  ASSERT_EQ(PlatCreate("D:\\caf\xC3\xA9\\na\xC3\xAFve2.txt", &handle), 0);
  PlatClose(handle);
  EXPECT_EQ(stat(Host("caf\xC3\xA9/na\xC3\xAFve2.txt").c_str(), &st), 0);
  EXPECT_EQ(Full("\\new\x82\\f\x81r"), "D:\\new\x82\\f\x81r") << "missing: as given";
  char host[512];
  ASSERT_EQ(PlatHostName("\\new\x82\\f\x81r", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), Host("new\xC3\xA9/f\xC3\xBCr"));

  // The UTF-8 name and the same text's code page 437 bytes in one folder:
  // the name reaches the UTF-8 one.
  MakeFile("caf\xC3\xA9/twin\x82", "bytes");
  MakeFile("caf\xC3\xA9/twin\xC3\xA9", "utf8");
  // Both entries would suit this name: one holds the byte \x82 itself, the other its UTF-8 form.
  // The converted form is preferred over the raw bytes.
  ASSERT_EQ(PlatHostName("TWIN\x82", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), Host("caf\xC3\xA9/twin\xC3\xA9"));
}

// The folder walk (the remover's) gives names in their DOS form too, and
// takes them back to the same entries.
TEST_F(HostServicesTest, FolderWalkGivesDosNamesThatLeadBackToTheirEntries) {
  MakeDir("caf\xC3\xA9");
  MakeFile("caf\xC3\xA9/Gr\xC3\xBC\xC3\x9F" "e.txt", "utf8");
  MakeFile("caf\xC3\xA9/caf\xE9.txt", "latin1");
  int root = -1, child = -1;
  ASSERT_EQ(PlatFolderOpenRoot(kDriveD, &root), 0);
  PlatFindRecord rec;
  // Drive D: holds one folder, and a root has no dot entries, so the first entry found must be
  // that folder.
  ASSERT_EQ(PlatFolderFindFirst(root, kAttrDirectory, &rec), 0);
  EXPECT_STREQ(rec.name, "caf\x82");
  PlatFolderFindClose(&rec);
  // The name is still read from the record after its search has been closed.
  ASSERT_EQ(PlatFolderOpenChild(root, rec.name, &child), 0);
  Names found;
  // The order is checked as well: G is 0x47 and c is 0x63, so the converted name comes first.
  // Opening each entry by the name just found shows that it leads back.
  for (int err = PlatFolderFindFirst(child, 0, &rec); err == 0; err = PlatFolderFindNext(&rec)) {
    found.push_back(rec.name);
    int handle = -1;
    ASSERT_EQ(PlatFolderOpenFile(child, rec.name, &handle), 0) << rec.name;
    PlatClose(handle);
  }
  EXPECT_EQ(found, (Names{"Gr\x81\xE1" "e.txt", "caf\xE9.txt"}));
  // The deletes come after the walk has ended and take the DOS names, once for a converted name
  // and once for one that kept its bytes. The stat calls then look for the host's names.
  EXPECT_EQ(PlatFolderDelete(child, "Gr\x81\xE1" "e.txt"), 0);
  EXPECT_EQ(PlatFolderDelete(child, "caf\xE9.txt"), 0);
  struct stat st;
  EXPECT_NE(stat(Host("caf\xC3\xA9/Gr\xC3\xBC\xC3\x9F" "e.txt").c_str(), &st), 0);
  EXPECT_NE(stat(Host("caf\xC3\xA9/caf\xE9.txt").c_str(), &st), 0);
  PlatFolderClose(child);
  PlatFolderClose(root);
}

// The walk deletes a file only while its name still leads to the file that
// was opened and checked: a file put in its place (by rename, or a link to
// another file) stays, and the one it names is deleted once asked for by
// its own identity. A link is deleted, never its target.
TEST_F(HostServicesTest, FolderDeleteTakesOnlyTheFileThatWasChecked) {
  MakeFile("checked.txt", "product");
  MakeFile("other.txt", "the user's");
  MakeFile("target.txt", "the user's");
  int root = -1, handle = -1;
  ASSERT_EQ(PlatFolderOpenRoot(kDriveD, &root), 0);
  PlatFolderId checked{}, other{};
  // The identity is filled in while the file is open and belongs to the file, not to its name. It
  // stays valid for the comparison after the handle is closed.
  ASSERT_EQ(PlatFolderOpenFile(root, "checked.txt", &handle, &checked), 0);
  PlatClose(handle);
  ASSERT_EQ(PlatFolderOpenFile(root, "other.txt", &handle, &other), 0);
  PlatClose(handle);
  EXPECT_NE(checked.node, other.node);

  // The host's rename moves the other file onto the checked name. The name is the same as before
  // but now leads to the identity in other, so a delete that goes by name alone would remove the
  // user's file.
  ASSERT_EQ(rename(Host("other.txt").c_str(), Host("checked.txt").c_str()), 0);
  // A file with another identity is reported as not found, as if the checked one had gone, and is
  // left in place.
  EXPECT_EQ(PlatFolderDelete(root, "checked.txt", &checked), kDosFileNotFound);
  EXPECT_EQ(ReadFileBytes(Host("checked.txt")), "the user's");
  EXPECT_EQ(PlatFolderDelete(root, "checked.txt", &other), 0);
  struct stat st;
  EXPECT_NE(lstat(Host("checked.txt").c_str(), &st), 0);

  // Opening the link gives the identity that its delete must be asked with. The delete then
  // removes the link, and target.txt is still there afterwards.
  ASSERT_EQ(symlink("target.txt", Host("link.txt").c_str()), 0);
  PlatFolderId target{};
  ASSERT_EQ(PlatFolderOpenFile(root, "link.txt", &handle, &target), 0);
  PlatClose(handle);
  EXPECT_EQ(PlatFolderDelete(root, "link.txt", &checked), kDosFileNotFound);
  EXPECT_EQ(PlatFolderDelete(root, "link.txt", &target), 0);
  EXPECT_EQ(lstat(Host("target.txt").c_str(), &st), 0);
  EXPECT_NE(lstat(Host("link.txt").c_str(), &st), 0);
  EXPECT_EQ(PlatFolderDelete(root, "gone.txt", &target), kDosFileNotFound);
  PlatFolderClose(root);
}

// The walk never enters the kernel's own file systems: not the host root's
// /proc, /sys, /dev and /run (whatever file system they are on), and not a
// drive mapped onto one of the kernel's file systems or into one of those
// folders. Only folders are opened here; nothing is changed.
TEST_F(HostServicesTest, FolderWalkNeverEntersTheKernelsFileSystems) {
  constexpr int kDriveC = 3;
  int root = -1, child = -1;
  ASSERT_EQ(PlatFolderOpenRoot(kDriveC, &root), 0);
  for (const char* name : {"proc", "sys", "dev", "run"}) {
    EXPECT_EQ(PlatFolderOpenChild(root, name, &child), kDosAccessDenied) << name;
  }
  struct stat top, tmp;
  // /tmp serves as the ordinary folder that may be entered. The check is made only where /tmp is
  // on the root's own file system, as its outcome elsewhere is not what this test is about.
  if (stat("/", &top) == 0 && stat("/tmp", &tmp) == 0 && top.st_dev == tmp.st_dev) {
    ASSERT_EQ(PlatFolderOpenChild(root, "tmp", &child), 0);
    PlatFolderClose(child);
  }
  PlatFolderClose(root);
  for (const char* pseudo : {"/proc", "/sys", "/proc/self", "/dev", "/dev/shm", "/run"}) {
    struct stat st;
    // A host need not have all of these folders. E: mapped to one that does not exist would give
    // another error than the refusal looked for here.
    if (stat(pseudo, &st) != 0) continue;
    setenv("VARNEL_DRIVE_E", pseudo, 1);
    Start(root_);
    EXPECT_EQ(PlatFolderOpenRoot(kDriveE, &root), kDosAccessDenied) << pseudo;
  }
}

// ---------------------------------------------------------------- attributes and errors

TEST_F(HostServicesTest, AttributesFollowTheHostEntry) {
  MakeDir("dir");
  MakeDir(".hiddendir");
  MakeFile("plain.txt");
  MakeFile("locked.txt", "x", 0444);
  MakeFile(".hidden");
  MakeLink("dir", "linkdir");
  MakeLink("locked.txt", "linkfile");
  MakeLink("nowhere", "broken");
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    int err;
    uint8_t attributes;
  };
  // A leading dot gives hidden and a file without write permission read-only. A link to a folder
  // is a folder with the system bit, while a link to a file shows the target's attributes alone. A
  // broken link gives 2 like a file that is not there. In plain.txt\x a file stands where a folder
  // is needed, so the error is 3.
  const Case cases[] = {
      {"dir", 0, kAttrDirectory},
      {"DIR\\", 0, kAttrDirectory},
      {".hiddendir", 0, kAttrDirectory | kAttrHidden},
      {"plain.txt", 0, kAttrArchive},
      {"locked.txt", 0, kAttrArchive | kAttrReadOnly},
      {".hidden", 0, kAttrArchive | kAttrHidden},
      {"linkdir", 0, kAttrDirectory | kAttrSystem},
      {"linkfile", 0, kAttrArchive | kAttrReadOnly},  // the target's
      {"pipe", 0, kAttrSystem},
      {"\\", 0, kAttrDirectory},
      {"dir\\..", 0, kAttrDirectory},
      {"broken", 2, 0xFF},
      {"missing.txt", 2, 0xFF},
      {"missing\\x.txt", 3, 0xFF},
      {"plain.txt\\x", 3, 0xFF},
      {"E:\\x", 15, 0xFF},
  };
  for (const Case& c : cases) {
    int err = -1;
    uint8_t a = Attributes(c.name, &err);
    EXPECT_EQ(err, c.err) << c.name;
    EXPECT_EQ(a, c.attributes) << c.name;
  }
}

TEST_F(HostServicesTest, DirectoryOnAnotherFileSystemThanTheRootIsSystem) {
  struct stat root, proc;
  // Without a /proc mounted on its own the two device numbers are equal, and the system bit
  // expected below would have no cause.
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "no /proc on its own file system";
  }
  int err = -1;
  EXPECT_EQ(Attributes("C:\\proc", &err), kAttrDirectory | kAttrSystem);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Attributes("C:\\etc", &err), kAttrDirectory);
}

TEST_F(HostServicesTest, ReadOnlyFilesAndDirectoriesRefuseDeleteAndWrite) {
  MakeDir("dir");
  MakeFile("locked.txt", "keep", 0444);
  int h = -1;
  // On the host, removing a file depends on the permissions of its folder, so a plain unlink would
  // delete locked.txt. The refusal has to come from the layer's own look at the file's attributes.
  EXPECT_EQ(PlatDelete("locked.txt"), 5);
  EXPECT_EQ(PlatDelete("dir"), 5);
  EXPECT_EQ(PlatOpen("locked.txt", kOpenWrite, &h), 5);
  EXPECT_EQ(PlatOpen("locked.txt", kOpenReadWrite, &h), 5);
  EXPECT_EQ(PlatCreate("locked.txt", &h), 5);
  EXPECT_EQ(PlatCreate("dir", &h), 5);
  EXPECT_EQ(PlatOpen("dir", kOpenRead, &h), 5);
  // Create would empty an existing file, so the contents show that it was refused before the file
  // was touched.
  EXPECT_EQ(dir_.read("locked.txt"), "keep");
  EXPECT_TRUE(dir_.exists("dir"));
  ASSERT_EQ(PlatOpen("LOCKED.TXT", kOpenRead, &h), 0);
  EXPECT_EQ(PlatClose(h), 0);
}

TEST_F(HostServicesTest, MissingFileAndMissingPathGiveTheirOwnErrors) {
  MakeDir("dir");
  MakeFile("dir/f.txt");
  int h = -1;
  struct Case {
    const char* name;
    int open, del, create;
  };
  // Create comes last of the three calls on each name: for dir\none.txt it makes the file that
  // open and delete must first find absent. When the folder itself is absent, or is a file, all
  // three give 3.
  const Case cases[] = {
      {"dir\\none.txt", 2, 2, 0},
      {"nodir\\none.txt", 3, 3, 3},
      {"dir\\f.txt\\x", 3, 3, 3},
      {"E:\\f.txt", 15, 15, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatOpen(c.name, kOpenRead, &h), c.open) << c.name;
    EXPECT_EQ(PlatDelete(c.name), c.del) << c.name;
    int err = PlatCreate(c.name, &h);
    EXPECT_EQ(err, c.create) << c.name;
    if (err == 0) PlatClose(h);
  }
  EXPECT_TRUE(dir_.exists("dir/none.txt")) << "created with the name as given";
  EXPECT_EQ(PlatDelete("DIR\\F.TXT"), 0);
  EXPECT_FALSE(dir_.exists("dir/f.txt"));
}

TEST(ErrnoMapping, TableOfCodes) {
  // last tells whether the name's last part was the one looked up. It decides between the two DOS
  // errors for ENOENT: 2 for the file itself and 3 for a folder on the way to it.
  struct Case {
    int err;
    bool last;
    int dos;
  };
  const Case cases[] = {
      {0, true, 0},          {ENOENT, true, 2},   {ENOENT, false, 3},      {ENOTDIR, true, 3},
      {ENAMETOOLONG, true, 3}, {ELOOP, true, 3},  {EMFILE, true, 4},       {ENFILE, true, 4},
      {EACCES, true, 5},     {EPERM, true, 5},    {EROFS, true, 5},        {EISDIR, true, 5},
      {ENOMEM, true, 8},     {E2BIG, true, 8},    {ENOEXEC, true, 11},     {EXDEV, true, 17},
      {ETXTBSY, true, 32},   {EAGAIN, true, 32},  {EEXIST, true, 80},      {EIO, true, 31},
      {ENOSPC, true, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.last), c.dos) << c.err;
}

// ---------------------------------------------------------------- file handles

TEST_F(HostServicesTest, CreateWriteSeekReadAndSize) {
  int h = -1;
  ASSERT_EQ(PlatCreate("data.bin", &h), 0);
  uint32_t n = 0;
  ASSERT_EQ(PlatWrite(h, "0123456789", 10, &n), 0);
  EXPECT_EQ(n, 10u);
  uint32_t size = 0, pos = 0;
  ASSERT_EQ(PlatFileSize(h, &size), 0);
  EXPECT_EQ(size, 10u);
  // Four back from the end of 10 bytes is position 6, so the read below gives "6789" although it
  // asks for 16 bytes. A short read is no error.
  ASSERT_EQ(PlatSeek(h, -4, kSeekEnd, &pos), 0);
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  ASSERT_EQ(PlatRead(h, buf, sizeof buf, &n), 0);
  EXPECT_EQ(std::string(buf, n), "6789");
  ASSERT_EQ(PlatRead(h, buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 0u) << "end of file reads nothing";
  // The position is 10 here, and 100 back from it would lie before the start of the file.
  EXPECT_NE(PlatSeek(h, -100, kSeekCurrent, &pos), 0);
  ASSERT_EQ(PlatClose(h), 0);
  EXPECT_EQ(PlatClose(h), 6) << "a closed handle is invalid";
  EXPECT_EQ(PlatRead(-1, buf, 1, &n), 6);

  // Opening for writing does not empty the file: "ab" replaces "01" and the other eight bytes
  // stay.
  ASSERT_EQ(PlatOpen("DATA.BIN", kOpenWrite, &h), 0);
  ASSERT_EQ(PlatWrite(h, "ab", 2, &n), 0);
  PlatClose(h);
  EXPECT_EQ(dir_.read("data.bin"), "ab23456789") << "open for writing keeps the rest";
  // The name matches data.bin case-blind, so create empties that file and makes no second one that
  // differs in case.
  ASSERT_EQ(PlatCreate("Data.Bin", &h), 0);
  PlatClose(h);
  EXPECT_EQ(dir_.read("data.bin"), "") << "create truncates the existing file";
  EXPECT_FALSE(dir_.exists("Data.Bin"));
}

TEST_F(HostServicesTest, CreateExecutableGivesAnExecutableFileEvenOverAnOldOne) {
  // The mode passed when a file is opened counts for new files only. This one exists with 0644, so
  // its mode has to be changed separately.
  MakeFile("old.exe", "old", 0644);
  // A fixed umask makes the results the same everywhere: full permissions become 0755 for the
  // executables and 0644 for the plain file. The caller's mask is put back after the last create.
  mode_t mask = umask(022);
  int h = -1;
  ASSERT_EQ(PlatCreateExecutable("new.exe", &h), 0);
  PlatClose(h);
  ASSERT_EQ(PlatCreateExecutable("OLD.EXE", &h), 0);
  PlatClose(h);
  ASSERT_EQ(PlatCreate("plain.txt", &h), 0);
  PlatClose(h);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(Host("new.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(stat(Host("old.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(stat(Host("plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(HostServicesTest, RenameReplacesWithinTheDriveOnly) {
  MakeFile("a.txt", "A");
  MakeFile("b.txt", "B");
  MakeFile("locked.txt", "L", 0444);
  MakeDir("dir");
  // The new name is matched case-blind to b.txt, which is replaced and keeps its own spelling.
  EXPECT_EQ(PlatRename("A.TXT", "B.TXT"), 0);
  EXPECT_EQ(dir_.read("b.txt"), "A");
  EXPECT_FALSE(dir_.exists("a.txt"));
  // Here the match for the new name is the file being renamed, so the spelling given is used
  // instead.
  EXPECT_EQ(PlatRename("b.txt", "B.txt"), 0) << "a change of case";
  EXPECT_TRUE(dir_.exists("B.txt"));
  EXPECT_FALSE(dir_.exists("b.txt"));
  // The host's rename would replace a read-only file, since that depends on the folder's
  // permissions. The target's attributes are therefore checked first, and a file that may not be
  // deleted may not be replaced.
  EXPECT_EQ(PlatRename("B.txt", "locked.txt"), 5);
  EXPECT_EQ(PlatRename("B.txt", "dir"), 5);
  EXPECT_EQ(PlatRename("none.txt", "x.txt"), 2);
  EXPECT_EQ(PlatRename("B.txt", "nodir\\x.txt"), 3);
  // The drives are compared, not the host's file systems: the temporary folder can lie below /tmp
  // itself and the rename still gives 17.
  EXPECT_EQ(PlatRename("B.txt", "C:\\tmp\\x.txt"), 17);
  EXPECT_EQ(PlatRename("B.txt", "DIR\\moved.txt"), 0);
  EXPECT_EQ(dir_.read("dir/moved.txt"), "A");
  EXPECT_EQ(dir_.read("locked.txt"), "L");
}

TEST_F(HostServicesTest, OwnFileIsThisExecutable) {
  char path[PATH_MAX];
  ASSERT_TRUE(PlatOwnHostPath(path, sizeof path));
  EXPECT_EQ(std::string(path), Real("/proc/self/exe"));
  // Two bytes cannot hold the path, and the call then fails instead of giving a shortened one.
  EXPECT_FALSE(PlatOwnHostPath(path, 2));
  int h = -1;
  ASSERT_EQ(PlatOpenOwnFile(&h), 0);
  char magic[4];
  uint32_t n = 0;
  ASSERT_EQ(PlatRead(h, magic, 4, &n), 0);
  // The literal is split after \x7f because the E that follows is a hex digit and would become
  // part of the escape.
  EXPECT_EQ(std::string(magic, n), "\x7f" "ELF");
  PlatClose(h);
}

TEST_F(HostServicesTest, OwnFileFromArgv0AlongPath) {
  MakeDir("bin");
  MakeDir("later");
  // This copy comes first along PATH but has no execute permission, so the search has to go on to
  // the one in later.
  MakeFile("bin/notexec", "x", 0644);
  MakeFile("later/notexec", "x", 0755);
  MakeFile("later/tool", "x", 0755);
  std::string saved = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", (Host("bin") + ":" + Host("later")).c_str(), 1);
  EXPECT_EQ(FromArgv0("tool"), Host("later/tool"));
  EXPECT_EQ(FromArgv0("notexec"), Host("later/notexec")) << "only executables count";
  EXPECT_EQ(FromArgv0("absent"), "");
  // A name with a slash is taken as a path and cleaned of "..". The next check shows that such a
  // name does not go on to a search along PATH when the file is not executable.
  EXPECT_EQ(FromArgv0(Host("bin/../later/tool")), Host("later/tool"));
  EXPECT_EQ(FromArgv0(Host("bin/notexec")), "");
  EXPECT_EQ(FromArgv0(""), "");
  setenv("PATH", saved.c_str(), 1);
}

TEST(Allocate, GivesZeroedMemory) {
  auto* p = static_cast<uint8_t*>(PlatAllocate(4096));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0);
  // A size of zero gives a pointer too, so a null result can stand for failure alone.
  void* empty = PlatAllocate(0);
  EXPECT_NE(empty, nullptr);
  free(p);  // the programs keep their blocks; the test need not
  free(empty);
}

// ---------------------------------------------------------------- directory search

TEST_F(HostServicesTest, SearchReturnsTheSnapshotInByteOrderWithDotsFirstBelowTheRoot) {
  MakeDir("sub");
  // The names cover the order of byte values: B and Z, then the underscore at 0x5F, then lower
  // case letters. The dot entries are put in front of them.
  for (const char* f : {"sub/b.txt", "sub/B.txt", "sub/a.TXT", "sub/_x", "sub/Zeta"}) MakeFile(f);
  MakeDir("sub/inner");
  EXPECT_EQ(Find("SUB\\*.*", kAttrDirectory),
            (Names{".", "..", "B.txt", "Zeta", "_x", "a.TXT", "b.txt", "inner"}));
  EXPECT_EQ(Find("sub\\*", 0), (Names{"B.txt", "Zeta", "_x", "a.TXT", "b.txt"}));
  MakeFile("top.txt");
  // The root differs from sub in having no dot entries, even though folders are asked for.
  EXPECT_EQ(Find("\\*.*", kAttrDirectory), (Names{"sub", "top.txt"})) << "no dots at the root";
  EXPECT_EQ(Find("D:*.*", 0), (Names{"top.txt"}));
  EXPECT_EQ(Find("*.*", 0), (Names{"top.txt"}));

  // The matches at this point are B.txt, a.TXT and b.txt. Adding c.txt and deleting b.txt
  // afterwards must not change what the search goes on to give.
  PlatFindRecord rec;
  ASSERT_EQ(PlatFindFirst("sub\\*.txt", 0, &rec), 0);
  EXPECT_STREQ(rec.name, "B.txt");
  MakeFile("sub/c.txt");
  ASSERT_EQ(unlink(Host("sub/b.txt").c_str()), 0);
  ASSERT_EQ(PlatFindNext(&rec), 0);
  EXPECT_STREQ(rec.name, "a.TXT") << "the mask matches case-blind";
  ASSERT_EQ(PlatFindNext(&rec), 0);
  EXPECT_STREQ(rec.name, "b.txt") << "the snapshot is taken at find first";
  EXPECT_EQ(PlatFindNext(&rec), 18);
  // Asking again after the end gives 18 once more, so a finished search must not touch a slot that
  // another one may have taken.
  EXPECT_EQ(PlatFindNext(&rec), 18);
}

TEST_F(HostServicesTest, SearchMaskAdmitsDirectoriesHiddenAndSystemOnlyWhenAsked) {
  MakeDir("dir");
  MakeDir(".hdir");
  MakeFile("plain");
  MakeFile("locked", "x", 0444);
  MakeFile(".hfile");
  MakeLink("dir", "linkdir");
  MakeLink("plain", "linkfile");
  MakeLink("nowhere", "broken");
  struct Case {
    uint8_t mask;
    Names names;
  };
  // Directory, hidden and system each admit entries that would otherwise be left out, and an entry
  // needs all of these that it has: linkdir wants directory and system, .hdir directory and
  // hidden. Read-only and archive make no difference, so locked appears under mask 0. The broken
  // link is not listed even under 63, which sets all six low bits.
  const Case cases[] = {
      {0, {"linkfile", "locked", "plain"}},
      {kAttrReadOnly | kAttrArchive, {"linkfile", "locked", "plain"}},
      {kAttrHidden, {".hfile", "linkfile", "locked", "plain"}},
      {kAttrDirectory, {"dir", "linkfile", "locked", "plain"}},
      {kAttrDirectory | kAttrSystem, {"dir", "linkdir", "linkfile", "locked", "plain"}},
      {63, {".hdir", ".hfile", "dir", "linkdir", "linkfile", "locked", "plain"}},
      {kAttrVolume, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find("*.*", c.mask), c.names) << int(c.mask);

  PlatFindRecord rec;
  ASSERT_EQ(PlatFindFirst("linkfile", 0, &rec), 0);
  EXPECT_EQ(rec.attributes, kAttrArchive);
  // The size is that of the one byte in plain. The link itself would have the length of its
  // target's name, which is 5.
  EXPECT_EQ(rec.size, 1u) << "a link to a file is reported as its target";
  PlatFindClose(&rec);
  ASSERT_EQ(PlatFindFirst("LOCKED", 0, &rec), 0);
  EXPECT_EQ(rec.attributes, kAttrArchive | kAttrReadOnly);
  PlatFindClose(&rec);
  // Closing early ends a search in the same way as reading it to the end.
  EXPECT_EQ(PlatFindNext(&rec), 18) << "a closed search has no more";
}

TEST_F(HostServicesTest, SearchesLeftOpenKeepTheirOwnSnapshots) {
  // Many searches open at once, each on its own folder: the table of
  // searches grows under them while every one goes on where it was.
  constexpr int kOpen = 40;
  PlatFindRecord recs[kOpen];
  // No search is finished in this loop, so all 40 need a slot at the same time, and each record
  // has to keep finding its own while more are added.
  for (int i = 0; i < kOpen; ++i) {
    std::string sub = "d" + std::to_string(i);
    MakeDir(sub);
    MakeFile(sub + "/first" + std::to_string(i));
    MakeFile(sub + "/second" + std::to_string(i));
    ASSERT_EQ(PlatFindFirst((sub + "\\*").c_str(), 0, &recs[i]), 0) << sub;
    EXPECT_EQ(std::string(recs[i].name), "first" + std::to_string(i));
  }
  for (int i = 0; i < kOpen; ++i) {
    ASSERT_EQ(PlatFindNext(&recs[i]), 0) << i;
    EXPECT_EQ(std::string(recs[i].name), "second" + std::to_string(i));
    // Each folder has two files, so this third request ends the search and frees its slot for the
    // check below.
    EXPECT_EQ(PlatFindNext(&recs[i]), 18);
  }
  // A slot freed at the end is taken again by the next search.
  PlatFindRecord again;
  ASSERT_EQ(PlatFindFirst("d3\\*", 0, &again), 0);
  // The search number is the slot's place in the table. The 40 searches above have ended, so a
  // number below 40 shows that an old slot was used instead of a new one.
  EXPECT_LT(again.search, kOpen);
  PlatFindClose(&again);
}

TEST_F(HostServicesTest, SearchErrors) {
  MakeDir("empty");
  MakeFile("file.txt");
  int err = -1;
  Find("missing\\*.*", 63, &err);
  EXPECT_EQ(err, 3);
  // A file in the place of the folder counts as a path that is not found, and is not searched as
  // an empty folder.
  Find("file.txt\\*.*", 63, &err);
  EXPECT_EQ(err, 3);
  Find("E:\\*.*", 63, &err);
  EXPECT_EQ(err, 15);
  Find("empty\\*.*", 0, &err);
  EXPECT_EQ(err, 18) << "dots are directories, and the mask does not ask for them";
  Find("*.doc", 63, &err);
  EXPECT_EQ(err, 18);
  // Behind the last backslash there is no pattern left. It matches nothing, not even the dot
  // entries that mask 63 would admit.
  Find("empty\\", 63, &err);
  EXPECT_EQ(err, 18);
}

TEST(SearchPattern, DosWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", ".profile", true},      {"*.*", "noext", true},     {"*.*", "a.b.c", true},
      {"*.TXT", "readme.txt", true}, {"*.TXT", "readme.txt.bak", false},
      {"*.TXT", "txt", false},      {"READ*.*", "Readme.md", true},
      {"R?AD.ME", "read.me", true}, {"R?AD.ME", "rad.me", false},
      {"FILE??.DAT", "FILE1.DAT", true}, {"FILE??.DAT", "FILE123.DAT", false},
      {"FOO", "FOO", true},         {"FOO", "FOO.TXT", false},  {"FOO*", "FOO.TXT", false},
      {"FOO*", "FOOBAR", true},     {"*.", "noext", true},      {"*.", "a.txt", false},
      {"*.?", "a.c", true},         {"*.?", "a.cc", false},     {"a*z", "abcz", true},
      {"a*z", "abcza", false},      {".", ".", true},           {"..", "..", true},
      {".", "..", false},           {"*.a", "A.A", true},       {"\xe9*", "\xc9t", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

// ---------------------------------------------------------------- disk space

TEST(DiskGeometry, DosFiguresFromHostBytes) {
  constexpr uint64_t kMiB = 1024 * 1024;
  struct Case {
    uint64_t total, free;
    uint16_t perCluster, totalClusters, freeClusters;
  };
  // The cluster doubles from one sector until the count fits in 16 bits: 65536 sectors need two
  // per cluster and give 32768, and 100 MiB are 204800 sectors, which fit at four as 51200. It
  // stops at 64 sectors. 2048 MiB would then be 65536 clusters, so the count is held at 65535, as
  // it is for larger disks.
  const Case cases[] = {
      {0, 0, 1, 0, 0},
      {1440 * 1024, 512 * 1024, 1, 2880, 1024},
      {65535ull * 512, 65535ull * 512, 1, 65535, 65535},
      {65536ull * 512, 1024, 2, 32768, 1},
      {100 * kMiB, 50 * kMiB, 4, 51200, 25600},
      {2048 * kMiB, 2048 * kMiB, 64, 65535, 65535},
      {1024 * 1024 * kMiB, 3 * kMiB, 64, 65535, 96},
      {10 * kMiB, 20 * kMiB, 1, 20480, 20480},  // free never above total
  };
  for (const Case& c : cases) {
    PlatDiskSpace s = HostDiskGeometry(c.total, c.free);
    EXPECT_EQ(s.bytesPerSector, 512) << c.total;
    EXPECT_EQ(s.sectorsPerCluster, c.perCluster) << c.total;
    EXPECT_EQ(s.totalClusters, c.totalClusters) << c.total;
    EXPECT_EQ(s.freeClusters, c.freeClusters) << c.total;
    // The largest figures give 64 * 512 * 65535 = 2147450880 bytes, just below INT32_MAX, so a
    // program that multiplies them in signed 32 bits does not overflow. The test itself works in
    // 64 bits so as to see a result that is too large.
    int64_t bytes = int64_t{s.sectorsPerCluster} * s.bytesPerSector * s.totalClusters;
    EXPECT_LE(bytes, INT32_MAX);
  }
}

TEST_F(HostServicesTest, DiskSpaceOfMappedAndUnmappedDrives) {
  // 0 asks for the current drive, which is D: here. The real figures depend on the host, so only
  // relations between them are checked.
  PlatDiskSpace s{};
  EXPECT_EQ(PlatGetDiskSpace(0, &s), 0);
  EXPECT_EQ(s.bytesPerSector, 512);
  EXPECT_LE(s.freeClusters, s.totalClusters);
  EXPECT_EQ(PlatGetDiskSpace(3, &s), 0);
  EXPECT_EQ(PlatGetDiskSpace(kDriveE, &s), 15);
  EXPECT_EQ(PlatGetDiskSpace(27, &s), 15);
}

// ---------------------------------------------------------------- environment

class EnvironmentTest : public HostServicesTest {
 protected:
  // An unset variable is remembered apart from an empty one, so that TearDown can remove it again
  // instead of leaving it empty.
  void SetUp() override {
    for (const char* name : {"PATH", "COMSPEC"}) {
      const char* v = getenv(name);
      saved_env_.push_back({name, v != nullptr ? v : "", v != nullptr});
    }
    HostServicesTest::SetUp();
  }
  void TearDown() override {
    for (const auto& e : saved_env_) {
      if (e.set) {
        setenv(e.name.c_str(), e.value.c_str(), 1);
      } else {
        unsetenv(e.name.c_str());
      }
    }
    HostServicesTest::TearDown();
  }
  // Reads the block as it stands at the time of the call, so a test that changes variables has to
  // start the layer again first.
  std::vector<std::string> OwnStrings() {
    uint16_t size = 0;
    uint8_t* block = PlatOwnEnvironment(&size);
    return BlockStrings(block, size);
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v) {
      if (x == s) return true;
    }
    return false;
  }
  struct Saved {
    std::string name, value;
    bool set;
  };
  std::vector<Saved> saved_env_;
};

TEST_F(EnvironmentTest, OwnBlockHasDosPathCommandInterpreterAndOwnPathBehind) {
  MakeDir("Bin");
  // The empty element between the two colons means the current directory to the host and has to
  // become "." in the DOS list. The last element is below the root of D: and gets that letter.
  std::string hostPath = "/usr/bin::" + Host("Bin");
  setenv("PATH", hostPath.c_str(), 1);
  // With no COMSPEC set, the layer has to supply one, and it names the host's shell.
  unsetenv("COMSPEC");
  setenv("VARNEL_TEST_VALUE", "a=b;c", 1);
  Start(root_);
  std::vector<std::string> strings = OwnStrings();
  EXPECT_TRUE(Has(strings, "PATH=C:\\usr\\bin;.;D:\\Bin"));
  EXPECT_TRUE(Has(strings, "COMSPEC=C:\\bin\\sh"));
  EXPECT_TRUE(Has(strings, "VARNEL_TEST_VALUE=a=b;c")) << "other strings as they stand";

  uint16_t size = 0;
  uint8_t* block = PlatOwnEnvironment(&size);
  // The size is in whole paragraphs of 16 bytes, the unit in which DOS measures memory.
  EXPECT_EQ(size % 16, 0);
  size_t used = 0;
  while (block[used] != 0) used += strlen(reinterpret_cast<char*>(block + used)) + 1;
  // used stood at the first byte of the empty string; it now points behind it, at the word that
  // introduces the program's path. That word is 1 with its low byte first.
  ++used;  // the empty string
  ASSERT_LT(used + 2, size);
  EXPECT_EQ(block[used], 1);
  EXPECT_EQ(block[used + 1], 0);
  std::string own = reinterpret_cast<char*>(block + used + 2);
  EXPECT_EQ(own, DosForm(Real("/proc/self/exe")));
  EXPECT_EQ(own.substr(0, 3), "C:\\");
  // Adds the word, the path and its NUL. What is left from here to the end of the block is the
  // spare room, at least 4096 bytes.
  used += 2 + own.size() + 1;
  EXPECT_GE(size - used, 4096u);

  uint16_t masterSize = 0;
  uint8_t* master = PlatMasterEnvironment(&masterSize);
  // Both blocks start with the same strings. They differ behind the empty string, where the
  // program's own block has the word 1 and its path, and the master block has zeros.
  EXPECT_EQ(BlockStrings(master, masterSize), strings);
  size_t masterUsed = 0;
  while (master[masterUsed] != 0) masterUsed += strlen(reinterpret_cast<char*>(master + masterUsed)) + 1;
  EXPECT_GE(masterSize - masterUsed - 1, 4096u);
  EXPECT_EQ(master[masterUsed + 1], 0) << "the master block has no program path";
}

TEST_F(EnvironmentTest, ExistingCommandInterpreterIsKept) {
  // A value that is set stays as it is and is not rewritten as a DOS path, unlike PATH.
  setenv("COMSPEC", "/usr/bin/other", 1);
  Start(root_);
  std::vector<std::string> strings = OwnStrings();
  EXPECT_TRUE(Has(strings, "COMSPEC=/usr/bin/other"));
  EXPECT_FALSE(Has(strings, "COMSPEC=C:\\bin\\sh"));
}

TEST_F(EnvironmentTest, ChildGetsPathBackInHostFormResolvedCaseBlind) {
  // Of the six elements below, the empty one and the one on the unmapped drive Q: are dropped, and
  // "." stays. The last, tools, is found from the current directory and becomes a full path, so a
  // child that starts elsewhere still finds it.
  MakeDir("Tools");
  EXPECT_EQ(PathFromDos("d:\\TOOLS;;.;C:\\usr\\bin;Q:\\gone;tools"),
            Host("Tools") + ":.:/usr/bin:" + Host("Tools"));
  EXPECT_EQ(PathFromDos(""), "");

  setenv("PATH", (Host("Tools") + ":/bin").c_str(), 1);
  Start(root_);
  // The list goes from host form to DOS form and back, and must come out as it went in.
  std::vector<std::string> child = ChildEnvironment();
  EXPECT_TRUE(Has(child, "PATH=" + Host("Tools") + ":/bin"));
  for (const std::string& s : child) EXPECT_FALSE(s.empty());

  // To the host an empty list means the current directory, so it becomes "." on the way in. The
  // other direction keeps an empty list empty.
  EXPECT_EQ(PathToDos(""), ".");
  EXPECT_EQ(PathToDos("/:rel/dir"), "C:\\;rel\\dir");
}

TEST_F(EnvironmentTest, ValuesComeInInCodePage437AndGoToChildrenAsTheHostGaveThem) {
  MakeDir("caf\xC3\xA9");
  struct Case {
    const char* name;
    const char* host;
    const char* dos;
  };
  const Case cases[] = {
      {"VARNEL_TEST_ACCENT", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x94\x80", "Gr\x81\xE1" "e \xC4"},
      {"VARNEL_TEST_LATIN", "caf\xE9", "caf\xE9"},
      {"VARNEL_TEST_BETA", "\xCE\xB2", "\xCE\xB2"},
      {"VARNEL_TEST_EURO", "5 \xE2\x82\xAC", "5 \xE2\x82\xAC"},
  };
  for (const Case& c : cases) setenv(c.name, c.host, 1);
  setenv("PATH", (Host("caf\xC3\xA9") + ":/bin").c_str(), 1);
  // The blocks are built at the start, so all variables have to be set before it. Both lists are
  // then copied before the loop below unsets the variables again.
  Start(root_);
  std::vector<std::string> own = OwnStrings();
  std::vector<std::string> child = ChildEnvironment();
  for (const Case& c : cases) {
    EXPECT_TRUE(Has(own, std::string(c.name) + "=" + c.dos)) << c.name;
    // A string the program has not changed goes out with the bytes that came in. Converting it
    // back would not do: the \xE9 in VARNEL_TEST_LATIN would turn into another letter.
    EXPECT_TRUE(Has(child, std::string(c.name) + "=" + c.host)) << c.name << ": byte-exact";
    unsetenv(c.name);
  }
  EXPECT_TRUE(Has(own, "PATH=D:\\caf\x82;C:\\bin"));
  EXPECT_TRUE(Has(child, "PATH=" + Host("caf\xC3\xA9") + ":/bin"));

  // Strings the program made or changed are written as UTF-8; a value
  // that came in as UTF-8 bytes (no code page 437 form) and was copied
  // goes out as those bytes.
  const std::pair<std::string, std::string> made[] = {
      {"VARNEL_TEST_NEW=caf\x82", "VARNEL_TEST_NEW=caf\xC3\xA9"},
      {"VARNEL_TEST_LATIN=caf\x82", "VARNEL_TEST_LATIN=caf\xC3\xA9"},
      {"VARNEL_TEST_COPY=5 \xE2\x82\xAC", "VARNEL_TEST_COPY=5 \xE2\x82\xAC"},
  };
  // The second string has the name of a variable that came in, but its value is no longer the one
  // the host gave. It is therefore converted like a new string, and not replaced by the old bytes.
  for (const auto& m : made) {
    HostBuffer out;
    HostEnvironmentStringToHost(m.first.data(), m.first.size(), &out);
    EXPECT_EQ(std::string(HostBufferText(&out)), m.second);
  }
}

TEST(EnvironmentBlock, LayoutAndLimits) {
  std::vector<std::string> strings = {"A=1", "", "BB=22"};
  std::vector<uint8_t> block = BuildBlock(strings, "C:\\X.EXE");
  // The literal's own closing NUL ends the path and is counted by sizeof, which gives 22 bytes.
  // With 4096 spare bytes and rounding up to 16, the block has at least 4128.
  const char expected[] = "A=1\0BB=22\0\0\x01\0C:\\X.EXE";
  ASSERT_GE(block.size(), sizeof expected);
  EXPECT_EQ(memcmp(block.data(), expected, sizeof expected), 0) << "an empty string is left out";
  EXPECT_EQ(block.size() % 16, 0u);
  EXPECT_GE(block.size() - sizeof expected, 4096u);

  // Each string takes 403 bytes with its name and NUL, so 200 of them need 80600, more than a
  // block can have.
  std::vector<std::string> many(200, std::string(400, 'v'));
  for (auto& s : many) s = "N=" + s;
  block = BuildBlock(many, nullptr);
  // 65520 is the largest multiple of 16 that a 16-bit size can hold. The spare room is kept even
  // when strings have to be left out for it: 65520 - 4096 = 61424 bytes have space for at most 152
  // of them.
  EXPECT_LE(block.size(), 65520u);
  EXPECT_EQ(block.size() % 16, 0u);
  std::vector<std::string> kept = BlockStrings(block.data(), block.size());
  EXPECT_LT(kept.size(), many.size()) << "what does not fit is left out";
  // Starts at 1 for the empty string that ends the list.
  size_t used = 1;
  for (const auto& s : kept) used += s.size() + 1;
  EXPECT_GE(block.size() - used, 4096u);
}

}  // namespace

namespace {

TEST(HostText, ArgumentsBecomeCodePage437OnlyWhenEveryCharacterHasAForm) {
  // The conversion is for the whole text or not at all: one character without a form leaves the
  // \xC3\xBC before it unconverted too, so the result is never a mix of both encodings. Text that
  // is not valid UTF-8 is taken to be in code page 437 already.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ASCII", "my dir", "my dir"},
      {"UTF-8 with code page 437 forms", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x96\x91", "Gr\x81\xE1" "e \xB0"},
      {"a character without a form keeps every byte", "\xC3\xBC \xE2\x82\xAC", "\xC3\xBC \xE2\x82\xAC"},
      {"code page 437 bytes stay", "Gr\x81\xE1" "e", "Gr\x81\xE1" "e"},
      {"a sequence cut short", "a\xC3", "a\xC3"},
      {"an overlong form", "\xC0\xAF", "\xC0\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
  };
  for (const Case& c : cases) {
    uint8_t out[64];
    size_t n = HostCp437FromHost(c.in.data(), c.in.size(), out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.out) << c.name;
  }
  uint8_t small[3];
  // Eight bytes hold four characters, of which three fit. The result is the number of bytes
  // written, not the number needed.
  EXPECT_EQ(HostCp437FromHost("\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 8, small, sizeof small), 3u)
      << "cut at the room";
  EXPECT_EQ(small[2], 0x81);
}

TEST(HostText, NamesAndValuesComeInConvertedOnlyWhenTheyGoBackTheSame) {
  // This conversion is stricter than the one for arguments. The Greek letter \xCE\xBC looks like
  // the micro sign, and code page 437 has one byte for the two. That byte goes back as the micro
  // sign, so the letter has to keep its UTF-8 bytes.
  struct Case {
    const char* what;
    std::string host;
    std::string dos;
  } cases[] = {
      {"ASCII, control codes included", "a b\t\x01\x7F", "a b\t\x01\x7F"},
      {"UTF-8 with exact forms", "caf\xC3\xA9 \xE2\x96\x91\xC2\xA0", "caf\x82 \xB0\xFF"},
      {"a look-alike", "\xCE\xBC", "\xCE\xBC"},
      {"a picture of a control code", "\xE2\x98\xBA", "\xE2\x98\xBA"},
      {"no form", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
      {"no UTF-8", "caf\xE9", "caf\xE9"},
      {"a sequence cut short", "caf\xC3", "caf\xC3"},
  };
  for (const Case& c : cases) {
    char dos[64];
    // HostTextToDos is given no room to keep to. Here the text comes out no longer than it went
    // in, so 64 bytes are ample.
    size_t n = HostTextToDos(c.host.data(), c.host.size(), dos);
    EXPECT_EQ(std::string(dos, n), c.dos) << c.what;
    // Text that kept its bytes is not sent back through here, because the conversion would not
    // leave all of it alone: a lone \xE9 comes back as \xCE\x98, as the end of this test shows.
    if (c.dos == c.host) continue;
    char back[64];
    size_t m = HostTextFromDos(dos, n, back, sizeof back);
    EXPECT_EQ(std::string(back, m), c.host) << c.what << ": back the same";
  }
  char small[4];
  // Each \x82 becomes two bytes. Unlike HostCp437FromHost, this function gives the full length
  // when the room is too small, so a caller must compare the result with the room before using the
  // text.
  EXPECT_EQ(HostTextFromDos("\x82\x82\x82", 3, small, sizeof small), 6u) << "the length it needs";

  // Names: a code page 437 text that is UTF-8 already is a host tool's name
  // in host form; a host name whose conversion would be such a text keeps
  // its bytes, so that every name comes back to the same host name.
  const Case names[] = {
      {"converted", "caf\xC3\xA9", "caf\x82"},
      {"would read back as UTF-8", "\xE2\x94\x9C\xE2\x8C\x90", "\xE2\x94\x9C\xE2\x8C\x90"},
      {"no UTF-8", "caf\xE9", "caf\xE9"},
  };
  // The second name's two glyphs have the code page 437 bytes \xC3 and \xA9. Together these are
  // valid UTF-8 for an accented e, so the way back would take them for a name in host form and
  // reach another file.
  for (const Case& c : names) {
    char dos[64], back[64];
    size_t n = HostTextToDos(c.host.data(), c.host.size(), dos);
    EXPECT_EQ(std::string(dos, n), c.dos) << c.what;
    size_t m = HostTextFromDos(dos, n, back, sizeof back);
    if (c.dos != c.host) {
      EXPECT_EQ(std::string(back, m), c.host) << c.what << ": back the same";
    }
  }
  char back[8];
  // The pair is valid UTF-8 and passes through. The single byte in the next line is not, so it is
  // read as code page 437, where it is the Greek capital theta.
  EXPECT_EQ(std::string(back, HostTextFromDos("\xC3\xA9", 2, back, sizeof back)), "\xC3\xA9");
  EXPECT_EQ(std::string(back, HostTextFromDos("\xE9", 1, back, sizeof back)), "\xCE\x98");
}

}  // namespace
