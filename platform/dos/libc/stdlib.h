// The part of the C library's <stdlib.h> that the DOS platform provides:
// a heap of blocks that can be given back (dos_heap.cpp), and qsort
// (dos_libc.c).
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
void* malloc(size_t n);
void* calloc(size_t count, size_t size);
void* realloc(void* block, size_t n);
void free(void* block);
void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
#ifdef __cplusplus
}
#endif
