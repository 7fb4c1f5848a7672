// The Unix face's warnings for lines that compile but rarely do what their
// writer meant: a misspelt keyword that runs as an external command, a
// reserved keyword that compiles to nothing, a store into a literal, and a
// quote inside a word that cuts a literal short.
#pragma once
#include "common/byte_text.h"

#include "common/keyword_table.h"
#include "compiler/compiler_state.h"

// The keyword a word that is none most likely misspells: one that the
// program carries out (or VARIABLE), a single edit away (a letter left out, added, changed, or two
// neighbours swapped), for words of five or more characters. nullptr when
// there is none.
const char* LikelyKeyword(const ByteText& word);

// Warns about a command word that is no keyword but looks like one.
void WarnMisspeltKeyword(CompilerState& s, const ByteText& word);
// Warns about a line written as in a batch file (IF, ECHO, REM, CLS, a
// :LABEL ...), saying what Varnel writes instead; true when it warned.
bool WarnBatchSyntax(CompilerState& s);
// Warns about a reserved keyword: the statement yields no command.
void WarnReservedKeyword(CompilerState& s, const KeywordEntry* e);
// Warns when a command that stores into one of its operands is given a
// literal there: the store changes that literal everywhere in the program.
void WarnStoreIntoLiteral(CompilerState& s, const KeywordEntry* e);
// Warns about a quote that ends a literal inside a word (`text` is the
// literal without its quotes) or stands inside a bare word.
void WarnQuoteEndsLiteral(CompilerState& s, const ByteText& text, int token);
void WarnQuoteInsideWord(CompilerState& s, const ByteText& word, int token);
// Warns, in both faces, about an EXECUTE (or external command) of n
// operands whose literals alone make the program name longer than 79
// characters or the command tail longer than 126: the program refuses to
// run such a line.
void WarnCommandLineTooLong(CompilerState& s, int n);
