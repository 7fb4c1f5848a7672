// What the C++ library's static archive, built for glibc, expects of the C
// library beyond what musl gives, for the compiler linked against musl:
//   - __libc_single_threaded, which tells the archive that no second thread
//     can exist (so reference counts need no atomic operations);
//   - _dl_find_object, with which the unwinder finds a code address's frame
//     table; here from the program headers, through dl_iterate_phdr;
// and, as the compiler is built without exceptions, the archive's throwing
// helpers and the allocation operators: each failure is one the compiler
// cannot go on from (memory gone, a length beyond any text it handles), so
// it says so and ends. Without the archive's own operator new nothing
// throws, and its exception machinery stays out of the program.
#include <link.h>
#include <stdlib.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

extern "C" {

char __libc_single_threaded = 1;

// glibc's record, field for field.
struct dl_find_object {
  unsigned long long dlfo_flags;
  void* dlfo_map_start;
  void* dlfo_map_end;
  void* dlfo_link_map;
  void* dlfo_eh_frame;
  unsigned long long dlfo_reserved[7];
};

namespace {

struct Search {
  uintptr_t pc;
  dl_find_object* out;
  bool found;
};

int Visit(dl_phdr_info* info, size_t, void* data) {
  Search* s = static_cast<Search*>(data);
  const ElfW(Phdr)* frames = nullptr;
  bool inside = false;
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)* p = &info->dlpi_phdr[i];
    if (p->p_type == PT_LOAD) {
      uintptr_t from = info->dlpi_addr + p->p_vaddr, to = from + p->p_memsz;
      if (s->pc >= from && s->pc < to) inside = true;
      if (from < low) low = from;
      if (to > high) high = to;
    } else if (p->p_type == PT_GNU_EH_FRAME) {
      frames = p;
    }
  }
  if (!inside || frames == nullptr) return 0;
  s->out->dlfo_flags = 0;
  s->out->dlfo_map_start = reinterpret_cast<void*>(low);
  s->out->dlfo_map_end = reinterpret_cast<void*>(high);
  s->out->dlfo_link_map = nullptr;
  s->out->dlfo_eh_frame = reinterpret_cast<void*>(info->dlpi_addr + frames->p_vaddr);
  s->found = true;
  return 1;
}

}  // namespace

int _dl_find_object(void* pc, dl_find_object* out) {
  Search s = {reinterpret_cast<uintptr_t>(pc), out, false};
  dl_iterate_phdr(Visit, &s);
  return s.found ? 0 : -1;
}

}  // extern "C"

namespace {

[[noreturn]] void CannotGoOn() {
  static const char kMessage[] = "DRAVOK: out of memory\n";
  ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
  (void)ignored;
  _exit(2);
}

}  // namespace

namespace std {

[[noreturn]] void __throw_bad_alloc() { CannotGoOn(); }
[[noreturn]] void __throw_bad_array_new_length() { CannotGoOn(); }
[[noreturn]] void __throw_length_error(const char*) { CannotGoOn(); }
[[noreturn]] void __throw_logic_error(const char*) { CannotGoOn(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { CannotGoOn(); }

}  // namespace std

namespace std {
struct nothrow_t;
using new_handler = void (*)();
new_handler get_new_handler() noexcept;
}  // namespace std

// As the standard one does: the handler the program set (which reports
// and ends) is called while no memory comes.
void* operator new(size_t n) {
  for (;;) {
    void* p = malloc(n != 0 ? n : 1);
    if (p != nullptr) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) CannotGoOn();
    handler();
  }
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n != 0 ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n != 0 ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
