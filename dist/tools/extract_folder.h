// The folder that the self-extractor unpacks into, on the host. It is
// opened once and read once, so each member costs the same whatever the
// folder holds, and every file is put in place by the name of its own
// entry: a symbolic link in the folder is replaced, never written through,
// so nothing outside the folder is ever touched.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_map>

class ExtractFolder {
 public:
  ExtractFolder() = default;
  ~ExtractFolder();
  ExtractFolder(const ExtractFolder&) = delete;
  ExtractFolder& operator=(const ExtractFolder&) = delete;

  // Opens the folder at a host path and reads its names. False with a
  // reason when it is no folder that can be read.
  bool Open(const std::string& hostPath, std::string* reason);

  // The entry that a member's name stands for: the entry of exactly that
  // name, else the first in byte order whose name differs from it only in
  // the case of a to z; empty when there is none. Every kind of entry
  // counts, a dangling symbolic link too.
  std::string Existing(const std::string& name) const;

  enum class Result { kWritten, kDiskFull, kFailed };
  // Writes the bytes to a new file in the folder and, once they are all
  // written and the file is closed, puts it in place of the entry `name`
  // (a file or link of that name is replaced). On any failure the entry
  // stays as it was, the new file is removed and `reason` says why.
  // `executable` gives the file mode 0777 less the umask, else 0666 less it.
  Result Replace(const std::string& name, const uint8_t* data, size_t size, bool executable,
                 std::string* reason);

 private:
  void Remember(const std::string& name);
  int fd_ = -1;
  unsigned serial_ = 0;
  std::unordered_map<std::string, bool> exact_;          // every name in the folder
  std::unordered_map<std::string, std::string> folded_;  // upper-cased name -> first such entry
};
