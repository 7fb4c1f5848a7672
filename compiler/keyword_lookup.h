// LookupKeyword: the keyword entry of the statement's command word. A word
// that is no keyword becomes an external command (compiled as EXECUTE) with
// its notice, and the SET/PATH warning, in pass 1.
#pragma once
#include "common/keyword_table.h"
#include "compiler/compiler_state.h"

const KeywordEntry* LookupKeyword(CompilerState& s);
// The entry whose text equals the key exactly, or nullptr (the sentinel is
// found too). No table walk: a binary search over the ordered table.
const KeywordEntry* FindKeyword(const ByteText& key);
