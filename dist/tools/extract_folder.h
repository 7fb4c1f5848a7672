// The folder that the self-extractor unpacks into, on the host. It is
// opened once and its names read once (kept sorted, so that each member
// costs the same whatever the folder holds), and every file is put in
// place by the name of its own entry: a symbolic link in the folder is
// replaced, never written through, so nothing outside the folder is ever
// touched.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "dist/tools/lzh_stream.h"

class ExtractFolder {
 public:
  ExtractFolder() = default;
  ~ExtractFolder();
  ExtractFolder(const ExtractFolder&) = delete;
  ExtractFolder& operator=(const ExtractFolder&) = delete;

  // Opens the folder at a host path and reads its names. False with a
  // reason when it is no folder that can be read.
  bool Open(const char* hostPath, const char** reason);

  // The entry that a host name stands for: the entry of exactly that
  // name, else the first in byte order whose name differs from it only in
  // the case of a to z; nullptr when there is none. Every kind of entry
  // counts, a dangling symbolic link too. Names written since Open are not
  // among them: the caller writes each name once.
  const char* Existing(const char* name) const;

  enum class Result { kWritten, kDiskFull, kDamaged, kFailed };
  // Unpacks the member into a new file in the folder and, once all its
  // bytes are written, their CRC checked and the file closed, puts it in
  // place of the entry `name` (a file or link of that name is replaced).
  // On any failure the entry stays as it was, the new file is removed and
  // `reason` says why. `executable` gives the file mode 0777 less the
  // umask, else 0666 less it.
  Result Replace(const char* name, const LzhEntry& member, bool executable, const char** reason);

 private:
  int fd_ = -1;
  unsigned serial_ = 0;
  char* names_ = nullptr;          // every name in the folder, each NUL-ended
  const char** sorted_ = nullptr;  // the names, by upper-cased name, then by bytes
  size_t count_ = 0;
};
