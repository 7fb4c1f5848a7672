// The folder that the self-extractor unpacks into. Members are DOS names
// (code page 437); the folder writes each under its host form.
//
// On Linux (extract_folder.cpp) the folder is opened once and its names
// read once (kept sorted, so that each member costs the same whatever the
// folder holds); a name is written with code page 437 above 7Fh as UTF-8,
// and every file is put in place by the name of its own entry: a symbolic
// link in the folder is replaced, never written through, so nothing
// outside the folder is ever touched.
//
// On DOS (extract_folder_dos.cpp) a name is its own host form and DOS
// finds an entry whatever its case; a member is written to a temporary
// file of the folder and renamed into place once whole.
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

  // Opens the folder named as the program's parameter ("" for the
  // current folder) and, on Linux, reads its names. False with a reason
  // when it is no folder that can be read.
  bool Open(const char* named, const char** reason);

  // Whether an entry stands for the member's DOS name, and if so its name
  // as the screen shows it (code page 437, its own case of a to z) in
  // `shown` (room for 13 bytes). On Linux: the entry of exactly the host
  // form of the name, else the first in byte order whose name differs
  // from it only in the case of a to z. Every kind of entry counts, a
  // dangling symbolic link too. Names written since Open are not among
  // them: the caller writes each name once.
  bool Existing(const char* member, char* shown) const;

  enum class Result { kWritten, kDiskFull, kDamaged, kFailed };
  // Unpacks the member into a new file in the folder and, once all its
  // bytes are written, their CRC checked and the file closed, puts it in
  // place of the entry that stands for `member` (a file or link of that
  // name is replaced), or under the member's host form. On any failure
  // the entry stays as it was, the new file is removed and `reason` says
  // why. On Linux `executable` gives the file mode 0777 less the umask,
  // else 0666 less it.
  Result Replace(const char* member, const LzhEntry& entry, bool executable, const char** reason);

 private:
  unsigned serial_ = 0;
#ifdef VARNEL_DOS
  char folder_[132] = "";  // the folder's name and a backslash, "" for the current one
#else
  // The entry that a host name stands for, as Existing finds it.
  const char* EntryOf(const char* hostName) const;
  int fd_ = -1;
  char* names_ = nullptr;          // every name in the folder, each NUL-ended
  const char** sorted_ = nullptr;  // the names, by upper-cased name, then by bytes
  size_t count_ = 0;
#endif
};
