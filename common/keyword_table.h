// The keyword table: every keyword of the language with its opcode and its
// compile form, generated from keyword_list.def. The compiler looks words up
// in it; the runtime builds its dispatch table from the same list.
#pragma once
#include <stdint.h>

enum CompileForm : uint8_t {
  kFormNone,           // reserved keyword: no command, no message
  kFormGeneral,        // least count and operand signature
  kFormLabelInquiry,   // value, label if yes, label if no
  kFormCompare,        // two values, three labels
  kFormExecute,        // program name and its arguments
  kFormGoto,           // one label
  kFormLabel,          // one label name
  kFormDeclaration,    // VARIABLE name maxlen [initial]
};

enum Opcode : uint8_t {
#define KEYWORD_RUN(text, Name, op, form, count, sig) kOp##Name = op,
#define KEYWORD_NORUN(text, Name, op, form, count, sig) kOp##Name = op,
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  kOpSentinel = 255,
};

struct KeywordEntry {
  const char* text;       // 1 to 8 characters, upper case
  uint8_t opcode;
  CompileForm form;
  uint8_t count;          // least operand count (general form)
  const char* signature;  // 'V' and 'F' letters (general form)
  bool runs;              // carried out by the runtime
};

// The table in ascending byte order of the texts; the sentinel (text "\xFF",
// opcode 255) follows the last keyword.
extern const KeywordEntry kKeywordTable[];
extern const int kKeywordCount;  // keywords, the sentinel not counted

// The entry of a keyword by opcode, or nullptr.
const KeywordEntry* KeywordByOpcode(uint8_t opcode);

// The compile form of every opcode (kFormNone where no keyword has it), a
// table of its own so that the runtime's loader needs neither the keyword
// texts nor a search.
struct OpcodeForms {
  CompileForm at[256];
};
constexpr OpcodeForms MakeOpcodeForms() {
  OpcodeForms t{};
  for (CompileForm& f : t.at) f = kFormNone;
#define KEYWORD_RUN(text, Name, op, form, count, sig) t.at[op] = form;
#define KEYWORD_NORUN(text, Name, op, form, count, sig) t.at[op] = form;
#include "common/keyword_list.def"
#undef KEYWORD_RUN
#undef KEYWORD_NORUN
  return t;
}
inline constexpr OpcodeForms kOpcodeForms = MakeOpcodeForms();
