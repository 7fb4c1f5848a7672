// Where the large zero-filled tables of a host program lie.
//
// Every page of zero-filled memory a program touches costs a page fault,
// a few microseconds at start. The small state that every start reads and
// writes (the runtime's record, the platform's flags, the C library's own)
// fits in two or three pages when it lies together; the large tables
// (screen cells, area room, drive table, buffers of a few kilobytes and
// more) would otherwise lie between those small variables in the order of
// the objects and spread them over a page each. PLAT_BULK(name) puts a
// table after all the small state (the x86-64 large-data section, which
// the linker places behind .bss in the same segment, zero-filled and
// taking no room in the file).
//
// Only for the host's own builds with GCC on x86-64: a sanitizer build
// keeps its guards around every table, and the DOS model, built with its
// own linker script, places its tables itself.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__)
#define PLAT_BULK(name) __attribute__((section(".lbss." #name)))
#else
#define PLAT_BULK(name)
#endif
