/*
 * Tries numbered names beside the target until one can be created; the first pass skips every name
 * that exists, the second deletes such a file to reuse its name.
 */
#include "compiler/temporary_file.h"

#include <string.h>

#include "compiler/file_names.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

int CreateTemporary(const ByteText& target, const char* mark, bool executable, ByteText& name,
                    int& handle) {
  ByteText base = CutAtExtension(target) + "." + mark;
  // The mark "~V" leaves one digit and so ten names, "~" leaves two digits and a hundred.
  const int digits = 3 - static_cast<int>(strlen(mark));
  const int count = digits == 1 ? 10 : 100;
  int rc = kDosFileExists;
  for (int pass = 0; pass < 2; pass++)
    for (int n = 0; n < count; n++) {
      name = base;
      if (digits == 2) name += static_cast<char>('0' + n / 10);
      name += static_cast<char>('0' + n % 10);
      uint8_t attributes = 0;
      bool exists = PlatGetAttributes(name.c_str(), &attributes) == 0;
      if (exists && (pass == 0 || (attributes & kAttrDirectory) != 0 || PlatDelete(name.c_str()) != 0))
        continue;
      if (!PlatDeleteIfInterrupted(name.c_str())) return kDosNoMemory;
      rc = executable ? PlatCreateNewExecutable(name.c_str(), &handle)
                      : PlatCreateNew(name.c_str(), &handle);
      if (rc == 0) return 0;
      // The file of this name may now be another compile's, so an interrupted run must no longer
      // delete it.
      PlatForgetIfInterrupted(name.c_str());
      if (rc != kDosFileExists) return rc;  // taken meanwhile by another compile: try the next
    }
  name.clear();
  return rc;
}
