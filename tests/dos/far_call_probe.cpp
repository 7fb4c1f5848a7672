// FARCALL.EXE (see far_call_probe.h): writes one line for each kind of
// call, with the number of results that came back wrong (0 when all were
// right), and the result of the deepest nesting.
#include <string.h>

#include "platform/platform.h"
#include "tests/dos/far_call_probe.h"

namespace {

void Out(const char* s) {
  uint32_t wrote = 0;
  PlatWrite(1, s, static_cast<uint32_t>(strlen(s)), &wrote);
}

void Line(const char* what, uint32_t value) {
  char digits[12];
  int n = sizeof digits;
  digits[--n] = 0;
  do {
    digits[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Out(what);
  Out(" ");
  Out(digits + n);
  Out("\r\n");
}

}  // namespace

int32_t NearAdd(int32_t a, int32_t b) { return a + b; }

int32_t NearDepth(int32_t n) { return n == 0 ? 2000 : 1 + FarDepth(n - 1); }

int main() {
  // Many values live across the calls, in the registers a callee keeps.
  uint32_t wrong = 0;
  uint32_t sum = 0, expected = 0;
  for (uint32_t i = 0; i < 300; i++) {
    const uint32_t a = i * 0x01010101u, b = ~i, c = i << 20, d = i + 0x80000000u, e = i * 77u;
    uint64_t m = FarMix(a, b, c, d, e);
    uint64_t want = (static_cast<uint64_t>(a ^ (d << 8)) << 32) | (b + c * 3u + e * 7u);
    if (m != want) wrong++;
    sum += static_cast<uint32_t>(m >> 32) + i;
    expected += (a ^ (d << 8)) + i;
  }
  if (sum != expected) wrong++;
  Line("mix", wrong);

  wrong = 0;
  for (int32_t i = -50; i < 50; i++) {
    Triple t = FarTriple(i * 1000, 7 - i);
    if (t.a != i * 1000 || t.b != 7 - i || t.sum != i * 1000 + 7 - i) wrong++;
  }
  Line("triple", wrong);

  // Seven crossings inside the first: as deep as the side stack goes.
  Line("depth", static_cast<uint32_t>(FarDepth(7)));
  Line("shallow", static_cast<uint32_t>(NearDepth(2)));
  return 0;
}
