// Build tool: writes the digests of the product files as built, for the
// remover to recognise them by content.
//
//   product_digests OUT.inc STUB NAME=PATH...
//
// STUB is the self-extractor's own program, the part of the self-extracting
// archive before the archive it carries.
#include <stdio.h>
#include <string.h>

#include "remover/file_digest.h"

namespace {

bool DigestOf(const char* path, FileDigest* d) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) DigestAdd(d, buffer, n);
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s OUT.inc STUB NAME=PATH...\n", argv[0]);
    return 2;
  }
  const char* out = argv[1];
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.new", out);
  FILE* f = fopen(temp, "w");
  if (f == nullptr) {
    perror(temp);
    return 1;
  }
  fprintf(f, "// Made by product_digests at build time: the product files as built.\n");
  FileDigest stub;
  if (!DigestOf(argv[2], &stub)) {
    perror(argv[2]);
    return 1;
  }
  fprintf(f, "SFX_STUB_DIGEST(%lluull, 0x%016llxull, 0x%04xu)\n",
          static_cast<unsigned long long>(stub.size), static_cast<unsigned long long>(stub.hash),
          stub.crc);
  for (int i = 3; i < argc; ++i) {
    const char* eq = strchr(argv[i], '=');
    if (eq == nullptr) {
      fprintf(stderr, "not NAME=PATH: %s\n", argv[i]);
      return 2;
    }
    FileDigest d;
    if (!DigestOf(eq + 1, &d)) {
      perror(eq + 1);
      return 1;
    }
    fprintf(f, "PRODUCT_DIGEST(\"%.*s\", %lluull, 0x%016llxull, 0x%04xu)\n",
            static_cast<int>(eq - argv[i]), argv[i], static_cast<unsigned long long>(d.size),
            static_cast<unsigned long long>(d.hash), d.crc);
  }
  if (fclose(f) != 0 || rename(temp, out) != 0) {
    perror(out);
    return 1;
  }
  return 0;
}
