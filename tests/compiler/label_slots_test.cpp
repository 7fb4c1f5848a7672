// Every keyword of a jumping compile form, taken from the keyword table so
// that one added to keyword_list.def is covered too: a label used before its
// LABEL (resolved in pass 2) and one after it both land in the slots that
// the program format gives the form, and every other slot keeps its VarId.
#include <gtest/gtest.h>

#include <string>

#include "common/keyword_table.h"
#include "common/program_format.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

// "<keyword> 'v' ... <label> ...": a literal in every value slot before the
// labels, the label in every label slot.
std::string Statement(const KeywordEntry& k, const std::string& label) {
  LabelSlots labels = LabelSlotsOfForm(k.form);
  std::string line = k.text;
  for (int slot = 1; slot < labels.first; slot++) line += " 'v'";
  for (int i = 0; i < labels.count; i++) line += " " + label;
  return line + "\r\n";
}

TEST(LabelSlots, EveryJumpingKeywordResolvesLabelsBeforeAndAfterTheirLabel) {
  int jumping = 0;
  for (int i = 0; i < kKeywordCount; i++) {
    const KeywordEntry& k = kKeywordTable[i];
    LabelSlots labels = LabelSlotsOfForm(k.form);
    if (labels.count == 0) continue;
    jumping++;
    // Command 1 jumps forward to command 2; command 3 jumps back to it.
    auto run = CompileText(Statement(k, "THERE") + "LABEL THERE\r\n" + Statement(k, "THERE"));
    const CompilerState& s = *run->state;
    ASSERT_FALSE(s.errorFlag) << k.text << "\n" << run->listing();
    ASSERT_GE(s.commands.size(), 3u) << k.text;
    for (int c : {0, 2}) {
      const CommandEntry& cmd = s.commands[static_cast<size_t>(c)];
      EXPECT_EQ(cmd.opcode, k.opcode);
      ASSERT_EQ(cmd.operandCount, labels.first + labels.count - 1) << k.text;
      for (int slot = 1; slot <= cmd.operandCount; slot++) {
        int16_t v = cmd.operands[slot - 1];
        if (IsLabelSlot(labels, slot))
          EXPECT_EQ(v, 2) << k.text << " command " << c + 1 << " slot " << slot;
        else
          EXPECT_EQ(v, kFirstLiteralId) << k.text << " command " << c + 1 << " slot " << slot;
      }
    }
  }
  EXPECT_GE(jumping, 6);  // GOTO, COMPARE and the four label inquiries at least
}

}  // namespace
