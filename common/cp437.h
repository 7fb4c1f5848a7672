// Upper case in code page 437: a to z and the accented small letters that
// have a capital (or plain) form.
#pragma once
#include <stdint.h>

#include "common/text.h"

uint8_t UpcaseCp437(uint8_t c);
void UpcaseCp437(Text* t);
