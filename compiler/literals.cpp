/*
 * Tells literals from names, taking the quotes off a quoted token in place.
 */
#include "compiler/literals.h"

#include "common/number_syntax.h"

bool ReadsAsNumber(const ByteText& text, int32_t* value) {
  return ReadNumber(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()),
                    value);
}

void Unquote(ByteText& token) {
  if (token.empty() || token[0] != '"') return;
  token.erase(0, 1);
  // A token of one lone quote is empty by now, with no closing quote to take.
  if (!token.empty()) token.pop_back();
}

bool IsLiteral(ByteText& token) {
  if (!token.empty() && token[0] == '"') {
    Unquote(token);
    return true;
  }
  int32_t value = 0;
  return ReadsAsNumber(token, &value);
}
