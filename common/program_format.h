// The layout of a compiled program behind the runtime model: signature,
// variables and literals, reserved words, commands, tail field and trailer.
// Integers are little-endian; texts are a length byte and their characters.
#pragma once
#include <stdint.h>

// The signature: the text "062939" with its length byte.
inline constexpr uint8_t kProgramSignature[7] = {6, '0', '6', '2', '9', '3', '9'};
inline constexpr int kSignatureSize = 7;
inline constexpr int kTailFieldSize = 36;
inline constexpr int kTrailerSize = 4;
inline constexpr int kMaxOperands = 8;

// VarId ranges.
inline constexpr int16_t kNoOperand = 0;
inline constexpr int16_t kFirstParameterId = 1;
inline constexpr int16_t kLastParameterId = 16;
inline constexpr int16_t kErrorLevelId = 17;
inline constexpr int16_t kDosErrorId = 18;
inline constexpr int16_t kFirstLiteralId = 32767;

// Little-endian accessors used by the writer and the loader.
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
