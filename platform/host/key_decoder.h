// Turns the bytes that arrive on standard input into PC keys: a character
// code, or 0 and a scan code for a key without a character. Pure: it keeps
// its own small state and never reads or waits, so bytes may be fed one at
// a time as they arrive, and a fuzz target can drive it directly.
//
// Terminal mode: raw terminal input. UTF-8 becomes code page 437 (other
// characters are dropped), DEL becomes Backspace 8, ESC [ and ESC O
// sequences become function and cursor keys with their xterm modifiers,
// ESC and a letter or digit is the Alt form. An ESC with nothing after it
// stays pending: the caller waits a short time and then calls Flush, which
// gives the lone Esc (27). Unknown sequences are dropped whole.
//
// Stream mode: scripted input. Every byte is a key; UTF-8 becomes code page
// 437; LF, or CR with LF, is Enter (13); NUL and the byte after it are a key
// without a character.
#pragma once
#include <stdint.h>

struct DecodedKey {
  uint8_t ch;    // the character, 0 for a key without one
  uint8_t scan;  // the scan code when ch is 0
};

enum class KeyMode : uint8_t { kTerminal, kStream };

class KeyDecoder {
 public:
  static constexpr int kMaxOut = 4;  // most keys one Feed or Flush gives

  constexpr explicit KeyDecoder(KeyMode mode) : mode_(mode) {}

  // Feeds one byte; stores the keys it completes into out (room for
  // kMaxOut) and returns how many.
  int Feed(uint8_t byte, DecodedKey* out);
  // No further byte came (a short wait ran out, or the input ended): gives
  // what the pending bytes mean on their own (a lone Esc) and drops the
  // rest of an incomplete sequence.
  int Flush(DecodedKey* out);
  // True while bytes of an unfinished sequence are held.
  bool Pending() const { return state_ != State::kGround || utfNeed_ != 0; }

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kSs3, kLinuxFn, kNul };

  int FeedGround(uint8_t byte, DecodedKey* out);
  int FeedUtf8(uint8_t byte, DecodedKey* out);
  int FeedEscape(uint8_t byte, DecodedKey* out);
  int FeedSequence(uint8_t byte, DecodedKey* out);
  int FinishSequence(uint8_t final, DecodedKey* out);
  void Reset();

  KeyMode mode_;
  State state_ = State::kGround;
  bool afterCr_ = false;      // stream mode: a CR was just read (its LF is swallowed)
  uint32_t utfValue_ = 0;     // UTF-8 decoding
  uint8_t utfNeed_ = 0;
  uint8_t utfLen_ = 0;
  char params_[24] = {};      // parameter bytes of an ESC [ or ESC O sequence
  uint8_t paramLen_ = 0;
  bool paramOverflow_ = false;
};
