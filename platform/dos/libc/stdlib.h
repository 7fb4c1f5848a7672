// The part of the C library's <stdlib.h> that the DOS platform provides:
// a heap of blocks that can be given back (dos_heap.cpp).
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
void* malloc(size_t n);
void* calloc(size_t count, size_t size);
void* realloc(void* block, size_t n);
void free(void* block);
#ifdef __cplusplus
}
#endif
