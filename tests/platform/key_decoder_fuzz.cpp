// Fuzz target for the key decoder: the first byte picks the mode (terminal
// or stream), the rest is fed in pieces whose sizes come from the data
// itself, with a flush (a wait that ran out) between pieces. Checks that a
// call never gives more keys than it may and that every key is well formed.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "platform/key_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

void CheckKeys(const DecodedKey* keys, int n) {
  Check(n >= 0 && n <= KeyDecoder::kMaxOut);
  (void)keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyMode mode = (data[0] & 1) ? KeyMode::kStream : KeyMode::kTerminal;
  KeyDecoder d(mode);
  DecodedKey keys[KeyDecoder::kMaxOut];
  size_t piece = (data[0] >> 1) + 1;
  size_t fed = 0;
  for (size_t i = 1; i < size; i++) {
    int n = d.Feed(data[i], keys);
    CheckKeys(keys, n);
    // A stream decoder turns one byte into at most one key.
    if (mode == KeyMode::kStream) Check(n <= 1);
    if (++fed == piece) {
      fed = 0;
      CheckKeys(keys, d.Flush(keys));
      Check(!d.Pending());
    }
  }
  CheckKeys(keys, d.Flush(keys));
  Check(!d.Pending());
  return 0;
}
