// The time picture formatter: a picture of at most 40 characters in which
// h, m and s (small or capital) mark the hour, minute and second fields,
// t the a or p of am/pm and e its m; every other character is copied.
// A small field letter pads with zeros, a capital one with blanks; a small
// t switches the hour to the 12-hour clock.
#pragma once
#include <stdint.h>

#include "common/text.h"

inline constexpr int kTimePictureMax = 40;

// Formats a time of day, given as seconds since midnight (0 to 86399).
void FormatTimePicture(const Text* picture, int32_t secondsOfDay, Text* out);
