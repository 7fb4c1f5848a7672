// --target=dos and --model=FILE, understood by both faces: which runtime
// model the executable is built on, and the kind of executable it must be.
#pragma once
#include <stdint.h>

#include "common/byte_text.h"

#include "compiler/compiler_state.h"

inline constexpr const char* kHostModelName = "ZORVIK.MDL";
#ifdef VARNEL_DOS
// On DOS the DOS model is the product's own ZORVIK.MDL, and every program
// built is a DOS one.
inline constexpr const char* kDosModelName = "ZORVIK.MDL";
#else
inline constexpr const char* kDosModelName = "ZORVIK16.MDL";
#endif

// "dos" builds on the DOS model; any other target is refused (false, with
// the reason in `problem`).
bool ApplyTarget(CompilerState& s, const ByteText& target, ByteText& problem);
// Builds on the model file as named: no search, no question.
void ApplyModel(CompilerState& s, const ByteText& file);

// What makes the model's first bytes unfit for the executable the run
// builds: the Linux model must be an ELF executable, the DOS model an MZ
// one, a model named without a target either. Empty when they fit.
ByteText ModelKindProblem(const CompilerState& s, const uint8_t* head, uint32_t length);

// Whether the load image an MZ header gives (its pages and the bytes of the
// last one) lies inside a file of `fileSize` bytes. Bytes that are no MZ
// header give true.
bool MzImageFits(const uint8_t* head, uint32_t length, uint32_t fileSize);
