// Any byte stream through the key decoder, in the mode the first byte
// picks, with a flush wherever a byte equals the second byte (a wait that
// ran out) and at the end.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "platform/host/key_decoder.h"

namespace {

void Check(bool holds) {
  if (!holds) abort();
}

void CheckKeys(KeyMode mode, const DecodedKey* keys, int n) {
  Check(n >= 0 && n <= KeyDecoder::kMaxOut);
  for (int i = 0; i < n; i++) {
    // Stream mode gives any byte after a NUL as the scan code; in a
    // terminal, a key without a character always has a scan code.
    if (mode == KeyMode::kTerminal && keys[i].ch == 0) Check(keys[i].scan != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  KeyMode mode = (data[0] & 1) != 0 ? KeyMode::kStream : KeyMode::kTerminal;
  uint8_t flushAt = data[1];
  KeyDecoder decoder(mode);
  DecodedKey keys[KeyDecoder::kMaxOut];
  for (size_t i = 2; i < size; i++) {
    int n = decoder.Feed(data[i], keys);
    CheckKeys(mode, keys, n);
    // A stream decoder turns one byte into at most one key.
    if (mode == KeyMode::kStream) Check(n <= 1);
    if (data[i] == flushAt) {
      CheckKeys(mode, keys, decoder.Flush(keys));
      Check(!decoder.Pending());
    }
  }
  CheckKeys(mode, keys, decoder.Flush(keys));
  Check(!decoder.Pending());
  return 0;
}
