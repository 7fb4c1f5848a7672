// A runtime model that cannot be used, and compiled programs cut short or
// damaged: the compiler says so and writes nothing; the runtime refuses the
// file with its message and exit code 0, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/hardening/hardening_support.h"

namespace {

const std::vector<std::string> kProgram = {
    "VARIABLE A 30",          "VARIABLE B 30 \"initial\"", "LABEL TOP",
    "CONCAT A \"x\" B",       "COMPARE A B LESS SAME MORE", "LABEL LESS",
    "LABEL SAME",             "LABEL MORE",                 "?FILEEXI \"NOFILE\" TOP DONE",
    "LABEL DONE",             "WRITELIN A",                 "HALT 5"};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

ProcessResult RunExe(const std::string& exe) {
  ProcessSpec spec;
  spec.program = exe;
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  return RunProcess(spec);
}

TEST(ModelFaults, AnEmptyOrUnreadableModelGivesNoExecutable) {
  struct Case {
    const char* name;
    int mode;
    const char* message;
  };
  const Case cases[] = {
      {"empty model", 0644, "Cannot read ZORVIK.MDL (empty file)"},
      {"unreadable model", 0000, "Cannot open ZORVIK.MDL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root reads a file of mode 000 all the same.
    if (c.mode == 0 && geteuid() == 0) continue;
    TempDir d;
    // A model in the working folder is found before the one beside DRAVOK.
    d.write("ZORVIK.MDL", c.mode == 0 ? "MODEL" : "", c.mode);
    ProcessResult r = RunDravok(d, "PROG", kProgram);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    EXPECT_FALSE(d.exists("PROG.EXE"));
  }
}

TEST(ModelFaults, AModelCutShortGivesNoExecutable) {
  std::string model = ReadFileBytes(ZorvikModel());
  ASSERT_GT(model.size(), 1000u);  // the built model, longer than the cuts below
  for (size_t length : {size_t{40}, size_t{100}, model.size() / 2, model.size() - 1}) {
    SCOPED_TRACE("model cut to " + std::to_string(length) + " bytes");
    TempDir d;
    d.write("ZORVIK.MDL", model.substr(0, length));
    ProcessResult r = RunDravok(d, "PROG", kProgram);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Has(r.out, "Cannot use ZORVIK.MDL (the file is cut short or damaged).")) << r.out;
    EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"PROG.VRL", "QELVIN.ERR", "ZORVIK.MDL"}));
  }
}

// Every length of a compiled program from the bare model to one byte short
// of the whole, and damaged trailers: each is refused cleanly.
TEST(ModelFaults, EveryCutOfAProgramIsRefused) {
  TempDir d;
  std::string exe = CompileProgram(d, "PROG", kProgram);
  ASSERT_FALSE(exe.empty());
  std::string whole = ReadFileBytes(exe);
  size_t model = ReadFileBytes(ZorvikModel()).size();
  ASSERT_GT(whole.size(), model);
  ProcessResult ok = RunExe(exe);
  EXPECT_EQ(ok.exitCode, 5) << ok.out;

  // Cutting a copy shorter and shorter in place costs nothing per length.
  std::string cut = d.file("CUT.EXE");
  d.write("CUT.EXE", whole, 0755);
  for (size_t len = whole.size() - 1; len + 1 > model; len--) {
    ASSERT_EQ(truncate(cut.c_str(), static_cast<off_t>(len)), 0);
    ProcessResult r = RunExe(cut);
    ASSERT_EQ(r.signal, 0) << "cut to " << len << " bytes";
    ASSERT_EQ(r.exitCode, 126) << "cut to " << len << " bytes: " << r.out;
    ASSERT_TRUE(Has(r.out, "is not a valid Varnel executable file.")) << len << ": " << r.out;
  }

  // Trailers that point before the model's end, past the file, or at the
  // last bytes of the file.
  const uint32_t offsets[] = {0, static_cast<uint32_t>(model - 1), 0x7FFFFFFF, 0xFFFFFFFF,
                              static_cast<uint32_t>(whole.size() - 4)};
  for (uint32_t offset : offsets) {
    std::string damaged = whole;
    for (int i = 0; i < 4; i++)
      damaged[damaged.size() - 4 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    d.write("CUT.EXE", damaged, 0755);
    ProcessResult r = RunExe(cut);
    EXPECT_EQ(r.signal, 0) << offset;
    EXPECT_EQ(r.exitCode, 126) << offset << ": " << r.out;
    EXPECT_TRUE(Has(r.out, "is not a valid Varnel executable file.")) << offset << ": " << r.out;
  }
}

}  // namespace
