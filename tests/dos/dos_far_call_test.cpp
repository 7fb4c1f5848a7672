// FARCALL.EXE in headless DOSBox: calls from a program's first code
// segment into its second and back, with stack arguments, 64-bit and
// record results, and crossings nested as deep as the side stack allows.
#include <gtest/gtest.h>

#include <string>

#include "tests/dos/dosbox_session.h"
#include "tests/support/process.h"

namespace {

TEST(DosFarCalls, EverySignatureComesBackAsCalled) {
  const std::string why = DosTestsUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  dir.write("FARCALL.EXE", ReadFileBytes(VARNEL_DOS_FARCALL), 0755);
  RunDosBox(dir, {"FARCALL > OUT.TXT", RecordErrorLevel("RC.TXT")});
  EXPECT_EQ(DosTextToHost(dir.read("OUT.TXT")), "mix 0\ntriple 0\ndepth 2007\nshallow 2002\n");
  EXPECT_EQ(RecordedErrorLevel(dir, "RC.TXT"), 0);
}

}  // namespace
