// The shipped programs as files: every compiled program is a copy of
// ZORVIK.MDL, so the model must be a static program without symbols or
// debug information, and against musl no larger than 128 KiB. WENTRAX.EXE
// is built the same way. Sanitizer builds make ordinary programs instead
// and skip these checks.
#include <elf.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/compile.h"
#include "tests/support/process.h"

namespace {

constexpr size_t kModelLimit = 128 * 1024;

struct ElfFacts {
  bool valid = false;
  bool hasInterpreter = false;  // PT_INTERP: loaded by a dynamic linker
  bool hasDynamic = false;      // PT_DYNAMIC: shared libraries
  bool hasSymbols = false;      // .symtab: not stripped
  std::vector<std::string> debugSections;
};

template <typename T>
bool At(const std::string& bytes, uint64_t offset, T* out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

ElfFacts Inspect(const std::string& bytes) {
  ElfFacts f;
  Elf64_Ehdr eh;
  if (!At(bytes, 0, &eh) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64)
    return f;
  for (int i = 0; i < eh.e_phnum; i++) {
    Elf64_Phdr ph;
    if (!At(bytes, eh.e_phoff + uint64_t{eh.e_phentsize} * i, &ph)) return f;
    if (ph.p_type == PT_INTERP) f.hasInterpreter = true;
    if (ph.p_type == PT_DYNAMIC) f.hasDynamic = true;
  }
  Elf64_Shdr names;
  if (eh.e_shnum != 0 && !At(bytes, eh.e_shoff + uint64_t{eh.e_shentsize} * eh.e_shstrndx, &names))
    return f;
  for (int i = 0; i < eh.e_shnum; i++) {
    Elf64_Shdr sh;
    if (!At(bytes, eh.e_shoff + uint64_t{eh.e_shentsize} * i, &sh)) return f;
    if (sh.sh_type == SHT_SYMTAB) f.hasSymbols = true;
    uint64_t at = names.sh_offset + sh.sh_name;
    if (at >= bytes.size()) return f;
    std::string name = bytes.c_str() + at;
    if (name.rfind(".debug", 0) == 0 || name.rfind(".zdebug", 0) == 0)
      f.debugSections.push_back(name);
  }
  f.valid = true;
  return f;
}

bool ShippedBuild() { return std::string(VARNEL_SHIPPED_LIBC) != "none"; }

struct Program {
  const char* name;
  std::string (*path)();
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class ShippedFile : public ::testing::TestWithParam<Program> {};

TEST_P(ShippedFile, IsStaticStrippedAndWithoutDebugInformation) {
  if (!ShippedBuild()) GTEST_SKIP() << "sanitizer build: ordinary programs";
  std::string bytes = ReadFileBytes(GetParam().path());
  ASSERT_FALSE(bytes.empty());
  ElfFacts f = Inspect(bytes);
  ASSERT_TRUE(f.valid);
  EXPECT_FALSE(f.hasInterpreter);
  EXPECT_FALSE(f.hasDynamic);
  EXPECT_FALSE(f.hasSymbols);
  EXPECT_TRUE(f.debugSections.empty()) << f.debugSections.front();
}

INSTANTIATE_TEST_SUITE_P(Programs, ShippedFile,
                         ::testing::Values(Program{"ZORVIK", ZorvikModel},
                                           Program{"WENTRAX", WentraxExe}),
                         [](const ::testing::TestParamInfo<Program>& param) {
                           return std::string(param.param.name);
                         });

// WENTRAX.EXE, carried in the distribution, fits in 256 KiB.
TEST(ShippedRemover, AgainstMuslFitsIn256KiB) {
  if (std::string(VARNEL_SHIPPED_LIBC) != "musl")
    GTEST_SKIP() << "built against " << VARNEL_SHIPPED_LIBC << ", not musl";
  std::string bytes = ReadFileBytes(WentraxExe());
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), 256u * 1024);
}

TEST(ShippedModel, AgainstMuslFitsIn128KiB) {
  if (std::string(VARNEL_SHIPPED_LIBC) != "musl")
    GTEST_SKIP() << "built against " << VARNEL_SHIPPED_LIBC << ", not musl";
  std::string bytes = ReadFileBytes(ZorvikModel());
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), kModelLimit);
}

}  // namespace
