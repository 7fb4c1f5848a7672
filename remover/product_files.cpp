/*
 * Builds the name table from product_files.def and serves it by index or by exact match.
 */
#include "remover/product_files.h"

#include <string.h>

namespace {

const char* const kProductFiles[] = {
#define PRODUCT_FILE(name) name,
#include "remover/product_files.def"
#undef PRODUCT_FILE
};

static_assert(sizeof(kProductFiles) / sizeof(kProductFiles[0]) == kProductFileCount,
              "the product file list must hold exactly the distribution's files");

}  // namespace

const char* ProductFileName(int i) {
  // An index out of range gives an empty text, not null, so the result can go straight to strcmp.
  if (i < 0 || i >= kProductFileCount) return "";
  return kProductFiles[i];
}

bool IsProductFile(const char* name) {
  for (int i = 0; i < kProductFileCount; ++i) {
    if (strcmp(name, kProductFiles[i]) == 0) return true;
  }
  return false;
}
