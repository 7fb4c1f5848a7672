#include "common/keyword_table.h"

const KeywordEntry kKeywordTable[] = {
#define KEYWORD_RUN(text, Name, op, form, count, sig) {text, op, form, count, sig, true},
#define KEYWORD_NORUN(text, Name, op, form, count, sig) {text, op, form, count, sig, false},
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
    {"\xFF", 255, kFormNone, 0, "", false},
};

const int kKeywordCount = static_cast<int>(sizeof kKeywordTable / sizeof kKeywordTable[0]) - 1;

namespace {

// The place of every opcode's keyword in kKeywordTable, 0xFF for none, so
// that the loader finds a record's keyword in one step.
struct OpcodeIndex {
  uint8_t at[256];
};

constexpr OpcodeIndex MakeOpcodeIndex() {
  OpcodeIndex index{};
  for (uint8_t& i : index.at) i = 0xFF;
  uint8_t place = 0;
#define KEYWORD_RUN(text, Name, op, form, count, sig) index.at[op] = place++;
#define KEYWORD_NORUN(text, Name, op, form, count, sig) index.at[op] = place++;
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  return index;
}

constinit const OpcodeIndex kOpcodeIndex = MakeOpcodeIndex();

}  // namespace

const KeywordEntry* KeywordByOpcode(uint8_t opcode) {
  uint8_t place = kOpcodeIndex.at[opcode];
  return place == 0xFF ? nullptr : &kKeywordTable[place];
}
