// The loader, with program bytes made by the ProgramBuilder: the model run
// by itself, damaged programs refused before any command runs, and the
// rules of the variable area that only a hand-made file can reach.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/runtime_harness.h"

namespace {

// Opcodes as ProgramBuilder::Command takes them. Some cases below write the number itself: 209 is
// kSetVar and 117 is kConcat.
constexpr uint8_t kWrite = 230, kGoto = 141, kCompare = 114, kHalt = 147, kReadStr = 194,
                  kLabel = 150, kFileExists = 39, kSetVar = 209, kLength = 153, kConcat = 117;
// The reason in "terminating...[...]" follows directly after this line, so tests append it to this
// text and search for both together.
const char* const kNotValid = " is not a valid Varnel executable file.\n";

// A program that writes "RAN!" and halts with 7.
ProgramBuilder Healthy() {
  // "RAN!" in the output proves that a command was executed, and 7 differs from the 126 of a
  // refused program and the 254 of a run time error. The commands are numbered 1 and 2, which the
  // damage cases below build on.
  ProgramBuilder p;
  p.Command(kWrite, {p.Literal("RAN!")});
  p.Command(kHalt, {p.Literal("7")});
  return p;
}

TEST(Loader, HealthyProgramRuns) {
  // The refusals below mean something only if the undamaged program runs, since they start from
  // the same builder.
  RunOutput o = RunBuilt(Healthy());
  EXPECT_EQ(o.out, "RAN!");
  EXPECT_EQ(o.exitCode, 7);
}

const char* const kMissing =
    "No compiled program is appended to this file (strip removes it).\nterminating...[no program]\n";

TEST(Loader, ModelAloneRefuses) {
  TempDir dir;
  RunOutput o = RunExecutable(dir, ZorvikModel(), {});
  EXPECT_EQ(o.exitCode, 126);
  size_t line = o.out.find(kNotValid);
  ASSERT_NE(line, std::string::npos) << o.out;
  EXPECT_NE(o.out.find("ZORVIK.MDL"), std::string::npos) << o.out;
  // Everything after the "not valid" line must be exactly kMissing, so any further output fails
  // here, while the text before that line is only searched for the model's name.
  EXPECT_EQ(o.out.substr(line + strlen(kNotValid)), kMissing) << o.out;
  // A refusal is also heard: the sound log must hold this one tone, its pause and the silence
  // after it, and nothing else.
  EXPECT_EQ(o.sound, "tone 750\npause 100\nsilence\n");
}

// `strip` keeps the executable and drops what was appended to it.
TEST(Loader, StrippedProgramSaysThatStripRemovedIt) {
  TempDir dir;
  std::string model = ModelBytes();
  // Appendix is given the model's size because its bytes start right behind the model in the
  // finished file.
  std::string exe = WriteExecutable(dir.path(), "P.EXE", model,
                                    Healthy().Appendix(static_cast<uint32_t>(model.size())));
  // This runs the system's `strip` through the shell. If it failed, the program would still be
  // attached and the checks below would test the wrong file, hence the ASSERT.
  ASSERT_EQ(system(("strip " + exe).c_str()), 0);
  RunOutput o = RunExecutable(dir, exe, {});
  EXPECT_EQ(o.exitCode, 126);
  EXPECT_EQ(o.out.find("RAN!"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(std::string(kNotValid) + kMissing), std::string::npos) << o.out;
}

TEST(Loader, WrongSignatureShowsWhatStoodThere) {
  TempDir dir;
  std::string model = ModelBytes();
  std::string appendix = Healthy().Appendix(static_cast<uint32_t>(model.size()));
  // Index 6 holds the last signature byte, and the six characters shown in the message end with
  // it. The rest of the appendix stays healthy, so only the signature can cause the refusal.
  appendix[6] = 'X';
  RunOutput o = RunExecutable(dir, WriteExecutable(dir.path(), "P.EXE", model, appendix), {});
  EXPECT_EQ(o.exitCode, 126);
  EXPECT_NE(o.out.find(std::string(kNotValid) + "terminating...[06293X]\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("RAN!"), std::string::npos);
}

// Damage applied to a healthy program's appendix, and the reason shown.
struct Damage {
  // A case damages the program either through `build`, before the bytes are laid out, or through
  // `bytes`, on the finished appendix; the other one is nullptr. A `reason` of nullptr means that
  // the text in the brackets is not checked, whereas "" demands empty brackets,
  // "terminating...[]".
  const char* name;
  std::function<void(ProgramBuilder&)> build;            // on the builder
  std::function<void(std::string&)> bytes;               // on the appendix, or empty
  const char* reason;
};

TEST(Loader, DamagedProgramsAreRefusedBeforeAnyCommand) {
  // Setting a count or an area size on the builder changes what the file declares while the
  // records stay as they were, so the two disagree. Cases that insert a command as number 2 also
  // renumber HALT to 3; otherwise the numbers would be out of order and the label would not be the
  // only damage.
  const Damage cases[] = {
      {"trailer beyond the file", nullptr,
       [](std::string& a) { a.replace(a.size() - 4, 4, std::string("\xF0\xFF\xFF\x7F", 4)); }, ""},
      {"trailer inside the trailer", nullptr,
       [](std::string& a) { a.replace(a.size() - 4, 4, std::string("\x02\x00\x00\x00", 4)); }, nullptr},
      {"truncated commands", nullptr,
       [](std::string& a) {
         // The trailer is kept and put behind the first 40 bytes, so the file still ends in a
         // trailer but the records break off early.
         std::string trailer = a.substr(a.size() - 4);
         a = a.substr(0, 40) + trailer;
       },
       "program truncated"},
      {"variable area of 64 KiB", [](ProgramBuilder& p) { p.variableAreaSize = 65536; }, nullptr,
       "variable area of 64 KiB or more"},
      {"command area of 64 KiB", [](ProgramBuilder& p) { p.commandAreaSize = 0x10000 + 20; }, nullptr,
       "command area of 64 KiB or more"},
      {"variable count beyond the file", [](ProgramBuilder& p) { p.variableCount = 30000; }, nullptr,
       "variable records do not fit their area"},
      {"variable count beyond the file with room",
       [](ProgramBuilder& p) { p.variableCount = 30000; p.variableAreaSize = 65535; }, nullptr,
       "program truncated"},
      {"negative variable count", [](ProgramBuilder& p) { p.variableCount = 0x8000; }, nullptr,
       "negative variable count"},
      {"variable area too small", [](ProgramBuilder& p) { p.variableAreaSize = 10; }, nullptr,
       "variable records do not fit their area"},
      {"command count beyond the file", [](ProgramBuilder& p) { p.commandCount = 500; p.commandAreaSize = 60000; },
       nullptr, nullptr},
      {"command area too small", [](ProgramBuilder& p) { p.commandAreaSize = 8; }, nullptr,
       "command records do not fit their area"},
      // The index of so many commands would not fit in a block of its own;
      // the records' room decides first.
      {"command count beyond what the area holds",
       [](ProgramBuilder& p) { p.commandCount = 32767; p.commandAreaSize = 8; }, nullptr,
       "command records do not fit their area"},
      {"nine operands",
       [](ProgramBuilder& p) {
         // Nine is the smallest count above the limit of 8.
         p.commands()[0].operands = {32767, 0, 0, 0, 0, 0, 0, 0, 0};
       },
       nullptr, "more than 8 operands"},
      {"operand count larger than the record", [](ProgramBuilder& p) { p.commands()[0].operandCount = 200; },
       nullptr, "more than 8 operands"},
      {"numbers out of order", [](ProgramBuilder& p) { p.commands()[1].number = 5; }, nullptr,
       "command numbers out of order"},
      {"GOTO beyond the last command",
       [](ProgramBuilder& p) { p.commands().insert(p.commands().begin() + 1, {2, kGoto, {9}}); p.commands()[2].number = 3; },
       nullptr, "label outside the program"},
      {"GOTO command 0",
       [](ProgramBuilder& p) { p.commands().insert(p.commands().begin() + 1, {2, kGoto, {0}}); p.commands()[2].number = 3; },
       nullptr, "label outside the program"},
      {"GOTO without its label",
       [](ProgramBuilder& p) { p.commands().insert(p.commands().begin() + 1, {2, kGoto, {}}); p.commands()[2].number = 3; },
       nullptr, "label operand missing"},
      {"COMPARE label negative",
       [](ProgramBuilder& p) {
         // COMPARE takes two values and then three labels. With three commands in the program the
         // labels 1 and 3 are valid, which leaves -1 as the only bad one.
         p.commands().insert(p.commands().begin() + 1, {2, kCompare, {32767, 32767, 1, -1, 3}});
         p.commands()[2].number = 3;
       },
       nullptr, "label outside the program"},
      {"COMPARE with two labels",
       [](ProgramBuilder& p) {
         // Four operands leave the third label out, and a missing label must be refused even
         // though the two present are in range.
         p.commands().insert(p.commands().begin() + 1, {2, kCompare, {32767, 32767, 1, 1}});
         p.commands()[2].number = 3;
       },
       nullptr, "label operand missing"},
      {"?FILEEXI label beyond",
       [](ProgramBuilder& p) {
         // The labels follow the first operand; 3 is the last command, so 4 is the first number
         // outside the program.
         p.commands().insert(p.commands().begin() + 1, {2, kFileExists, {32767, 3, 4}});
         p.commands()[2].number = 3;
       },
       nullptr, "label outside the program"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    TempDir dir;
    std::string model = ModelBytes();
    ProgramBuilder p = Healthy();
    // A std::function made from nullptr tests as false, and calling it would throw, so both steps
    // are guarded. The order matters: `build` must come before Appendix writes the records, and
    // `bytes` needs the appendix that results.
    if (d.build) d.build(p);
    std::string appendix = p.Appendix(static_cast<uint32_t>(model.size()));
    if (d.bytes) d.bytes(appendix);
    RunOutput o = RunExecutable(dir, WriteExecutable(dir.path(), "P.EXE", model, appendix), {});
    EXPECT_EQ(o.exitCode, 126);
    // The first command of the healthy program writes "RAN!", so its absence shows that the
    // refusal came before any command.
    EXPECT_EQ(o.out.find("RAN!"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(kNotValid), std::string::npos) << o.out;
    if (d.reason != nullptr) {
      EXPECT_NE(o.out.find(std::string("terminating...[") + d.reason + "]\n"), std::string::npos) << o.out;
    }
    EXPECT_TRUE(o.err.empty()) << o.err;
  }
}

TEST(Loader, ProgramsOfEverySizeAroundTheFirstReadLoad) {
  // The first read takes the file's last 4 KiB: a program that lies within
  // them, one that starts exactly at their start or a byte before, and one
  // of many reads all load whole.
  const uint32_t model = static_cast<uint32_t>(ModelBytes().size());
  // Fillers of 255 characters, then one whose length makes the program
  // (signature to trailer) the size wanted.
  auto build = [](int fillers, size_t last) {
    // Each filler has its own VarId from 19 upwards. The last variable declares a room of 255
    // whatever its length, so only the bytes of its text change the size of the program.
    ProgramBuilder p;
    for (int i = 0; i < fillers; i++)
      p.Variable(static_cast<int16_t>(19 + i), 255, std::string(255, 'f'));
    p.Variable(static_cast<int16_t>(19 + fillers), 255, std::string(last, 'L'));
    p.Command(kWrite, {static_cast<int16_t>(19 + fillers)});
    p.Command(kWrite, {p.Literal("RAN!")});
    p.Command(kHalt, {p.Literal("7")});
    return p;
  };
  // The loop before the last variable takes as many full fillers as fit in the target. For 200
  // that is none, because one filler alone brings 255 characters.
  for (size_t target : {200u, 4095u, 4096u, 4097u, 4100u, 40000u}) {
    int fillers = 0;
    while (build(fillers + 1, 0).Appendix(model).size() <= target) fillers++;
    size_t base = build(fillers, 0).Appendix(model).size();
    // A further filler would add its record's own bytes as well as 255 characters, so the gap left
    // could be slightly more than 255. A target with such a gap cannot be reached with one last
    // variable, and this stops the test there.
    ASSERT_LE(target - base, 255u);
    ProgramBuilder p = build(fillers, target - base);
    // This confirms that each character added exactly one byte; without it the sizes around 4096
    // might miss the boundary unnoticed.
    ASSERT_EQ(p.Appendix(model).size(), target);
    RunOutput o = RunBuilt(p);
    // The text written belongs to the last variable, so a load that lost or shifted bytes shows up
    // as a wrong length or wrong letters.
    EXPECT_EQ(o.out, std::string(target - base, 'L') + "RAN!") << target;
    EXPECT_EQ(o.exitCode, 7) << target;
  }
}

TEST(Loader, VariableAreaRules) {
  // An initial value longer than its room is cut, and the next entry is
  // untouched; of two entries with one VarId the first is the one used.
  ProgramBuilder p;
  // Six characters for a room of 3 leave "ABC". The next entry fills its room of 4 exactly, so an
  // overrun from this one would change "next" in the output.
  p.Variable(19, 3, "ABCDEF");
  p.Variable(20, 4, "next");
  p.Variable(21, 5, "first");
  p.Variable(21, 6, "second");
  p.Command(kWrite, {19});
  p.Command(kWrite, {20});
  p.Command(kWrite, {21});
  // HALT without an operand ends with exit code 0.
  p.Command(kHalt);
  RunOutput o = RunBuilt(p);
  EXPECT_EQ(o.out, "ABCnextfirst");
  EXPECT_EQ(o.exitCode, 0);
}

TEST(Loader, RunTimeErrorsAndEnds) {
  struct Case {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    std::string out;
    int exitCode;
  };
  // Errors end with 254 and a message; the other cases end with 0. An opcode without a command
  // ends the program quietly: neither "after" nor the 3 of the HALT behind it appears. In the jump
  // case GOTO 3 passes over command 2, lands on the labels 3 and 4 and goes on at command 5.
  // CONCAT with only its target has nothing to add, so "ab" stays.
  const Case cases[] = {
      {"fetch of a missing VarId",
       [](ProgramBuilder& p) { p.Command(kWrite, {25}); p.Command(kWrite, {p.Literal("after")}); p.Command(kHalt); },
       "[25] Run time error...cannot find variable\n", 254},
      {"store into an undeclared parameter variable",
       [](ProgramBuilder& p) { p.Command(209, {3, p.Literal("x")}); p.Command(kHalt); },
       "[CLP%3] Run time error...Variable not found\n", 254},
      {"store into a missing named variable",
       [](ProgramBuilder& p) { p.Command(209, {40, p.Literal("x")}); p.Command(kHalt); },
       "[40] Run time error...Variable not found\n", 254},
      {"opcode without a command",
       [](ProgramBuilder& p) { p.Command(16); p.Command(kWrite, {p.Literal("after")}); p.Command(kHalt, {p.Literal("3")}); },
       "", 0},
      {"last record is no HALT",
       [](ProgramBuilder& p) { p.Command(kWrite, {p.Literal("end")}); },
       "end", 0},
      {"no commands at all", [](ProgramBuilder&) {}, "", 0},
      {"a jump onto a run of labels goes on after them",
       [](ProgramBuilder& p) { p.Command(kGoto, {3}); p.Command(kWrite, {p.Literal("skipped")}); p.Command(kLabel); p.Command(kLabel); p.Command(kWrite, {p.Literal("after")}); },
       "after", 0},
      {"an opcode that no keyword has, as the loader gives its own records",
       [](ProgramBuilder& p) { p.Command(2, {p.Variable(19, 5, "ab"), p.Literal("x")}); p.Command(kWrite, {19}); p.Command(kHalt, {p.Literal("3")}); },
       "", 0},
      {"slots beyond the operand count read as nothing",
       [](ProgramBuilder& p) { p.Command(117, {p.Variable(19, 5, "ab")}); p.Command(kWrite, {19}); p.Command(kLabel); p.Command(kHalt); },
       "ab", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramBuilder p;
    c.build(p);
    RunOutput o = RunBuilt(p);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.exitCode, c.exitCode);
  }
}

// The loader reads the number of a small literal that COMPARE compares
// with once; a store into that literal (only a hand-made file makes one)
// must be seen by the comparisons after it.
TEST(Loader, ComparisonsSeeAStoreIntoTheirLiteral) {
  struct Case {
    const char* name;
    uint8_t opcode;  // 0: no store
    std::vector<std::string> sources;
    std::string out;
  };
  // The variable holds 50 and the literal 100, so without a store the result is "lt". The stores
  // turn the literal into 7, 7 (the length of "abcdefg") and 10, all below 50, so "gt" is right
  // and a remembered 100 would still give "lt". The comparison goes by number: as text, "50" would
  // come before "7".
  const Case cases[] = {
      {"no store", 0, {}, "lt"},
      {"SETVAR", kSetVar, {"7"}, "gt"},
      {"LENGTH", kLength, {"abcdefg"}, "gt"},
      {"CONCAT of three", kConcat, {"1", "0"}, "gt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramBuilder p;
    // One VarId serves as the target of the store and as the operand of COMPARE; a second literal
    // with the same text would not be certain to test that.
    int16_t limit = p.Literal("100");
    int16_t n = p.Variable(19, 5, "50");
    if (c.opcode != 0) {
      // The target comes first, followed by the sources, as these three commands expect.
      std::vector<int16_t> operands = {limit};
      for (const std::string& t : c.sources) operands.push_back(p.Literal(t));
      p.Command(c.opcode, operands);
    }
    // The labels are 0 for now, because the commands they point to have not been added yet.
    int16_t compare = p.Command(kCompare, {n, limit, 0, 0, 0});
    for (const char* taken : {"gt", "lt", "eq"}) {
      p.Command(kLabel);
      p.Command(kWrite, {p.Literal(taken)});
      // Each branch halts, so exactly one of the three words is written.
      p.Command(kHalt);
    }
    // Command returns a number counted from 1, hence the -1 for the index. The reference is taken
    // after the last command is added, since adding more could move the records.
    std::vector<int16_t>& labels = p.commands()[compare - 1].operands;
    // A branch is three commands long (label, WRITE, HALT). With the store as command 1 and
    // COMPARE as 2, the labels become 3, 6 and 9, in the order gt, lt, eq.
    for (int k = 0; k < 3; k++) labels[2 + k] = static_cast<int16_t>(compare + 1 + 3 * k);
    RunOutput o = RunBuilt(p);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.exitCode, 0);
  }
}

TEST(Loader, ReadStrIntoAnEntryWithoutRoomKeepsNothing) {
  ProgramBuilder p;
  // An empty literal gives an entry without room, and the literal added next is there to show any
  // overrun.
  int16_t empty = p.Literal("");
  int16_t after = p.Literal("tail");
  p.Command(kReadStr, {empty});
  p.Command(kWrite, {empty});
  p.Command(kWrite, {after});
  p.Command(kHalt);
  RunOutput o = RunBuilt(p, RunInput{{}, "abcdef\n", {}});
  // The typed line appears once, from the reading. Had the entry kept the text, the first WRITE
  // would show it again, and had it run over into the next entry, "tail" would be changed.
  EXPECT_EQ(o.out, "abcdef\ntail");
  EXPECT_EQ(o.exitCode, 0);
}

}  // namespace

namespace {

// Bytes of a healthy program changed at random (a fixed seed, so a failure
// repeats): every run must end by itself, without a signal or a sanitizer
// report, whatever the loader makes of the bytes.
TEST(Loader, RandomDamageNeverCrashes) {
  std::string model = ModelBytes();
  ProgramBuilder p;
  int16_t v = p.Variable(19, 10, "abc");
  int16_t lit = p.Literal("xyz");
  p.Command(117, {v, lit});
  // All three labels lead to command 3, so the undamaged program takes the same way whatever the
  // comparison gives.
  p.Command(kCompare, {v, lit, 3, 3, 3});
  p.Command(kLabel);
  p.Command(233, {p.Literal("5"), p.Literal("3"), v, p.Literal("14"), p.Literal("1")});
  p.Command(161, {v, v, p.Literal("2"), p.Literal("3")});
  p.Command(kWrite, {v});
  p.Command(kHalt);
  const std::string healthy = p.Appendix(static_cast<uint32_t>(model.size()));
  const size_t trailer = healthy.size() - 4;

  TempDir dir;
  uint32_t seed = 12345;
  // A fixed sequence from unsigned arithmetic, which wraps around without undefined behaviour. The
  // low 8 bits are dropped because in such a generator they repeat after short periods.
  auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  for (int round = 0; round < 150; round++) {
    // Each round starts from the healthy bytes, so damage does not pile up and a failing round
    // depends only on its own changes.
    std::string a = healthy;
    int changes = 1 + static_cast<int>(next() % 3);
    // Positions run from 7 to the byte before the trailer. Signature and trailer stay whole, so
    // the damage reaches the checks behind them instead of being refused at the first one. A new
    // byte may happen to equal the old one.
    for (int k = 0; k < changes; k++) a[7 + next() % (trailer - 7)] = static_cast<char>(next() & 0xFF);
    std::string exe = WriteExecutable(dir.path(), "R.EXE", model, a);
    // With the sound log set, pauses that damage may ask for return at once.
    RunOutput r = RunExecutable(dir, exe, {});
    // Any exit code from 0 up is accepted, because damaged bytes may be refused, fail while
    // running or still form a valid program.
    ASSERT_GE(r.exitCode, 0) << "round " << round;  // -1: ended by a signal
    ASSERT_TRUE(r.err.empty()) << "round " << round << ": " << r.err;
  }
}

}  // namespace
