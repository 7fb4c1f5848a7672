// The compiler's files cannot be written: a file-size limit, a full folder,
// a read-only folder, a listing that cannot be created or written whole.
// Each ends with a clear message, exit code 0 and no executable, whole or
// partial, under any name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/hardening/hardening_support.h"

namespace {

const std::vector<std::string> kProgram = {"VARIABLE A 20", "SETVAR A \"some text\"",
                                           "WRITELIN A", "HALT 7"};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void ExpectNoExecutable(const ProcessResult& r, const std::string& message) {
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;  // the run could not be done
  EXPECT_TRUE(Has(r.out, message)) << r.out;
  EXPECT_TRUE(Has(r.out, "not created") || Has(r.out, "will not be created")) << r.out;
}

// The size a whole executable of kProgram has.
uint64_t WholeSize() {
  TempDir d;
  std::string exe = CompileProgram(d, "PROG", kProgram);
  return exe.empty() ? 0 : ReadFileBytes(exe).size();
}

TEST(OutputFaults, AFileSizeLimitLeavesNoPartialExecutable) {
  uint64_t whole = WholeSize();
  ASSERT_GT(whole, 4096u);
  // Limits in blocks of 512 bytes: inside the model's copy, and a few
  // hundred bytes before the end, inside the appended program.
  const uint64_t limits[] = {8, (whole - 300) / 512};
  for (uint64_t blocks : limits) {
    SCOPED_TRACE("limit of " + std::to_string(blocks) + " blocks");
    TempDir d;
    std::string text;
    for (const std::string& l : kProgram) text += l + "\r\n";
    d.write("PROG.VRL", text);
    ProcessResult r = Shell("ulimit -f " + std::to_string(blocks) + "; exec " + Quote(DravokExe()) + " PROG",
              d.path());
    ExpectNoExecutable(r, "Cannot write PROG.EXE");
    EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"PROG.VRL", "QELVIN.ERR"}));
  }
}

// Runs DRAVOK in `dir` inside a private mount namespace in which the
// folder `sub` is a tmpfs mounted with `options`; prints what the folder
// holds afterwards behind "left:".
ProcessResult CompileWithMount(const TempDir& dir, const std::string& sub,
                               const std::string& options, const std::string& args) {
  std::string inner = "mount -t tmpfs -o " + options + " none " + sub + " || exit 99; " +
                      Quote(DravokExe()) + " " + args + "; echo \"exit=$?\"; echo left:; ls -A " + sub;
  return Shell("exec unshare -rm sh -c " + Quote(inner), dir.path());
}

TEST(OutputFaults, AFullOrReadOnlyFolderGetsNoExecutable) {
  if (!PrivateMountsWork()) GTEST_SKIP() << "no private mounts here";
  struct Case {
    const char* name;
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"full folder", "size=64k", "Cannot write OUT/PROG.EXE"},
      {"read-only folder", "ro", "Cannot create OUT/PROG.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    std::string text;
    for (const std::string& l : kProgram) text += l + "\r\n";
    d.write("PROG.VRL", text);
    ASSERT_EQ(mkdir(d.file("OUT").c_str(), 0755), 0);
    ProcessResult r = CompileWithMount(d, "OUT", c.options, "PROG OUT/PROG");
    ASSERT_NE(r.exitCode, 99) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    EXPECT_TRUE(Has(r.out, "exit=2")) << r.out;
    // Nothing at all is left in the folder: no executable, no temporary.
    EXPECT_TRUE(Has(r.out, "left:\n") && r.out.substr(r.out.find("left:\n") + 6).empty()) << r.out;
  }
}

TEST(OutputFaults, AListingThatCannotBeCreatedStopsTheCompile) {
  if (!PrivateMountsWork()) GTEST_SKIP() << "no private mounts here";
  TempDir d;
  std::string text;
  for (const std::string& l : kProgram) text += l + "\r\n";
  ASSERT_EQ(mkdir(d.file("SRC").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(d.file("WORK").c_str(), 0755), 0);
  d.write("SRC/PROG.VRL", text);
  // The working folder, where the listing is always made, is read-only.
  std::string inner = "mount -t tmpfs -o ro none WORK || exit 99; cd WORK; " + Quote(DravokExe()) +
                      " " + Quote(d.file("SRC/PROG.VRL")) + " " + Quote(d.file("SRC/PROG")) +
                      "; echo \"exit=$?\"";
  ProcessResult r = Shell("exec unshare -rm sh -c " + Quote(inner), d.path());
  ASSERT_NE(r.exitCode, 99) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "Cannot create QELVIN.ERR")) << r.out;
  EXPECT_TRUE(Has(r.out, "exit=2")) << r.out;
  EXPECT_FALSE(d.exists("SRC/PROG.EXE"));
}

// In both faces: the DOS face says it on its screen, the Unix face (which
// has no screen) in its reports.
TEST(OutputFaults, AListingThatCannotBeWrittenWholeIsReported) {
  TempDir d;
  std::string text;
  for (int i = 1; i <= 60; i++) text += "BADWORD" + std::to_string(i) + " X Y\r\n";
  d.write("BAD.VRL", text);
  const std::string dos = DravokExe();
  const std::string unix = dos.substr(0, dos.rfind('/') + 1) + "dravok";
  const struct {
    std::string command;
    bool reportsOnErr;
  } faces[] = {{Quote(dos) + " BAD +M", false}, {Quote(unix) + " -m BAD.VRL", true}};
  for (const auto& face : faces) {
    ProcessResult r = Shell("ulimit -f 1; exec " + face.command, d.path());
    EXPECT_EQ(r.exitCode, 2) << face.command << r.err;
    EXPECT_TRUE(Has(face.reportsOnErr ? r.err : r.out, "Error writing QELVIN.ERR"))
        << face.command << r.out << r.err;
    EXPECT_FALSE(d.exists("BAD.EXE"));
    EXPECT_FALSE(d.exists("BAD"));
  }
}

}  // namespace
