// The operand compiler's literal test: a token in double quotes, or an
// unquoted one that reads as a number, is a literal. Below the operand
// compiler and the warnings, which both apply it.
#pragma once
#include <stdint.h>

#include "common/byte_text.h"

// Quoted tokens lose their quotes and are literals; an unquoted token is a
// literal when it reads as a number. Everything else is a name.
bool IsLiteral(ByteText& token);

// Takes the quotes off a token that begins with one (the closing quote is
// the token's last character); other tokens stay as they are.
void Unquote(ByteText& token);

// Whether the text reads as a number by the number syntax, and its value.
bool ReadsAsNumber(const ByteText& text, int32_t* value);
