#include "runtime/time_picture.h"

namespace {

int FirstOf(const Text* p, uint8_t c) {
  for (int i = 0; i < p->len; i++)
    if (p->ch[i] == c) return i;
  return -1;
}

bool IsLetter(uint8_t c, uint8_t small) { return c == small || c == small - 32; }

// The field of a letter starts at its first small form, else its first
// capital, and runs over the following characters of either case. Each
// position takes the value's next digit from the right; past the digits a
// small letter shows 0 and a capital a blank.
void FillField(Text* p, uint8_t small, int32_t value) {
  int start = FirstOf(p, small);
  if (start < 0) start = FirstOf(p, static_cast<uint8_t>(small - 32));
  if (start < 0) return;
  int end = start;
  while (end + 1 < p->len && IsLetter(p->ch[end + 1], small)) end++;
  uint32_t v = static_cast<uint32_t>(value);
  bool digitsLeft = true;
  for (int i = end; i >= start; i--) {
    bool capital = p->ch[i] != small;
    if (digitsLeft) {
      p->ch[i] = static_cast<uint8_t>('0' + v % 10);
      v /= 10;
      digitsLeft = v != 0;
    } else {
      p->ch[i] = capital ? ' ' : '0';
    }
  }
}

}  // namespace

void FormatTimePicture(const Text* picture, int32_t secondsOfDay, Text* out) {
  *out = *picture;
  TextCut(out, kTimePictureMax);
  int32_t t = secondsOfDay % 86400;
  if (t < 0) t += 86400;
  int32_t h = t / 3600, m = (t % 3600) / 60, s = t % 60;
  int ePosition = -1;
  int tPosition = FirstOf(out, 't');
  if (tPosition >= 0) {
    out->ch[tPosition] = h < 12 ? 'a' : 'p';
    ePosition = FirstOf(out, 'e');
    if (h == 0) h = 12;
    else if (h > 12) h -= 12;
  }
  FillField(out, 'h', h);
  FillField(out, 'm', m);
  FillField(out, 's', s);
  if (ePosition >= 0) out->ch[ePosition] = 'm';
}
