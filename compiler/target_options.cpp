/*
 * Settles which runtime model a run builds on and checks the model's first bytes against it.
 * ApplyTarget and ApplyModel may come in either order, since a target never replaces a named
 * model's path.
 */
#include "compiler/target_options.h"

#include "common/mz_header.h"

bool ApplyTarget(CompilerState& s, const ByteText& target, ByteText& problem) {
  if (target != "dos") {
    problem = "Unknown target [" + target + "]: the only target is dos";
    return false;
  }
  s.targetDos = true;
  if (!s.modelNamed) s.modelPath = kDosModelName;
  return true;
}

void ApplyModel(CompilerState& s, const ByteText& file) {
  s.modelPath = file;
  s.modelNamed = true;
}

static bool Begins(const uint8_t* head, uint32_t length, const char* magic, uint32_t n) {
  if (length < n) return false;
  for (uint32_t i = 0; i < n; i++)
    if (head[i] != static_cast<uint8_t>(magic[i])) return false;
  return true;
}

ByteText ModelKindProblem(const CompilerState& s, const uint8_t* head, uint32_t length) {
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape.
  bool elf = Begins(head, length,
                    "\x7f"
                    "ELF",
                    4);
  bool mz = Begins(head, length, "MZ", 2);
  // The DOS target is tested first, so with it even a named model must be MZ.
  if (s.targetDos) return mz ? "" : "it is no MZ executable for DOS";
  if (s.modelNamed) return elf || mz ? "" : "it is neither an ELF nor an MZ executable";
  return elf ? "" : "it is no ELF executable for Linux";
}

bool MzImageFits(const uint8_t* head, uint32_t length, uint32_t fileSize) {
  if (!Begins(head, length, "MZ", 2)) return true;
  if (length < 6) return fileSize > length;  // the file ends inside the header
  uint32_t image = 0;
  // A header whose size cannot be worked out counts as not fitting.
  return MzImageSize(head, length, &image) && image <= fileSize;
}
