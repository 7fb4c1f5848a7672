#include "platform/host/key_decoder.h"

#include "platform/host/glyph_table.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// Keys without a character that sequences name, and their scan codes in
// the PC's plain, Shift, Ctrl and Alt forms.
enum KeyId : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kBackTab,
  kKeyCount, kNoKey = 0xFF
};

const uint8_t kScan[kKeyCount][4] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},
    {62, 87, 97, 107},   {63, 88, 98, 108},   {64, 89, 99, 109},
    {65, 90, 100, 110},  {66, 91, 101, 111},  {67, 92, 102, 112},
    {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {72, 72, 141, 152},  {80, 80, 145, 160},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {71, 71, 119, 151},  {79, 79, 117, 159},
    {73, 73, 132, 153},  {81, 81, 118, 161},  {82, 82, 146, 162},
    {83, 83, 147, 163},  {15, 15, 15, 15},
};

// The key of a "CSI n ~" sequence.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: return static_cast<uint8_t>(kF1 + (n - 11));
    case 15: return kF5;
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(kF6 + (n - 17));
    case 23: return kF11;
    case 24: return kF12;
    default: return kNoKey;
  }
}

// The key of a sequence that ends in a letter.
uint8_t LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case 'Z': return kBackTab;
    default: return kNoKey;
  }
}

// The character an application-keypad key (ESC O and a letter) stands for,
// or 0.
uint8_t KeypadChar(uint8_t final) {
  if (final == 'M') return 13;
  if (final == 'X') return '=';
  if (final >= 'j' && final <= 'y') {
    static const char kPad[] = "*+,-./0123456789";
    return static_cast<uint8_t>(kPad[final - 'j']);
  }
  return 0;
}

// The PC scan code of Alt with a letter, digit, '-' or '=', or 0.
uint8_t AltScan(uint8_t c) {
  static const char kRows[3][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint8_t kRowStart[3] = {16, 30, 44};
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  for (int r = 0; r < 3; r++)
    for (int i = 0; kRows[r][i] != 0; i++)
      if (kRows[r][i] == c) return static_cast<uint8_t>(kRowStart[r] + i);
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

int Char(DecodedKey* out, uint8_t c) {
  out->ch = c;
  out->scan = 0;
  return 1;
}

int Scan(DecodedKey* out, uint8_t scan) {
  out->ch = 0;
  out->scan = scan;
  return 1;
}

// Reads up to two numbers separated by ';' from the parameter bytes; false
// when they hold anything else.
bool ParseParams(const char* p, int len, int* first, int* second, int* count) {
  int values[2] = {0, 0};
  int index = 0;
  for (int i = 0; i < len; i++) {
    char c = p[i];
    if (c == ';') {
      if (++index >= 2) return false;
    } else if (c >= '0' && c <= '9') {
      if (values[index] < 1000) values[index] = values[index] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  *count = len == 0 ? 0 : index + 1;
  *first = values[0];
  *second = values[1];
  return true;
}

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::kGround;
  utfNeed_ = 0;
  paramLen_ = 0;
  paramOverflow_ = false;
}

int KeyDecoder::Feed(uint8_t byte, DecodedKey* out) {
  if (utfNeed_ != 0) return FeedUtf8(byte, out);
  switch (state_) {
    case State::kGround: return FeedGround(byte, out);
    case State::kNul:
      state_ = State::kGround;
      return Scan(out, byte);
    case State::kEscape: return FeedEscape(byte, out);
    case State::kCsi:
    case State::kSs3:
    case State::kLinuxFn: return FeedSequence(byte, out);
  }
  return 0;
}

int KeyDecoder::FeedGround(uint8_t byte, DecodedKey* out) {
  if (mode_ == KeyMode::kStream) {
    bool swallow = afterCr_ && byte == 10;
    afterCr_ = byte == 13;
    if (swallow) return 0;
    if (byte == 10) return Char(out, 13);
    if (byte == 0) {
      state_ = State::kNul;
      return 0;
    }
  } else {
    if (byte == kEsc) {
      state_ = State::kEscape;
      return 0;
    }
    if (byte == 0x7F) return Char(out, 8);
    if (byte == 0) return Scan(out, 3);  // Ctrl-@ (Ctrl-Space), as on the PC
  }
  if (byte < 0x80) return Char(out, byte);
  // A UTF-8 lead byte; stray continuation bytes and invalid leads are dropped.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utfNeed_ = 1;
    utfValue_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utfNeed_ = 2;
    utfValue_ = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utfNeed_ = 3;
    utfValue_ = byte & 0x07u;
  } else {
    return 0;
  }
  utfLen_ = static_cast<uint8_t>(utfNeed_ + 1);
  return 0;
}

int KeyDecoder::FeedUtf8(uint8_t byte, DecodedKey* out) {
  if ((byte & 0xC0) != 0x80) {
    // The character was cut short: drop it and read this byte afresh.
    utfNeed_ = 0;
    return FeedGround(byte, out);
  }
  utfValue_ = (utfValue_ << 6) | (byte & 0x3Fu);
  if (--utfNeed_ != 0) return 0;
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t cp = utfValue_;
  if (cp < kMin[utfLen_] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  int c = Cp437FromUnicode(cp);
  if (c < 0) return 0;
  return Char(out, static_cast<uint8_t>(c));
}

int KeyDecoder::FeedEscape(uint8_t byte, DecodedKey* out) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    paramLen_ = 0;
    paramOverflow_ = false;
    return 0;
  }
  if (byte == kEsc) return Char(out, 27);  // the first Esc stood alone
  state_ = State::kGround;
  uint8_t alt = AltScan(byte);
  if (alt != 0) return Scan(out, alt);
  // Esc followed by something that makes no Alt key: both as typed.
  int n = Char(out, 27);
  return n + FeedGround(byte, out + n);
}

int KeyDecoder::FeedSequence(uint8_t byte, DecodedKey* out) {
  if (state_ == State::kLinuxFn) {
    // The Linux console's ESC [ [ A to E for F1 to F5.
    state_ = State::kGround;
    if (byte >= 'A' && byte <= 'E') return Scan(out, kScan[kF1 + (byte - 'A')][0]);
    return 0;
  }
  if (byte == '[' && state_ == State::kCsi && paramLen_ == 0 && !paramOverflow_) {
    state_ = State::kLinuxFn;
    return 0;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    if (paramLen_ < sizeof(params_)) {
      params_[paramLen_++] = static_cast<char>(byte);
    } else {
      paramOverflow_ = true;
    }
    return 0;
  }
  if (byte >= 0x40 && byte <= 0x7E) return FinishSequence(byte, out);
  // A byte that cannot belong to a sequence: drop what was held and read
  // the byte afresh.
  Reset();
  return FeedGround(byte, out);
}

int KeyDecoder::FinishSequence(uint8_t final, DecodedKey* out) {
  bool ss3 = state_ == State::kSs3;
  int first = 0, second = 0, count = 0;
  bool ok = !paramOverflow_ && ParseParams(params_, paramLen_, &first, &second, &count);
  Reset();
  if (!ok) return 0;
  if (ss3 && count == 0) {
    uint8_t pad = KeypadChar(final);
    if (pad != 0) return Char(out, pad);
  }
  uint8_t key = kNoKey;
  if (final == '~') {
    if (!ss3) key = TildeKey(first);
  } else {
    key = LetterKey(final);
    // Letter keys carry 1 as their first number when they carry any; other
    // numbers are answers such as a late cursor report ("CSI row;col R").
    if (count >= 1 && first != 1) key = kNoKey;
  }
  if (key == kNoKey) return 0;
  int mask = count >= 2 && second >= 1 ? second - 1 : 0;
  int column = (mask & 2) ? 3 : (mask & 4) ? 2 : (mask & 1) ? 1 : 0;
  return Scan(out, kScan[key][column]);
}

int KeyDecoder::Flush(DecodedKey* out) {
  int n = 0;
  switch (state_) {
    case State::kEscape: n = Char(out, 27); break;
    case State::kCsi:
      // Esc and '[' with nothing after them were typed as such.
      if (paramLen_ == 0 && !paramOverflow_) {
        n = Char(out, 27);
        n += Char(out + 1, '[');
      }
      break;
    case State::kSs3:
      if (paramLen_ == 0 && !paramOverflow_) n = Scan(out, AltScan('O'));
      break;
    default: break;
  }
  Reset();
  return n;
}
