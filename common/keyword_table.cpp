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

const KeywordEntry* KeywordByOpcode(uint8_t opcode) {
  for (int i = 0; i < kKeywordCount; i++)
    if (kKeywordTable[i].opcode == opcode) return &kKeywordTable[i];
  return nullptr;
}
