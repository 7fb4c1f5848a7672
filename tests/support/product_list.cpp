/*
 * Expands product_files.def with a PRODUCT_FILE that keeps only each entry's first argument, the
 * name; PackedFiles filters that list.
 */
#include "tests/support/product_list.h"

std::vector<std::string> ProductFiles() {
  return {
#define PRODUCT_FILE(name, ...) name,
#include "remover/product_files.def"
#undef PRODUCT_FILE
  };
}

std::vector<std::string> PackedFiles() {
  std::vector<std::string> names;
  for (const std::string& n : ProductFiles()) {
    if (n != "VARNEL14.EXE" && n != "VARNEL14.LZH") names.push_back(n);
  }
  return names;
}
