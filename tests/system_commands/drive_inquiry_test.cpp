// The branching inquiries, ?DISKSPA, ?CURRDIR, CHDIR across drives and BOOT,
// with a temporary folder as drive D:.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/system_commands/system_command_fixture.h"

namespace {

// Checks how compiled programs inquire about drives, directories and files and move between them,
// using a folder tree made afresh for each test. The fixture builds the tree under the test's own
// directory and maps it as a drive through the environment held in spec. Each test compiles a few
// command lines into a program, runs it with that spec and compares its printed output, so a wrong
// result shows up as a differing line of text.
class DriveTest : public SystemCommandTest {
 protected:
  void SetUp() override {
    MakeDir("d/WORK/SUB");
    dir.write("d/WORK/FILE.TXT", "x");
    dir.write("d/WORK/.hidden", "x");
    dir.write("d/WORK/ro.txt", "x", 0444);
    // chmod ignores the umask, so the file ends up at exactly 0444 whatever mode it was created
    // with.
    chmod(dir.file("d/WORK/ro.txt").c_str(), 0444);
    spec.env["VARNEL_DRIVE_D"] = dir.file("d");
  }
  // Drive D: exists only for a program run with this spec. A test may change it freely, since
  // googletest builds a new fixture object for each test.
  ProcessSpec spec;
};

TEST_F(DriveTest, BranchingInquiriesTakeTheRightLabel) {
  struct {
    const char* keyword;
    const char* operand;
    bool holds;
  } cases[] = {
      {"?DIREXIS", "D:\\", true},          {"?DIREXIS", "d:", true},
      {"?DIREXIS", "Q:\\", false},         {"?DIREXIS", "D:\\WORK\\", true},
      {"?DIREXIS", "d:\\work\\sub", true}, {"?DIREXIS", "D:\\WORK\\FILE.TXT", false},
      {"?DIREXIS", "D:\\NOPE", false},     {"?DIREXIS", "..", true},
      {"?DIREXIS", "\\", true},            {"?DIREXIS", "", false},
      {"?DRIVEEX", "d", true},             {"?DRIVEEX", "D:\\anything", true},
      {"?DRIVEEX", "Q", false},            {"?DRIVEEX", "", false},
      {"?DRIVEEX", "1", false},            {"?DRIVEEX", "c", true},
      {"?FILEEXI", "D:\\WORK\\FILE.TXT", true}, {"?FILEEXI", "d:\\work\\file.txt", true},
      {"?FILEEXI", "D:\\WORK", false},     {"?FILEEXI", "D:\\WORK\\.hidden", true},
      {"?FILEEXI", "D:\\WORK\\RO.TXT", true}, {"?FILEEXI", "D:\\WORK\\NONE.TXT", false},
      {"?FILEEXI", "", false},
      {"?INPATH", "usr\\bin", true},       {"?INPATH", "C:\\NOWHERE", false},
      {"?INPATH", "", true},
  };
  std::vector<std::string> lines;
  std::string expected;
  int n = 0;
  for (const auto& c : cases) {
    // The number keeps the labels of each case distinct within the one program, and a mismatch in
    // the output names its case: C0 is the first row of the table.
    std::string tag = "C" + std::to_string(n++);
    for (const std::string& l : InquiryLines(c.keyword, c.operand, tag)) lines.push_back(l);
    expected += tag + (c.holds ? " yes\n" : " no\n");
  }
  // Labels left out: the program goes on with the next command.
  lines.push_back("?DRIVEEX 'D'");
  // The inquiry before this one holds and this one does not, so both outcomes are shown to fall
  // through to the next command.
  lines.push_back("?FILEEXI 'none'");
  lines.push_back("WRITELIN 'went on'");
  expected += "went on\n";
  ProcessResult r = Run(Compile("T", lines), spec);
  EXPECT_EQ(r.out, expected);
}

TEST_F(DriveTest, InPathFindsNothingInAnEmptyPath) {
  // The same empty operand takes the yes label in the table of the test above; with PATH unset it
  // must take the no label.
  spec.program = Compile("T", InquiryLines("?INPATH", "", "P"));
  spec.cwd = dir.path();
  spec.unsetEnv = {"PATH"};
  EXPECT_EQ(RunProcess(spec).out, "P no\n");
}

TEST_F(DriveTest, DiskSpaceGivesBytesOrZeros) {
  // Totals for 'c' and 'C' are compared, while F is simply overwritten, as free space may change
  // between two calls. Labels G and L share the 'differ' branch.
  ProcessResult r = Run(Compile("T", {"VARIABLE T 10", "VARIABLE F 10", "VARIABLE U 10",
                                      "?DISKSPA 'c' T F", "?DISKSPA 'C' U F", "COMPARE T U G L E",
                                      "LABEL G", "LABEL L", "WRITELIN 'differ'", "GOTO N",
                                      "LABEL E", "WRITELIN 'same'", "LABEL N",
                                      "?DISKSPA '1' T F", "WRITE T", "WRITELIN F",
                                      "?DISKSPA 'Q' T F", "WRITE T", "WRITELIN F",
                                      "?DISKSPA '' T F", "WRITE T", "WRITELIN F",
                                      "?DISKSPA 'd' T F", "WRITELIN T"}),
                        spec);
  // "same\n" is 5 characters and three "00\n" lines are 9, together 14. Shorter output fails here,
  // before substr(14) could throw.
  ASSERT_EQ(r.out.substr(0, 14), "same\n00\n00\n00\n") << r.out;
  std::string total = r.out.substr(14);
  ASSERT_FALSE(total.empty());
  EXPECT_NE(total, "0\n");
  EXPECT_EQ(total.find_first_not_of("0123456789\n"), std::string::npos) << total;
}

TEST_F(DriveTest, ChdirKeepsACurrentDirectoryForEveryDrive) {
  Script("bin", "where.com", "pwd");
  path = dir.file("bin") + ":/usr/bin:/bin";
  // DRV is both input and output: it names the drive to ask about, empty meaning the current one,
  // and receives the letter of the drive reported. Hence it is set again before most inquiries;
  // 'd' comes back as D, and 'Q' as C, the current drive by then.
  std::vector<std::string> lines = {
      "VARIABLE DRV 1", "VARIABLE DIR 79",
      // Into D:\WORK: drive and directory change, and a child starts there.
      "CHDIR 'd:\\work'", "?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR", "WHERE",
      // A missing directory on D: leaves D:\WORK as it was.
      "CHDIR 'D:\\NOPE'", "SETVAR DRV ''", "?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR",
      // A relative name with a drive works from that drive's directory.
      "CHDIR 'D:SUB'", "SETVAR DRV 'd'", "?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR",
      // Back on C:, D: keeps its directory; Q: names no drive.
      "CHDIR 'C:'", "SETVAR DRV 'D'", "?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR",
      "SETVAR DRV 'Q'", "?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR", "WHERE",
      // An unmapped drive is not selected.
      "CHDIR 'Q:\\'", "?CURRDIR DRV DIR", "WRITELIN DRV",
      "CHDIR 'D:\\'", "SETVAR DRV ''", "?CURRDIR DRV DIR", "WRITE DRV", "WRITELIN DIR"};
  ProcessResult r = Run(Compile("T", lines), spec);
  // Drops the drive letter and colon, because the program prints DRV and DIR side by side with no
  // colon between them.
  std::string here = SystemCommandTest::Dos(dir.path()).substr(2);
  EXPECT_EQ(r.out, "D\\WORK\n" + dir.file("d") + "/WORK\n" + "D\\WORK\n" + "D\\WORK\\SUB\n" +
                       "D\\WORK\\SUB\n" + "C" + here + "\n" + dir.path() + "\n" + "C\n" + "D\\\n");
}

TEST_F(DriveTest, BootEndsTheProgramAtOnceWithExitCodeZero) {
  // Should BOOT let the program go on, "after" would appear in the output and HALT 3 would spoil
  // the zero exit code.
  ProcessResult r = Run(Compile("T", {"WRITELIN 'before'", "BOOT", "WRITELIN 'after'", "HALT 3"}),
                        spec);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
