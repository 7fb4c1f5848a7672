// The fuzz targets' entry into the runtime: a program held in memory runs
// to its end, an endless one stops at the command limit, a damaged one is
// refused before its first command, and a thousand runs in one process
// leave no file open behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_writer.h"
#include "compiler/compiler_state.h"
#include "compiler/driver.h"
#include "compiler/executable_builder.h"
#include "compiler/source_input.h"
#include "platform/platform.h"
#include "runtime/fuzz_entry.h"
#include "tests/support/own_text.h"

namespace {

bool Append(void* context, const uint8_t* bytes, uint32_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

// The program of a source, as it follows a model of no bytes.
std::string Program(const std::string& source) {
  CompilerState s;
  ByteText screen;
  s.screenCapture = &screen;
  s.outputName = "T.EXE";
  SourceFromMemory(s.source, reinterpret_cast<const uint8_t*>(source.data()),
                   static_cast<uint32_t>(source.size()));
  CompileSource(s);
  EXPECT_FALSE(s.errorFlag) << s.listingPending;
  std::string out;
  ProgramSink sink = {&out, Append};
  WriteCompiledProgram(s, sink, 0);
  return out;
}

int RunImage(const std::string& image, uint32_t limit, uint32_t* commands) {
  return RunProgramImage(reinterpret_cast<const uint8_t*>(image.data()),
                         static_cast<uint32_t>(image.size()), limit, commands);
}

int OpenFiles() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d != nullptr && readdir(d) != nullptr) n++;
  if (d != nullptr) closedir(d);
  return n;
}

class FuzzEntry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("VARNEL_SOUND_LOG", "/dev/null", 1);
    unsetenv("VARNEL_MASTER_ENV");
    unsetenv("VARNEL_SCREEN_DUMP");
    static char name[] = "fuzz_entry_test";
    static char* argv[] = {name, nullptr};
    PlatStart(1, argv);
  }
};

TEST_F(FuzzEntry, RunsEndsAndRefuses) {
  uint32_t commands = 0;
  EXPECT_EQ(RunImage(Program("VARIABLE A 5\r\nSETVAR A \"12\"\r\nHALT A\r\n"), 100, &commands), 12);
  EXPECT_EQ(commands, 2u);

  EXPECT_EQ(RunImage(Program("LABEL L\r\nGOTO L\r\n"), 1000, &commands), 0);
  EXPECT_EQ(commands, 1001u);  // the one over the limit is fetched, not run

  std::string damaged = Program("HALT 3\r\n");
  damaged.resize(damaged.size() - 30);
  EXPECT_EQ(RunImage(damaged, 100, &commands), 126);
  EXPECT_EQ(commands, 0u);
  EXPECT_EQ(RunImage("", 100, &commands), 126);
  EXPECT_EQ(commands, 0u);

  // The same process runs on as before: the exit hook is gone again.
  EXPECT_EQ(RunImage(Program("HALT 300\r\n"), 100, &commands), 300 % 256);
}

TEST_F(FuzzEntry, AThousandRunsLeaveNothingOpen) {
  std::string image = Program("VARIABLE A 200 \"x\"\r\nCONCAT A A A\r\nSETENV \"Q\" A\r\nHALT 1\r\n");
  uint32_t commands = 0;
  ASSERT_EQ(RunImage(image, 100, &commands), 1);
  int before = OpenFiles();
  for (int i = 0; i < 1000; i++) ASSERT_EQ(RunImage(image, 100, &commands), 1);
  EXPECT_EQ(OpenFiles(), before);
}

}  // namespace
